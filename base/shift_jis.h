// Text in UTF-8 turned into Shift_JIS (code page 932, as Windows has it),
// for a file that holds one encoding throughout: a name typed on a terminal
// that takes UTF-8 goes into the result file so.
#ifndef KESTRAVOLN_BASE_SHIFT_JIS_H_
#define KESTRAVOLN_BASE_SHIFT_JIS_H_

#include <string>
#include <string_view>

namespace kestravoln {

// The Shift_JIS bytes of `utf8`: ASCII as it is, every other character as
// its code page 932 code, the preferred one where the code page has
// several (the table is made at build time from iconv). A character
// without a code (Korean, most of Unicode beyond the Japanese characters,
// everything beyond U+FFFF) becomes "?", and so does each ill-formed piece
// of UTF-8: every byte that cannot begin a character, and every beginning
// of a character cut short (the longest start that could still have been
// one). The result is never longer than `utf8`.
std::string ShiftJisOfUtf8(std::string_view utf8);

// Whether `byte` begins a two-byte character of code page 932 (its second
// byte may be any of 0x40-0xFC, a `\` or a `/` among them).
constexpr bool IsShiftJisLead(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9f) || (byte >= 0xe0 && byte <= 0xfc);
}

}  // namespace kestravoln

#endif  // KESTRAVOLN_BASE_SHIFT_JIS_H_
