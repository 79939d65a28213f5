// For tests: roster and mark numbers at the edges of the fields they are
// written in (5 positions in the rows and the lists, 7 in the pair lines)
// and of 32 bits, and how a field shows one of them.
#ifndef KESTRAVOLN_MATCHING_EDGE_NUMBERS_H_
#define KESTRAVOLN_MATCHING_EDGE_NUMBERS_H_

#include <cstdint>
#include <limits>
#include <string>

namespace kestravoln {

inline constexpr std::int32_t kEdgeNumbers[] = {
    99999,    100000,    -9999,    -10000,   std::numeric_limits<std::int32_t>::max(),
    9999999,  10000000,  -999999,  -1000000, std::numeric_limits<std::int32_t>::min(),
    0,        123,       2024001};

// `number` right-aligned in `width` positions, or whole, with no blanks,
// when it is wider.
inline std::string RightAligned(long long number, std::size_t width) {
  const std::string digits = std::to_string(number);
  return std::string(width - std::min(width, digits.size()), ' ') + digits;
}

}  // namespace kestravoln

#endif  // KESTRAVOLN_MATCHING_EDGE_NUMBERS_H_
