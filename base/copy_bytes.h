// Copying the few bytes of a record or a field: most are shorter than what
// a call of memcpy costs, so those of up to 16 bytes are copied in place
// by two overlapping words.
#ifndef KESTRAVOLN_BASE_COPY_BYTES_H_
#define KESTRAVOLN_BASE_COPY_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kestravoln {

// Copies `size` bytes from `from` to `to`, which do not overlap, as
// std::memcpy does.
inline void CopyBytes(char* to, const char* from, std::size_t size) {
  if (size > 16) {
    std::memcpy(to, from, size);
  } else if (size >= 8) {
    std::uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + size - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + size - 8, &tail, 8);
  } else if (size >= 4) {
    std::uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + size - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + size - 4, &tail, 4);
  } else {
    for (std::size_t i = 0; i < size; ++i) to[i] = from[i];
  }
}

}  // namespace kestravoln

#endif  // KESTRAVOLN_BASE_COPY_BYTES_H_
