#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "freeform/free_form_reader.h"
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

// Reads every record of `data` into one number and one score.
void ReadAll(benchmark::State& state, const std::string& data) {
  std::int32_t number = 0;
  float score = 0.0f;
  const ReadItem items[] = {ReadItem::Integer(&number), ReadItem::Real(&score)};
  for (auto _ : state) {
    ByteInput input(data);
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

// Lines with a long tail of further columns, which the end of each read
// passes over.
void BM_ReadRecordsWithLongTails(benchmark::State& state) {
  ReadAll(state, MakeMarkData(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ReadRecordsWithLongTails)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
}  // namespace kestravoln
