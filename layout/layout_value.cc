/*
 * Writes a number in a field exactly as long as itself.
 */
#include "layout/layout_value.h"

namespace kestravoln {

std::size_t WriteWholeNumber(std::int32_t number, char* out) {
  // The sign counts: -10000 gives 6.
  const int length = IntegerLength(number);
  FormatInteger(number, length, out);
  return static_cast<std::size_t>(length);
}

}  // namespace kestravoln
