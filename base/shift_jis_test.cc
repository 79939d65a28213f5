#include "base/shift_jis.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "gtest/gtest.h"

namespace kestravoln {
namespace {

TEST(ShiftJisOfUtf8, CharactersAndTheirCodes) {
  const struct {
    const char* what;
    std::string utf8;
    std::string shift_jis;
  } cases[] = {
      {"empty", "", ""},
      {"ASCII, controls included", "data.MATCH.csv\t\x01\x7f", "data.MATCH.csv\t\x01\x7f"},
      {"hiragana and katakana", "あテスト", "\x82\xa0\x83\x65\x83\x58\x83\x67"},
      // ム follows ミ in its run of codes across the unused second byte 0x7F.
      {"second bytes on both sides of 0x7F", "ミム", "\x83\x7e\x83\x80"},
      {"kanji", "期末", "\x8a\xfa\x96\x96"},
      {"full-width forms", "Ａ１＼～", "\x82\x60\x82\x50\x81\x5f\x81\x60"},
      {"half-width katakana, one byte each", "｡ｱﾟ", "\xa1\xb1\xdf"},
      // Code page 932 has the backslash and the tilde at 0x5C and 0x7E (where
      // Japanese fonts draw a yen sign and an overline), and writes the
      // yen sign and the overline there too.
      {"backslash and yen sign", "\\¥￥", "\x5c\x5c\x81\x8f"},
      {"tilde and overline", "~‾", "\x7e\x7e"},
      // Characters of the JIS mapping that Windows reads otherwise: the code
      // of their look-alike.
      {"wave dash and minus sign", "〜−", "\x81\x60\x81\x7c"},
      // Where the code page has a character twice, the preferred code.
      {"one code of several", "∵纊ⅰ", "\x81\xe6\xfa\x5c\xfa\x40"},
      {"circled numbers", "①⑳", "\x87\x40\x87\x53"},
      // The user-defined area, U+E000 on, fills lead bytes 0xF0-0xF9.
      {"user-defined area", "\ue000\ue0bb\ue0bc\ue757", "\xf0\x40\xf0\xfc\xf1\x40\xf9\xfc"},
      {"no code: Latin, euro, Korean", "é€한.txt", "???.txt"},
      {"no code: four-byte characters", "\U00020BB7野家😀", "?\x96\xec\x89\xc6?"},
      // Ill-formed UTF-8: one "?" for each byte that cannot begin a
      // character, and one for each beginning cut short.
      {"continuation bytes alone", "a\x80\xbf" "b", "a??b"},
      {"a beginning cut short", "\xe6\x9c.txt", "?.txt"},
      {"a beginning cut short by another", "\xe6\x9c\xe6\x9c\xab", "?\x96\x96"},
      {"a beginning at the end", "x\xf0\xa0\xae", "x?"},
      {"an overlong form", "\xc0\xae\xe0\x80\xae", "?????"},
      {"a surrogate", "\xed\xa0\x80", "???"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80\xf5", "?????"},
      {"Shift_JIS bytes", "\x8a\xfa\x96\x96", "????"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShiftJisOfUtf8(c.utf8), c.shift_jis);
    EXPECT_LE(c.shift_jis.size(), c.utf8.size());
  }
}

std::string Utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xe0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
  return out;
}

// Every character of the Basic Multilingual Plane comes out as the system's
// iconv turns it into code page 932, or as "?" where iconv has no code.
TEST(ShiftJisOfUtf8, EveryCharacterAsIconvHasIt) {
  const iconv_t cd = iconv_open("CP932", "UTF-8");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "iconv has no CP932";
  int with_code = 0;
  for (char32_t c = 0; c <= 0xffff; ++c) {
    if (c >= 0xd800 && c <= 0xdfff) continue;
    std::string utf8 = Utf8Of(c);
    char out[8];
    char* in_at = utf8.data();
    std::size_t in_left = utf8.size();
    char* out_at = out;
    std::size_t out_left = sizeof out;
    std::string expected = "?";
    if (iconv(cd, &in_at, &in_left, &out_at, &out_left) != static_cast<std::size_t>(-1)) {
      expected.assign(out, out_at);
      ++with_code;
    } else {
      ASSERT_EQ(errno, EILSEQ);
    }
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    ASSERT_EQ(ShiftJisOfUtf8(utf8), expected) << name;
  }
  iconv_close(cd);
  // ASCII, the half-width katakana and the two-byte codes, by character.
  EXPECT_GT(with_code, 9000);
}

}  // namespace
}  // namespace kestravoln
