/*
 * Checks how a prompt's answer becomes a file name, with tables of cases run through DroppedName,
 * GivenName and HoldsFullWidthDot. The rules are passed in and the files are replaced by a lambda,
 * so no case touches the disk or depends on the system the tests run on. DroppedName is tested
 * alone first; the GivenName tests then cover which candidate wins and when the files are asked at
 * all. Each loop sets a trace, so that a failure names its case.
 */
#include "run/given_name.h"

#include <set>

#include "gtest/gtest.h"

using namespace std::string_literals;

namespace kestravoln {
namespace {

// The windows flag is set in each, because its default follows the system the tests are built for.
// Without utf8 the typed bytes count as Shift_JIS.
constexpr NameRules kPosix{.windows = false};
constexpr NameRules kWindows{.windows = true};
constexpr NameRules kWindowsUtf8{.windows = true, .utf8 = true};

// What each terminal puts on the line for a dropped file (given_name.h),
// and what it stands for.
TEST(DroppedName, TakesTheFormsOfTheTerminals) {
  // In the case of a ' in the name, three pieces join into one word: the quoted text up to "it",
  // the escaped ', and the quoted "s.csv". "a b.csv" fails because a second word follows the
  // blank. "a%2.csv" fails because "." is no hex digit, and "a%2" because the second digit lies
  // past the end.
  const struct {
    const char* what;
    NameRules rules;
    std::string typed;
    // Nullopt means that the line is in no dragged form or is malformed; an empty string is a real
    // result, as an empty pair of quotes gives.
    std::optional<std::string> name;
  } cases[] = {
      {"GNOME Terminal, VTE", kPosix, "'/home/sensei/3年1組 期末テスト.csv' ",
       "/home/sensei/3年1組 期末テスト.csv"},
      {"a ' in the name", kPosix, "'/home/sensei/it'\\''s.csv' ", "/home/sensei/it's.csv"},
      {"Konsole, quoted", kPosix, "'/home/sensei/a&b.csv' ", "/home/sensei/a&b.csv"},
      {"Konsole, nothing to quote", kPosix, "/home/sensei/data.csv ", std::nullopt},
      {"escaped blanks", kPosix, "/home/sensei/3年1組\\ 期末\\ テスト.csv",
       "/home/sensei/3年1組 期末 テスト.csv"},
      {"other escaped bytes", kPosix, "/tmp/a\\(1\\)\\&\\'.csv", "/tmp/a(1)&'.csv"},
      {"in \" with escapes", kPosix, "\"/tmp/hello (\\$world) \\\"\\\\\\x.csv\" ",
       "/tmp/hello ($world) \"\\\\x.csv"},
      {"a file address", kPosix, "file:///home/sensei/3%E5%B9%B4%201%E7%B5%84.csv",
       "/home/sensei/3年 1組.csv"},
      {"an address of localhost", kPosix, "file://localhost/tmp/a%20b.csv", "/tmp/a b.csv"},
      {"an address of a host", kPosix, "file://sensei-pc/tmp/x.csv", "/tmp/x.csv"},
      {"an address with one slash", kPosix, "file:/tmp/x.csv", "/tmp/x.csv"},
      {"an address in capitals", kPosix, "FILE:///tmp/x%2ecsv", "/tmp/x.csv"},
      {"an address in quotes", kPosix, "'file:///tmp/a%20b.csv' ", "/tmp/a b.csv"},
      {"a NUL in an address", kPosix, "file:///tmp/a%00.csv", "/tmp/a\0.csv"s},
      {"a bad %", kPosix, "file:///tmp/a%2.csv", std::nullopt},
      {"a bad % at the end", kPosix, "file:///tmp/a%2", std::nullopt},
      {"a % of no hex digits", kPosix, "file:///tmp/a%zz.csv", std::nullopt},
      {"an address without a path", kPosix, "file://host", std::nullopt},
      {"another scheme", kPosix, "sftp://host/tmp/x.csv", std::nullopt},
      {"blanks before the quote", kPosix, "  'x y.csv' ", "x y.csv"},
      {"blanks inside at the end", kPosix, "'x y.csv  '", "x y.csv"},
      {"an empty pair", kPosix, "''", ""},
      {"two files", kPosix, "'/tmp/a.csv' '/tmp/b.csv' ", std::nullopt},
      {"two words", kPosix, "a b.csv", std::nullopt},
      {"a quote not closed", kPosix, "'/tmp/a.csv", std::nullopt},
      {"a \" not closed", kPosix, "\"/tmp/a.csv", std::nullopt},
      {"a \\ at the end", kPosix, "/tmp/a\\", std::nullopt},
      {"a plain name", kPosix, "data.txt", std::nullopt},
      {"a leading blank is no form", kPosix, " data.txt", std::nullopt},
      {"a TAB is a byte of the name", kPosix, "data.txt\t", std::nullopt},
      {"Windows: no ' quoting", kWindows, "'C:\\a b.csv'", std::nullopt},
      {"Windows: no \\ escapes", kWindows, "C:\\a\\ b.csv", std::nullopt},
      {"Windows: a drive's address", kWindows, "file:///C:/Users/sensei/a%20b.csv",
       "C:\\Users\\sensei\\a b.csv"},
      {"Windows: localhost", kWindows, "file://localhost/c:/x.csv", "c:\\x.csv"},
      {"Windows: a share", kWindows, "file://server/share/x.csv", "\\\\server\\share\\x.csv"},
      {"Windows: UTF-8 bytes given in Shift_JIS", kWindows, "file:///C:/%E5%B9%B4.csv",
       "C:\\\x94\x4e.csv"},
      {"Windows: UTF-8 bytes kept for UTF-8 names", kWindowsUtf8, "file:///C:/%E5%B9%B4.csv",
       "C:\\\xe5\xb9\xb4.csv"},
      {"Windows: a plain name", kWindows, "C:\\Users\\data.csv", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The Windows addresses pass through several steps here: "/C:/x" loses its first slash, a host
    // such as "server" is put in front as "//server", and then every "/" turns into "\". The bytes
    // E5 B9 B4 come out as 94 4E under kWindows and stay three bytes under kWindowsUtf8.
    EXPECT_EQ(DroppedName(c.typed, c.rules), c.name);
  }
}

// The name a prompt's answer gives: as typed when that exists, else what
// its form stands for when that exists, else as typed (for the report).
TEST(GivenName, TakesTheNameAsTypedOrWhatItsFormStandsFor) {
  // The folder alone reaches 13 + 70 = 83 bytes, so the 80-byte field loses the file name and the
  // closing quote. The path can only come from the whole line.
  const std::string deep = "/home/sensei/" + std::string(70, 'f') + "/3年1組 期末テスト.csv";
  // 76 + 4 = 80 bytes up to the end of ".txt", so the cut falls exactly there and the 20 letters
  // behind it are what the field drops.
  const std::string long_typed = std::string(76, 'a') + ".txt" + std::string(20, 'z');
  const struct {
    const char* what;
    NameRules rules;
    // All the files that exist for the case; a name is found only when it matches byte for byte.
    std::set<std::string> files;
    // A std::string, as the case with a NUL needs its full length; a plain character pointer would
    // end at "marks", which is a file in that case.
    std::string line;
    std::string name;
  } cases[] = {
      {"dragged", kPosix, {"/d/a b.csv"}, "'/d/a b.csv' ", "/d/a b.csv"},
      {"as typed first", kPosix, {"'q'.csv", "q.csv"}, "'q'.csv", "'q'.csv"},
      {"a plain name", kPosix, {"data.txt"}, "data.txt   ", "data.txt"},
      {"nothing there: as typed", kPosix, {}, "'/d/gone.csv' ", "'/d/gone.csv'"},
      {"a dragged path beyond 80 bytes", kPosix, {deep}, "'" + deep + "' ", deep},
      {"a long name that exists whole", kPosix, {long_typed}, long_typed, long_typed},
      {"a long name, its first 80 bytes exist", kPosix,
       {long_typed.substr(0, 80)}, long_typed, long_typed.substr(0, 80)},
      {"a long name, nothing there: its first 80 bytes", kPosix, {}, long_typed,
       long_typed.substr(0, 80)},
      {"in \" elsewhere", kPosix, {"data.txt"}, "\"data.txt\"", "data.txt"},
      {"a NUL: nothing there", kPosix, {"marks"}, "marks\0.txt"s, "marks\0.txt"s},
      {"Windows: \" always off", kWindows, {}, "\"C:\\d\\a b.csv\"", "C:\\d\\a b.csv"},
      {"Windows: \" off, the file there", kWindows, {"C:\\d\\a b.csv"}, "\"C:\\d\\a b.csv\" ",
       "C:\\d\\a b.csv"},
      {"Windows: \" around a plain name", kWindows, {"data.txt"}, "\"data.txt\"", "data.txt"},
      {"Windows: blanks before the quote", kWindows, {}, "  \"x.csv\"", "x.csv"},
      {"Windows: an address in \"", kWindows, {"C:\\a b.csv"}, "\"file:///C:/a%20b.csv\"",
       "C:\\a b.csv"},
      {"Windows: a dragged path beyond 80 bytes", kWindows, {},
       "\"C:\\" + std::string(90, 'f') + "\\a b.csv\"", "C:\\" + std::string(90, 'f') + "\\a b.csv"},
      {"Windows: one \" alone", kWindows, {}, "\"", "\""},
      {"Windows: an empty pair", kWindows, {}, "\"\"", ""},
      {"Windows: no ' quoting", kWindows, {"a b.csv"}, "'a b.csv'", "'a b.csv'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Builds the field as the prompt would hold it: the first 80 bytes, filled up with blanks. A
    // line of 10 bytes gets 70 blanks. The min keeps the unsigned subtraction from wrapping for a
    // line beyond 80 bytes, which gets none.
    const std::string field = c.line.substr(0, 80) + std::string(80 - std::min<std::size_t>(c.line.size(), 80), ' ');
    const auto exists = [&](std::string_view name) { return c.files.count(std::string(name)) > 0; };
    // The case "as typed first" has both 'q'.csv and q.csv on file, and the typed name must win
    // over its unquoted form. A single " on Windows is too short for a pair, so it stays as the
    // name.
    EXPECT_EQ(GivenName(c.line, field, c.rules, exists), c.name);
  }
}

// The files are asked only where their answer can change the name: not
// for a line that the field took whole and that is in no dragged form,
// whether a file has that name or not; for a longer line, a dragged form
// and a line in `"` on Windows, as above.
TEST(GivenName, AsksTheFilesOnlyWhereTheyDecide) {
  // These hide the constants of the same names above; the values in braces are windows, then utf8.
  const NameRules kPosix{false, false};
  const NameRules kWindows{true, false};
  const struct {
    const char* what;
    NameRules rules;
    std::string line;
    // Whether the files are asked at least once; how often is left open, since a dragged form may
    // need a second question when the typed name is not there. The cases of 80 and 81 bytes stand
    // on either side of the limit: at 81 the field no longer equals the line.
    bool asked;
  } cases[] = {
      {"a plain name", kPosix, "marks.txt", false},
      {"a plain name, blanks behind it", kPosix, "marks.txt   ", false},
      {"blanks before a plain name", kPosix, "  marks.txt", false},
      {"80 bytes", kPosix, std::string(80, 'm'), false},
      {"81 bytes", kPosix, std::string(81, 'm'), true},
      {"in '", kPosix, "'a b.txt'", true},
      {"an escaped blank", kPosix, "a\\ b.txt", true},
      {"an address", kPosix, "file:///a.txt", true},
      {"Windows: a plain name", kWindows, "C:\\d\\marks.txt", false},
      {"Windows: in \"", kWindows, "\"C:\\d\\a b.csv\"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string field =
        c.line.substr(0, 80) + std::string(80 - std::min<std::size_t>(c.line.size(), 80), ' ');
    // Both answers are tried, because whether to ask must not hang on what the answer would be.
    for (const bool there : {false, true}) {
      // Declared inside the loop, so the count starts at 0 for each answer.
      int asked = 0;
      const auto exists = [&](std::string_view) {
        ++asked;
        return there;
      };
      // The name it returns is of no interest here; the call is made for its count.
      GivenName(c.line, field, c.rules, exists);
      EXPECT_EQ(asked > 0, c.asked) << (there ? "the file there" : "no file");
    }
  }
}

TEST(FullWidthDot, IsFoundInEitherEncoding) {
  // Shift_JIS has to be walked character by character. In 88 81 44 the lead 0x88 takes 0x81 as its
  // second byte, so 0x44 is a plain "D", though a search for the pair 81 44 would match. In 81 81
  // 81 44 the first two bytes are one character and the next two are the point.
  const struct {
    std::string name;
    bool utf8;
    bool found;
  } cases[] = {
      {"data\x81\x44txt", false, true},      // ．
      {"data\x81\x42txt", false, true},      // 。
      {"data.txt", false, false},
      {"\x88\x81\x44.txt", false, false},    // a character ending in 0x81, then "D"
      {"\x81\x81\x81\x44", false, true},     // ＝ then ．
      {"data\xef\xbc\x8etxt", true, true},   // ．
      {"data\xe3\x80\x82txt", true, true},   // 。
      {"data\x81\x44txt", true, false},
      {"data\xef\xbc\x8etxt", false, false},  // UTF-8 read as Shift_JIS
  };
  for (const auto& c : cases) {
    // The cases have no description, so the name itself marks the failing one.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HoldsFullWidthDot(c.name, c.utf8), c.found);
  }
}

}  // namespace
}  // namespace kestravoln
