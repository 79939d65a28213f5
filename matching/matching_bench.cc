#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "layout/layout_program.h"
#include "layout/statement.h"
#include "matching/mark_index.h"
#include "matching/match_roster.h"
#include "matching/roster_rows.h"
#include "matching/tables.h"
#include "streams/streams.h"
#include "texts/texts_sjis.h"

namespace kestravoln {
namespace {

constexpr int kRecords = kMaxRecords - 1;  // the largest tables a run takes
constexpr int kDuplicated = 5;

// Full tables as in the largest normal run: 1999 mark records whose numbers
// are 1994 distinct ones shuffled and five of them again, and 1999 roster
// numbers in another order, five of them without a record.
struct Tables {
  MarkTable marks;
  RosterTable roster;

  Tables() {
    std::mt19937 random(20151126);
    std::vector<std::int32_t> numbers;
    for (int i = 0; i < kRecords - kDuplicated; ++i) numbers.push_back(10001 + i);
    std::shuffle(numbers.begin(), numbers.end(), random);
    std::vector<std::int32_t> roster_numbers = numbers;
    for (int k = 0; k < kDuplicated; ++k) {
      numbers.push_back(numbers[random() % numbers.size()]);
      roster_numbers.push_back(30001 + k);
    }
    std::shuffle(roster_numbers.begin(), roster_numbers.end(), random);
    for (int i = 0; i < kRecords; ++i) {
      marks.slots[i] = {numbers[i], static_cast<float>(random() % 15000) / 100.0f};
      roster.slots[i].number = roster_numbers[i];
    }
    marks.count = roster.count = kRecords;
  }
};

// Matching as a nested search, each roster entry scanning the mark table
// from the start: the plain algorithm, here only as a measure of what the
// index saves.
void NestedMatch(MarkTable& marks, RosterTable& roster) {
  for (int m = 0; m < roster.count; ++m) {
    roster.slots[m].score = kAbsentScore;
    for (int o = 0; o < marks.count; ++o) {
      if (marks.slots[o].number == roster.slots[m].number) {
        roster.slots[m].score = marks.slots[o].score;
        marks.slots[o].number = kUsedMark;
        break;
      }
    }
  }
}

void BM_BuildMarkIndex(benchmark::State& state) {
  static const Tables tables;
  static MarkIndex index;
  for (auto _ : state) {
    index.Build(tables.marks);
    benchmark::DoNotOptimize(index.PairCount());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_BuildMarkIndex);

// 1999 roster numbers matched through the index. Each iteration starts from
// fresh copies of the tables (matching marks records used) and an index
// built anew on them (matching takes its records), both outside the time.
void BM_MatchRosterThroughIndex(benchmark::State& state) {
  static const Tables tables;
  static Tables work;
  static MarkIndex index;
  for (auto _ : state) {
    state.PauseTiming();
    work.marks = tables.marks;
    work.roster = tables.roster;
    index.Build(work.marks);
    state.ResumeTiming();
    MatchRoster(work.marks, index, work.roster);
    benchmark::DoNotOptimize(work.roster.slots.data());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_MatchRosterThroughIndex);

// Building the index and matching, as a run does.
void BM_IndexAndMatch(benchmark::State& state) {
  static const Tables tables;
  static Tables work;
  static MarkIndex index;
  for (auto _ : state) {
    work.marks = tables.marks;
    work.roster = tables.roster;
    index.Build(work.marks);
    MatchRoster(work.marks, index, work.roster);
    benchmark::DoNotOptimize(work.roster.slots.data());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_IndexAndMatch);

// The same 1999 by 1999 as a nested search, for comparison.
void BM_MatchRosterNestedSearch(benchmark::State& state) {
  static const Tables tables;
  static Tables work;
  for (auto _ : state) {
    work.marks = tables.marks;
    work.roster = tables.roster;
    NestedMatch(work.marks, work.roster);
    benchmark::DoNotOptimize(work.roster.slots.data());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_MatchRosterNestedSearch);

// The rows of the largest roster as the program writes them, each
// straight into the block of a stream on a disk file; the file is started
// afresh for each pass, outside the timing.
void BM_ResultRows(benchmark::State& state) {
  static const Tables tables;
  static Tables work;
  work.marks = tables.marks;
  work.roster = tables.roster;
  MarkIndex index;
  index.Build(work.marks);
  MatchRoster(work.marks, index, work.roster);
  const std::string name =
      "/tmp/kestravoln_matching_bench_" + std::to_string(::getpid()) + ".csv";
  ConnectConsole(RealSystem());  // the streams reach the machine, as in a run
  StreamSink result(kResultUnit);
  for (auto _ : state) {
    state.PauseTiming();
    OpenStream(kResultUnit, name, OpenStatus::kUnknown);
    state.ResumeTiming();
    WriteRosterRows(work.roster, result);
    state.PauseTiming();
    CloseStream(kResultUnit);
    std::remove(name.c_str());
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * work.roster.count);
}
BENCHMARK(BM_ResultRows);

}  // namespace
}  // namespace kestravoln
