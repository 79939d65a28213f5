#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "layout/layout_program.h"
#include "layout/remembered_fields.h"
#include "layout/statement.h"
#include "streams/streams.h"
#include "texts/texts_sjis.h"

namespace kestravoln {
namespace {

// The values of the pair lines of one duplicated number: records 3 and 10
// onwards, changing with every line. Positions and scores come round again
// after some hundreds of lines, as they do in a run.
struct PairValues {
  std::int32_t earlier = 3;
  std::int32_t later = 10;
  float earlier_score = 6.3f;
  float later_score = 7.0f;
  void Advance() {
    later = later < 1999 ? later + 1 : 10;
    later_score = later_score < 150.0f ? later_score + 0.25f : 0.5f;
  }
};

// Compiling the pair-line layout now, which the program's build has done
// for it.
void BM_CompilePairLayout(benchmark::State& state) {
  for (auto _ : state) {
    CompiledLayout layout(texts::kDuplicatePair);
    benchmark::DoNotOptimize(layout.first_steps.data());
  }
}
BENCHMARK(BM_CompilePairLayout);

// Takes the records of a statement and does nothing with them.
class Composed : public RecordSink {
 public:
  void EndRecord(std::string_view record, ValueRuns, const Statement&) override {
    benchmark::DoNotOptimize(record.data());
  }
  void EndStatement(std::string_view record, ValueRuns, bool, const Statement&) override {
    benchmark::DoNotOptimize(record.data());
  }
};

// One pair line composed: the interpreter and the numeric fields alone, no
// stream.
void BM_PairLineComposed(benchmark::State& state) {
  const Layout& pair = KeptLayout(texts::kDuplicatePair);
  Composed sink;
  PairValues v;
  for (auto _ : state) {
    WriteLayout(sink, pair,
                {v.earlier, std::int32_t{14806}, v.earlier_score, v.later,
                 std::int32_t{14806}, v.later_score});
    v.Advance();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PairLineComposed);

// The same with the fields remembered, as the duplicate report does when
// there are more pairs than records: most fields are copies of earlier ones.
void BM_PairLineComposedRemembered(benchmark::State& state) {
  const Layout& pair = KeptLayout(texts::kDuplicatePair);
  static RememberedFields remembered;
  Composed sink;
  PairValues v;
  for (auto _ : state) {
    WriteLayout(sink, pair,
                {v.earlier, std::int32_t{14806}, v.earlier_score, v.later,
                 std::int32_t{14806}, v.later_score},
                &remembered);
    v.Advance();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PairLineComposedRemembered);

// One pair line to a stream on /dev/null, which is not a disk file: every
// record is handed to the system with a write of its own.
void BM_PairLineToUnbufferedStream(benchmark::State& state) {
  const Layout& pair = KeptLayout(texts::kDuplicatePair);
  ConnectConsole(RealSystem());  // the streams reach the machine, as in a run
  OpenStream(kResultUnit, "/dev/null", OpenStatus::kUnknown);
  StreamSink result(kResultUnit);
  PairValues v;
  for (auto _ : state) {
    WriteLayout(result, pair,
                {v.earlier, std::int32_t{14806}, v.earlier_score, v.later,
                 std::int32_t{14806}, v.later_score});
    v.Advance();
  }
  CloseStream(kResultUnit);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * 72);
}
BENCHMARK(BM_PairLineToUnbufferedStream);

// One pair line as the duplicate report of many pairs writes it: composed
// once with the fields remembered, then handed to a stream on /dev/null (a
// write of its own) and to a stream on a disk file (gathered in its block).
// The file is started afresh every kLinesPerFile lines, outside the timing.
void BM_PairLineToBothStreams(benchmark::State& state) {
  constexpr int kLinesPerFile = 1 << 20;
  const std::string name =
      "/tmp/kestravoln_layout_bench_" + std::to_string(::getpid()) + ".txt";
  const Layout& pair = KeptLayout(texts::kDuplicatePair);
  static RememberedFields remembered;
  ConnectConsole(RealSystem());  // the streams reach the machine, as in a run
  OpenStream(kMarkDataUnit, "/dev/null", OpenStatus::kUnknown);
  OpenStream(kResultUnit, name, OpenStatus::kUnknown);
  StreamSink console(kMarkDataUnit), result(kResultUnit);
  BothSinks both(console, result);
  PairValues v;
  int lines = 0;
  for (auto _ : state) {
    WriteLayout(both, pair,
                {v.earlier, std::int32_t{14806}, v.earlier_score, v.later,
                 std::int32_t{14806}, v.later_score},
                &remembered);
    v.Advance();
    if (++lines == kLinesPerFile) {
      state.PauseTiming();
      CloseStream(kResultUnit);
      std::remove(name.c_str());
      OpenStream(kResultUnit, name, OpenStatus::kUnknown);
      lines = 0;
      state.ResumeTiming();
    }
  }
  CloseStream(kResultUnit);
  CloseStream(kMarkDataUnit);
  std::remove(name.c_str());
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * 2 * 72);
}
BENCHMARK(BM_PairLineToBothStreams);

// One pair line to a stream on a disk file, gathered in the stream's block.
// The file is started afresh every kLinesPerFile lines, outside the timing.
void BM_PairLineToFileStream(benchmark::State& state) {
  constexpr int kLinesPerFile = 1 << 20;
  const std::string name =
      "/tmp/kestravoln_layout_bench_" + std::to_string(::getpid()) + ".txt";
  const Layout& pair = KeptLayout(texts::kDuplicatePair);
  ConnectConsole(RealSystem());  // the streams reach the machine, as in a run
  OpenStream(kResultUnit, name, OpenStatus::kUnknown);
  StreamSink result(kResultUnit);
  PairValues v;
  int lines = 0;
  for (auto _ : state) {
    WriteLayout(result, pair,
                {v.earlier, std::int32_t{14806}, v.earlier_score, v.later,
                 std::int32_t{14806}, v.later_score});
    v.Advance();
    if (++lines == kLinesPerFile) {
      state.PauseTiming();
      CloseStream(kResultUnit);
      std::remove(name.c_str());
      OpenStream(kResultUnit, name, OpenStatus::kUnknown);
      lines = 0;
      state.ResumeTiming();
    }
  }
  CloseStream(kResultUnit);
  std::remove(name.c_str());
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * 72);
}
BENCHMARK(BM_PairLineToFileStream);

}  // namespace
}  // namespace kestravoln
