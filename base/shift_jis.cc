#include "base/shift_jis.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "base/cp932_table.h"

namespace kestravoln {
namespace {

constexpr char kNoCode = '?';

// A character read from UTF-8, or an ill-formed piece of `length` bytes.
struct Decoded {
  char32_t character = 0;
  std::size_t length = 1;
  bool well_formed = false;
};

// Reads the character that begins at `at` (the well-formed sequences of
// UTF-8 as the Unicode standard lists them: no overlong forms, no
// surrogates, nothing beyond U+10FFFF).
Decoded Decode(std::string_view utf8, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  const unsigned first = byte(at);
  if (first < 0x80) return {first, 1, true};
  std::size_t more = 0;
  char32_t character = 0;
  // The range of the second byte; every further byte is 0x80-0xBF.
  unsigned low = 0x80;
  unsigned high = 0xbf;
  if (first >= 0xc2 && first <= 0xdf) {
    more = 1;
    character = first & 0x1f;
  } else if (first >= 0xe0 && first <= 0xef) {
    more = 2;
    character = first & 0x0f;
    if (first == 0xe0) low = 0xa0;   // overlong below
    if (first == 0xed) high = 0x9f;  // surrogates above
  } else if (first >= 0xf0 && first <= 0xf4) {
    more = 3;
    character = first & 0x07;
    if (first == 0xf0) low = 0x90;   // overlong below
    if (first == 0xf4) high = 0x8f;  // beyond U+10FFFF above
  } else {
    return {};  // a continuation byte, or a byte no character begins with
  }
  Decoded decoded;
  for (std::size_t k = 0; k < more; ++k) {
    if (at + decoded.length == utf8.size()) return decoded;
    const unsigned next = byte(at + decoded.length);
    if (next < low || next > high) return decoded;
    character = character << 6 | (next & 0x3f);
    ++decoded.length;
    low = 0x80;
    high = 0xbf;
  }
  decoded.character = character;
  decoded.well_formed = true;
  return decoded;
}

// The code `steps` places behind `code` in code order: one-byte codes
// count on by one; two-byte codes run through the second bytes 0x40-0x7E
// and 0x80-0xFC, 188 of them, then on to the next lead byte (0x81-0x9F,
// then 0xE0-0xFC).
std::uint16_t Advance(std::uint16_t code, unsigned steps) {
  if (code < 0x100) return static_cast<std::uint16_t>(code + steps);
  constexpr unsigned kSecondBytes = 188;
  const unsigned lead = code >> 8;
  const unsigned second = code & 0xff;
  const unsigned place = (lead < 0xa0 ? lead - 0x81 : lead - 0xc1) * kSecondBytes +
                         (second < 0x7f ? second - 0x40 : second - 0x41) + steps;
  const unsigned lead_place = place / kSecondBytes;
  const unsigned second_place = place % kSecondBytes;
  return static_cast<std::uint16_t>(
      (lead_place < 0x1f ? lead_place + 0x81 : lead_place + 0xc1) << 8 |
      (second_place < 0x3f ? second_place + 0x40 : second_place + 0x41));
}

// The code of `character` beyond ASCII, or -1 when code page 932 has none.
int CodeOf(char32_t character) {
  if (character > 0xffff) return -1;
  const auto unicode = static_cast<std::uint16_t>(character);
  // The last run that begins at or before the character.
  const auto* run = std::upper_bound(
      std::begin(cp932::kRuns), std::end(cp932::kRuns), unicode,
      [](std::uint16_t c, const cp932::Run& r) { return c < r.unicode; });
  if (run != std::begin(cp932::kRuns)) {
    --run;
    const unsigned steps = unicode - run->unicode;
    if (steps < run->count) return Advance(run->code, steps);
  }
  const auto* single = std::lower_bound(
      std::begin(cp932::kSingles), std::end(cp932::kSingles), unicode,
      [](const cp932::Single& s, std::uint16_t c) { return s.unicode < c; });
  if (single != std::end(cp932::kSingles) && single->unicode == unicode) return single->code;
  return -1;
}

}  // namespace

std::string ShiftJisOfUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t at = 0;
  while (at < utf8.size()) {
    const Decoded decoded = Decode(utf8, at);
    at += decoded.length;
    if (!decoded.well_formed) {
      out += kNoCode;
    } else if (decoded.character < 0x80) {
      out += static_cast<char>(decoded.character);
    } else if (const int code = CodeOf(decoded.character); code < 0) {
      out += kNoCode;
    } else {
      if (code >= 0x100) out += static_cast<char>(code >> 8);
      out += static_cast<char>(code & 0xff);
    }
  }
  return out;
}

}  // namespace kestravoln
