#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "freeform/free_form_reader.h"
#include "freeform/plain_records.h"
#include "streams/byte_input.h"

namespace kestravoln {
namespace {

constexpr int kRecords = 2000;

// Mark-data lines "14806, 6.30", each followed by `extra_columns` further
// columns that a read passes over.
std::string MakeMarkData(int extra_columns) {
  std::string data;
  for (int i = 0; i < kRecords; ++i) {
    data += std::to_string(14806 + i) + ", " + std::to_string(i % 100) + "." +
            std::to_string(10 + i % 90);
    for (int c = 0; c < extra_columns; ++c) data += ", 12.75";
    data += "\r\n";
  }
  return data;
}

// The bytes of `data` handed out as a file's reads are, in blocks of the
// streams' size.
struct Feed {
  const std::string* data;
  std::size_t at = 0;
  static std::ptrdiff_t Fill(void* context, char* buffer, std::size_t capacity) {
    auto* feed = static_cast<Feed*>(context);
    const std::size_t n = std::min(capacity, feed->data->size() - feed->at);
    std::memcpy(buffer, feed->data->data() + feed->at, n);
    feed->at += n;
    return static_cast<std::ptrdiff_t>(n);
  }
};
constexpr std::size_t kBlockSize = 64 * 1024;

// Each round's input takes a read-ahead block and gives it back at its end.
// The C library would hand that memory back to the system each time and
// take it again (and fault its pages in) in the next round, which a run
// does once: it is kept instead.
[[maybe_unused]] const int kKeepFreedMemory = mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);

// Reads every record of `data`, through 64 KiB blocks as from a file, into
// one number and one score.
void ReadAll(benchmark::State& state, const std::string& data) {
  std::int32_t number = 0;
  float score = 0.0f;
  const ReadItem items[] = {ReadItem::Integer(&number), ReadItem::Real(&score)};
  for (auto _ : state) {
    Feed feed{&data};
    ByteInput input(&Feed::Fill, &feed, kBlockSize);
    int records = 0;
    while (ReadFreeForm(&input, items) == kReadOk) ++records;
    if (records != kRecords) state.SkipWithError("not every record was read");
    benchmark::DoNotOptimize(number);
    benchmark::DoNotOptimize(score);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(data.size()));
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_ReadTypicalRecords(benchmark::State& state) {
  ReadAll(state, MakeMarkData(0));
}
BENCHMARK(BM_ReadTypicalRecords);

// The same records into the slots of a table, as the loading reads them:
// the plain ones that come next in one call, the next one by ReadFreeForm.
void BM_ReadTypicalRecordsInARow(benchmark::State& state) {
  struct Slot {
    std::int32_t number;
    float score;
  };
  const std::string data = MakeMarkData(0);
  std::vector<Slot> slots(kRecords + 1);
  for (auto _ : state) {
    Feed feed{&data};
    ByteInput input(&Feed::Fill, &feed, kBlockSize);
    int records = 0;
    for (;;) {
      const ReadItem row[] = {ReadItem::Integer(&slots[records].number),
                              ReadItem::Real(&slots[records].score)};
      records += ReadPlainRecords(&input, row, sizeof(Slot), kRecords - records);
      const ReadItem next[] = {ReadItem::Integer(&slots[records].number),
                               ReadItem::Real(&slots[records].score)};
      if (records == kRecords || ReadFreeForm(&input, next) != kReadOk) break;
      ++records;
    }
    if (records != kRecords) state.SkipWithError("not every record was read");
    benchmark::DoNotOptimize(slots.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ReadTypicalRecordsInARow);

// Lines with a long tail of further columns, which the end of each read
// passes over.
void BM_ReadRecordsWithLongTails(benchmark::State& state) {
  ReadAll(state, MakeMarkData(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ReadRecordsWithLongTails)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
}  // namespace kestravoln
