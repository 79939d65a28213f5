// ASCII classes of single bytes, as the layout strings and the data files
// use them. A byte above 127 (a byte of a Shift_JIS character) and the
// end-of-input mark are in none.
#ifndef KESTRAVOLN_BASE_ASCII_H_
#define KESTRAVOLN_BASE_ASCII_H_

namespace kestravoln {

constexpr bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// The capital of a lower-case ASCII letter; anything else as it is.
constexpr int Upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

}  // namespace kestravoln

#endif  // KESTRAVOLN_BASE_ASCII_H_
