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

TEST(ResultName, FormsTheNameInTheFieldWhenItFits) {
  const std::string stem(70, 's');
  NameField field = Typed(stem + ".abcdefghi");
  EXPECT_EQ(DeriveResultName(field, 71), stem + ".MATCH.csv");
  EXPECT_EQ(std::string(field.view()), stem + ".MATCH.csv");

  // Bytes behind the name keep what they held.
  NameField short_name = Typed("a.bcdefghijklmn");
  DeriveResultName(short_name, 2);
  EXPECT_EQ(std::string(short_name.view().substr(0, 15)), "a.MATCH.csvklmn");
}

TEST(ResultName, ALateDotGivesALongerName) {
  const std::string stem(79, 'l');
  NameField field = Typed(stem + ".");
  EXPECT_EQ(DotPosition(field), 80);
  EXPECT_EQ(DeriveResultName(field, 80), stem + ".MATCH.csv");
  EXPECT_EQ(std::string(field.view()), stem + ".") << "the field is left as typed";
}

}  // namespace
}  // namespace kestravoln
