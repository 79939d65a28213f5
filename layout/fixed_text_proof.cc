// The short paths of fixed-point fields against the general ones over every
// one of the 2^32 bit patterns of a float (make prove-fixed; not a test of
// `make test`, it takes long). For each number of decimals given, every
// pattern that fixed_text::Exact takes on must give the text of
// fixed_text::General (std::to_chars), and every field that
// FormatFixedShort writes must hold the bytes FormatFixedByText writes, in
// the program's field widths for those decimals and in one wide enough for
// every digit.
//
//   kestravoln_prove_fixed [-t THREADS] [-f FIRST] [-l LAST] DIGITS...
//
// FIRST and LAST (hexadecimal bit patterns, default 0 and ffffffff) bound
// the patterns; DIGITS default to 1 and 3, the program's decimals. Prints,
// per number of decimals, the patterns compared, those Exact declined, the
// short fields compared and the differences (the first few of them in
// full); ends with status 1 when there is any difference.
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "layout/numeric_field.h"

namespace {

using kestravoln::fixed_text::Exact;
using kestravoln::fixed_text::General;
using kestravoln::fixed_text::kExactTextSize;
using kestravoln::fixed_text::kGeneralTextSize;

struct Tally {
  std::atomic<std::uint64_t> compared{0};
  std::atomic<std::uint64_t> declined{0};
  std::atomic<std::uint64_t> fields{0};
  std::atomic<std::uint64_t> differences{0};
};

// The widths of the program's fixed-point fields by their decimals (f6.1;
// f5.3, f6.3, f7.3, f9.3), each with a width of 20 beside them.
std::vector<int> WidthsFor(int digits) {
  if (digits == 1) return {6, 20};
  if (digits == 3) return {5, 6, 7, 9, 20};
  return {digits + 2, 20};
}

std::mutex print_lock;

void Prove(std::uint64_t first, std::uint64_t last, int digits, Tally& tally) {
  std::uint64_t compared = 0, declined = 0, fields = 0, differences = 0;
  char exact[kExactTextSize];
  char general[kGeneralTextSize];
  const std::vector<int> widths = WidthsFor(digits);
  char short_field[32];
  char general_field[32];
  for (std::uint64_t bits = first; bits <= last; ++bits) {
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    for (const int width : widths) {
      if (!kestravoln::FormatFixedShort(value, width, digits, short_field)) continue;
      ++fields;
      kestravoln::FormatFixedByText(value, width, digits, general_field);
      if (std::memcmp(short_field, general_field, static_cast<std::size_t>(width)) != 0 &&
          ++differences <= 10) {
        std::lock_guard<std::mutex> lock(print_lock);
        std::printf("difference: bits %08llx, f%d.%d: short %.*s, general %.*s\n",
                    static_cast<unsigned long long>(bits), width, digits, width,
                    short_field, width, general_field);
      }
    }
    const int exact_length = Exact(value, digits, exact);
    if (exact_length == 0) {
      ++declined;
      continue;
    }
    ++compared;
    const int general_length = General(value, digits, general);
    if (std::string_view(exact, exact_length) !=
        std::string_view(general, general_length)) {
      if (++differences <= 10) {
        std::lock_guard<std::mutex> lock(print_lock);
        std::printf("difference: bits %08llx, %d decimals: exact %.*s, to_chars %.*s\n",
                    static_cast<unsigned long long>(bits), digits, exact_length,
                    exact, general_length, general);
      }
    }
  }
  tally.compared += compared;
  tally.declined += declined;
  tally.fields += fields;
  tally.differences += differences;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned threads = std::thread::hardware_concurrency();
  std::uint64_t first = 0, last = 0xFFFFFFFF;
  std::vector<int> all_digits;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if ((arg == "-t" || arg == "-f" || arg == "-l") && i + 1 < argc) {
      const char* value = argv[++i];
      if (arg == "-t") threads = static_cast<unsigned>(std::atoi(value));
      if (arg == "-f") first = std::strtoull(value, nullptr, 16);
      if (arg == "-l") last = std::strtoull(value, nullptr, 16);
    } else if (!arg.empty() && arg[0] >= '0' && arg[0] <= '9') {
      all_digits.push_back(std::atoi(argv[i]));
    } else {
      std::fprintf(stderr,
                   "usage: %s [-t THREADS] [-f FIRST] [-l LAST] DIGITS...\n",
                   argv[0]);
      return 2;
    }
  }
  if (threads == 0) threads = 1;
  if (last > 0xFFFFFFFF || first > last) {
    std::fprintf(stderr, "FIRST and LAST: 0 <= FIRST <= LAST <= ffffffff\n");
    return 2;
  }
  if (all_digits.empty()) all_digits = {1, 3};

  bool any_difference = false;
  for (const int digits : all_digits) {
    Tally tally;
    // Slices of 2^20 patterns, taken in turn by the threads.
    constexpr std::uint64_t kSlice = 1 << 20;
    std::atomic<std::uint64_t> next{first};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
      workers.emplace_back([&] {
        for (;;) {
          const std::uint64_t start = next.fetch_add(kSlice);
          if (start > last) return;
          const std::uint64_t end = start + kSlice - 1 < last ? start + kSlice - 1 : last;
          Prove(start, end, digits, tally);
        }
      });
    }
    for (std::thread& worker : workers) worker.join();
    std::printf("%d decimals, bit patterns %08llx to %08llx: %llu compared, %llu declined, "
                "%llu short fields compared, %llu different\n",
                digits, static_cast<unsigned long long>(first),
                static_cast<unsigned long long>(last),
                static_cast<unsigned long long>(tally.compared.load()),
                static_cast<unsigned long long>(tally.declined.load()),
                static_cast<unsigned long long>(tally.fields.load()),
                static_cast<unsigned long long>(tally.differences.load()));
    std::fflush(stdout);
    if (tally.differences != 0) any_difference = true;
  }
  return any_difference ? 1 : 0;
}
