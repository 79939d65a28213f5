/*
 * Formats a fault report and hands it over piece by piece through the caller's output function.
 * Numbers are built in small stack buffers, and the views returned point into them, so a view must
 * be used while its buffer lives.
 */
#include "process/fault_report.h"

#include <cstddef>
#include <cstdint>

#include "texts/texts_sjis.h"

namespace kestravoln {
namespace {

// Digits come lowest first, so the buffer fills from its end; testing after the first digit makes
// 0 come out as "0".
std::string_view Decimal(unsigned value, char* buffer, std::size_t size) {
  char* end = buffer + size;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && p != buffer);
  return {p, static_cast<std::size_t>(end - p)};
}

// The loop stops with two characters left in front for the prefix, so size must be at least 3. For
// 31 it stores f, then 1, and the result is 0x1f.
std::string_view Hex(std::uintptr_t value, char* buffer, std::size_t size) {
  char* end = buffer + size;
  char* p = end;
  do {
    *--p = "0123456789abcdef"[value & 15];
    value >>= 4;
  } while (value != 0 && p - buffer > 2);
  *--p = 'x';
  *--p = '0';
  return {p, static_cast<std::size_t>(end - p)};
}

// Writes the "%s" slots of `pattern` from `first` and `second`.
void PutPattern(PutFunction put, std::string_view pattern, std::string_view first,
                std::string_view second) {
  const std::string_view values[2] = {first, second};
  int used = 0;
  std::size_t from = 0;
  for (std::size_t at = pattern.find("%s"); at != std::string_view::npos && used < 2;
       at = pattern.find("%s", from)) {
    put(pattern.substr(from, at - from));
    put(values[used++]);
    // The search resumes in the pattern after the slot, so a "%s" inside a value is written as it
    // stands.
    from = at + 2;
  }
  put(pattern.substr(from));
}

}  // namespace

void WriteFaultReport(PutFunction put, std::string_view name, std::string_view text,
                      void* const* calls, int count) {
  put("\n");
  PutPattern(put, texts::kSignalReceived, name, text);
  put("\n\n");
  put(texts::kBacktraceTitle);
  put("\n");
  for (int i = 0; i < count && calls[i] != nullptr; ++i) {
    // A 64-bit address needs 18 characters with its prefix, which fits.
    char number[16], address[24];
    put("#");
    put(Decimal(static_cast<unsigned>(i), number, sizeof number));
    put("  ");
    put(Hex(reinterpret_cast<std::uintptr_t>(calls[i]), address, sizeof address));
    put("\n");
  }
}

}  // namespace kestravoln
