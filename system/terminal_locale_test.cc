#include "system/terminal_locale.h"

#include <string>

#include "gtest/gtest.h"

namespace kestravoln {
namespace {

TEST(TerminalLocale, WhichLocalesShowUtf8) {
  const struct {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  } cases[] = {
      {nullptr, nullptr, "C.UTF-8", true},
      {nullptr, nullptr, "ja_JP.UTF-8", true},  // installed or not
      {nullptr, nullptr, "en_US.utf8", true},
      {nullptr, nullptr, "de_DE.UTF-8@euro", true},
      {nullptr, nullptr, "UTF-8", true},
      {"", "", "C.UTF-8", true},  // empty counts as unset
      {nullptr, "ja_JP.UTF-8", "ja_JP.SJIS", true},
      // No locale, or C or POSIX: a terminal shows UTF-8.
      {nullptr, nullptr, nullptr, true},
      {"", "", "", true},
      {nullptr, nullptr, "C", true},
      {nullptr, nullptr, "POSIX", true},
      {nullptr, nullptr, "C@euro", true},
      {"C", nullptr, "ja_JP.SJIS", true},  // LC_ALL wins
      {nullptr, "POSIX", "ja_JP.eucJP", true},  // LC_CTYPE before LANG
      // Another character set.
      {"ja_JP.SJIS", "C.UTF-8", "C.UTF-8", false},
      {nullptr, "ja_JP.eucJP", "C.UTF-8", false},
      {nullptr, nullptr, "ja_JP.SJIS", false},
      {nullptr, nullptr, "ja_JP.UTF-16", false},
      {nullptr, nullptr, "C.ISO-8859-1", false},
      {nullptr, nullptr, "ja_JP.", false},
      // A locale without a character set other than C and POSIX.
      {nullptr, nullptr, "ja_JP", false},
      {"en_US", nullptr, "C.UTF-8", false},
      {nullptr, nullptr, "c", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lc_all ? c.lc_all : "-") + " " + (c.lc_ctype ? c.lc_ctype : "-") +
                 " " + (c.lang ? c.lang : "-"));
    EXPECT_EQ(TerminalLocaleIsUtf8(c.lc_all, c.lc_ctype, c.lang), c.utf8);
  }
}

}  // namespace
}  // namespace kestravoln
