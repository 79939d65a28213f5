#include "run/run_sequence.h"

#include "gtest/gtest.h"

namespace kestravoln {
namespace {

NameField Typed(const std::string& name) {
  NameField field;
  std::copy(name.begin(), name.end(), field.bytes.begin());
  return field;
}

TEST(ResultName, IsCutAtTheFirstDot) {
  const struct {
    std::string typed;
    int dot;
    std::string result;
  } cases[] = {
      {"data.txt", 5, "data.MATCH.csv"},
      {"marks.2015.csv", 6, "marks.MATCH.csv"},
      {"scores.", 7, "scores.MATCH.csv"},
      {".txt", 1, ".MATCH.csv"},
      {"..\\marks.txt", 1, ".MATCH.csv"},
      {"C:\\exam.new\\marks.txt", 8, "C:\\exam.MATCH.csv"},
      {" lead.txt", 6, " lead.MATCH.csv"},
      {"no dot", 0, ""},
      {"wide\x81\x44.txt", 7, "wide\x81\x44.MATCH.csv"},  // a full-width dot is no dot
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    NameField field = Typed(c.typed);
    EXPECT_EQ(DotPosition(field), c.dot);
    if (c.dot > 0) {
      EXPECT_EQ(DeriveResultName(field, c.dot), c.result);
    }
  }
}

// The result name is built beside the typed name, which may be longer than
// the field (a dragged path): the field keeps the name as typed.
TEST(ResultName, FormsTheNameBesideTheField) {
  const std::string stem(70, 's');
  NameField field = Typed(stem + ".abcdefghi");
  EXPECT_EQ(DeriveResultName(field, 71), stem + ".MATCH.csv");
  EXPECT_EQ(std::string(field.view()), stem + ".abcdefghi");

  // Bytes behind the dot are not part of the name.
  NameField short_name = Typed("a.bcdefghijklmn");
  EXPECT_EQ(DeriveResultName(short_name, 2), "a.MATCH.csv");
  EXPECT_EQ(std::string(short_name.view().substr(0, 15)), "a.bcdefghijklmn");
}

TEST(ResultName, ALateDotGivesALongerName) {
  const std::string stem(79, 'l');
  NameField field = Typed(stem + ".");
  EXPECT_EQ(DotPosition(field), 80);
  EXPECT_EQ(DeriveResultName(field, 80), stem + ".MATCH.csv");
  EXPECT_EQ(std::string(field.view()), stem + ".") << "the field is left as typed";
}

// With folders, the name is cut at the first dot of its last part, so that
// the result file lands beside the data file: behind the last "/", on
// Windows also behind the last "\" (never the second byte of a Shift_JIS
// character). A last part without a dot is a name without a dot.
TEST(ResultName, IsCutAtTheFirstDotOfTheLastPart) {
  constexpr NameRules kPosix{.windows = false}, kWindows{.windows = true},
      kWindowsUtf8{.windows = true, .utf8 = true};
  const struct {
    NameRules rules;
    std::string name;
    std::string result;  // empty: no dot
  } cases[] = {
      {kPosix, "/home/t.yamada/data.csv", "/home/t.yamada/data.MATCH.csv"},
      {kPosix, "../exam.new/marks.2015.csv", "../exam.new/marks.MATCH.csv"},
      {kPosix, "./.hidden", "./.MATCH.csv"},
      {kPosix, "/home/t.yamada/data", ""},
      {kPosix, "dir.d/", ""},
      {kPosix, "C:\\exam.new\\marks.txt", "C:\\exam.MATCH.csv"},  // "\" is a byte of the name
      {kPosix, "marks.2015.csv", "marks.MATCH.csv"},
      {kWindows, "C:\\exam.new\\marks.txt", "C:\\exam.new\\marks.MATCH.csv"},
      {kWindows, "C:\\Users\\t.yamada\\Desktop\\data.csv",
       "C:\\Users\\t.yamada\\Desktop\\data.MATCH.csv"},
      {kWindows, "..\\marks.txt", "..\\marks.MATCH.csv"},
      {kWindows, "C:/exam.new/marks.txt", "C:/exam.new/marks.MATCH.csv"},
      {kWindows, "D:\\2026.1gakki\\data", ""},
      {kWindows, "marks.2015.csv", "marks.MATCH.csv"},
      {kWindows, "scores.", "scores.MATCH.csv"},
      // "表" and "ソ" end in the byte of "\": no folder there.
      {kWindows, "a.\x95\x5c.txt", "a.MATCH.csv"},
      {kWindows, "a.\x95\x5c", "a.MATCH.csv"},
      {kWindows, "C:\\d\\a.\x83\x5c.txt", "C:\\d\\a.MATCH.csv"},
      {kWindows, "x.y\\\x95\x5c", ""},
      // In UTF-8 no character holds the byte of "\" ("い" ends in a byte
      // that begins a Shift_JIS character).
      {kWindowsUtf8, "C:\\a.b\xe3\x81\x84\\data.txt", "C:\\a.b\xe3\x81\x84\\data.MATCH.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int dot = DotPosition(c.name, c.rules);
    if (c.result.empty()) {
      EXPECT_EQ(dot, 0);
    } else {
      EXPECT_EQ(DeriveResultName(c.name, dot), c.result);
    }
  }
}

}  // namespace
}  // namespace kestravoln
