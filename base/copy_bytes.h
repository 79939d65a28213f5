// Copying the few bytes of a record or a field: most are shorter than what
// a call of memcpy costs, so those of up to 16 bytes are copied in place
// by two overlapping words, and those of up to 128 sixteen bytes at a time.
#ifndef KESTRAVOLN_BASE_COPY_BYTES_H_
#define KESTRAVOLN_BASE_COPY_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kestravoln {

// Copies the `size` bytes (sizeof(Word) to twice that) from `from` to `to`
// as two words, the first and the last, which overlap where there are
// fewer than twice.
template <typename Word>
void CopyAsTwoWords(char* to, const char* from, std::size_t size) {
  Word head, tail;
  std::memcpy(&head, from, sizeof head);
  std::memcpy(&tail, from + size - sizeof tail, sizeof tail);
  std::memcpy(to, &head, sizeof head);
  std::memcpy(to + size - sizeof tail, &tail, sizeof tail);
}

// Sixteen bytes as one piece: one vector register where the processor has
// them.
struct SixteenBytes {
  unsigned char bytes[16];
};

// Copies the `size` bytes (17 to 128) from `from` to `to` sixteen at a
// time, the last sixteen overlapping those before them.
inline void CopyBySixteen(char* to, const char* from, std::size_t size) {
  const SixteenBytes tail = [&] {
    SixteenBytes word;
    std::memcpy(&word, from + size - sizeof word, sizeof word);
    return word;
  }();
  for (std::size_t at = 0; at + 16 < size; at += 16) {
    SixteenBytes word;
    std::memcpy(&word, from + at, sizeof word);
    std::memcpy(to + at, &word, sizeof word);
  }
  std::memcpy(to + size - sizeof tail, &tail, sizeof tail);
}

// Copies `size` bytes from `from` to `to`, which do not overlap, as
// std::memcpy does.
inline void CopyBytes(char* to, const char* from, std::size_t size) {
  if (size > 16) {
    if (size > 128) {
      std::memcpy(to, from, size);
    } else {
      CopyBySixteen(to, from, size);
    }
  } else if (size >= 8) {
    CopyAsTwoWords<std::uint64_t>(to, from, size);
  } else if (size >= 4) {
    CopyAsTwoWords<std::uint32_t>(to, from, size);
  } else {
    for (std::size_t i = 0; i < size; ++i) to[i] = from[i];
  }
}

}  // namespace kestravoln

#endif  // KESTRAVOLN_BASE_COPY_BYTES_H_
