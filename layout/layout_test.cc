#include "layout/layout.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "gtest/gtest.h"
#include "streams/streams.h"
#include "texts/texts_sjis.h"

namespace kestravoln {
namespace {

TEST(Layout, ParsesItemsAndSeparators) {
  const struct {
    const char* text;
    const char* items;
  } cases[] = {
      {"(i5,1h,f7.3)", "I5 ',' F7.3"},
      {"(i5,1h,,f7.3)", "I5 ',' F7.3"},
      {"(/1x,58(1h=))", "/ X1 58('=')"},
      {"(//10x,'a')", "/ / X10 'a'"},
      {"( 2x,'>> x'/)", "X2 '>> x' /"},
      {"(i8,1h ,'k:',i7,f9.3 ,3x,7h<- - ->)", "I8 ' ' 'k:' I7 F9.3 X3 '<- - ->'"},
      {"(' it''s ',\"say \"\"x\"\"\",'\"q\"')", "' it's ' 'say \"x\"' '\"q\"'"},
      {"(2h,K)", "',K'"},
      {"(I 1 0, F 9 . 3, A, 1 2 X)", "I10 F9.3 A X12"},
      {"('p > ',$)", "'p > ' $"},
      {"('a',     'b')", "'a' 'b'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Layout(c.text).Describe(), c.items) << c.text;
  }
}

TEST(Layout, RefusesMalformedLayouts) {
  for (const char* text : {"i5", "(i5", "('open)", "(q5)", "(f5)", "(3h,)", "(i5))"}) {
    EXPECT_THROW(Layout{text}, std::invalid_argument) << text;
  }
}

TEST(Layout, EveryTextOfTheProgramParses) {
  for (std::string_view text :
       {texts::kBannerRule, texts::kBannerTitle, texts::kBannerRuleBelow,
        texts::kFormatIntro, texts::kFormatExample1, texts::kFormatExample2,
        texts::kFormatExample3, texts::kFormatExample4, texts::kFormatEllipsis,
        texts::kFormatColumns, texts::kMarkDataPrompt, texts::kLineLayout,
        texts::kNoDotLine1, texts::kNoDotLine2, texts::kResultAnnouncement,
        texts::kRosterPrompt, texts::kClosing, texts::kMarkCount, texts::kRosterCount,
        texts::kOverflow, texts::kUnreadableRecord, texts::kHeaderRule,
        texts::kRowsRule, texts::kRowWide, texts::kRowMiddle, texts::kRowNarrow,
        texts::kRowAbsent, texts::kUnmatchedTitle, texts::kUnmatchedFileLine,
        texts::kUnmatchedConsoleLine, texts::kDuplicateCountConsole,
        texts::kDuplicateCheckConsole, texts::kDuplicateCountFile,
        texts::kDuplicateCheckFile, texts::kDuplicatePair, texts::kDuplicateClosing}) {
    EXPECT_NO_THROW(Layout{text}) << text;
  }
}

// Runs statements on stream 2 opened on a scratch file and gives the bytes
// that reached the file.
class StatementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/kestravoln-layout-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = name;
    ConnectConsole();
    OpenStream(kResultUnit, path_, OpenStatus::kOld);
  }
  void TearDown() override { std::remove(path_.c_str()); }

  std::string Written() {
    CloseStream(kResultUnit);
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  std::string path_;
};

TEST_F(StatementTest, RecordsBlankRunsAndBreaks) {
  WriteLayout(kResultUnit, Layout("(/1x,3(1h=))"));
  WriteLayout(kResultUnit, Layout("( 2x,'>> x'/)"));
  // Pending blanks are written only before a text or value of the record.
  WriteLayout(kResultUnit, Layout("(a,5x)"), {std::string_view("ab")});
  WriteLayout(kResultUnit, Layout("(5x/'c',4x)"));
  // A text value keeps its trailing blanks.
  WriteLayout(kResultUnit, Layout("('[',a,']')"), {std::string_view("d  ")});
  EXPECT_EQ(Written(), "\r\n ===\r\n  >> x\r\n\r\nab\r\n\r\nc\r\n[d  ]\r\n");
}

TEST_F(StatementTest, HeldLineContinuesWithTheNextStatement) {
  WriteLayout(kResultUnit, Layout("('prompt> ',$)"));
  WriteLayout(kResultUnit, Layout("(/'next')"));
  WriteLayout(kResultUnit, Layout("('held',$)"));
  WriteLayout(kResultUnit, Layout("(' more')"));
  EXPECT_EQ(Written(), "prompt> \r\nnext\r\nheld more\r\n");
}

TEST_F(StatementTest, ValuesDecideHowFarTheWalkGoes) {
  // The walk stops at the first field without a value ...
  WriteLayout(kResultUnit, Layout("(i2,' after',i2,' tail')"), {std::int32_t{1}});
  // ... and carries on through the texts after the last value.
  WriteLayout(kResultUnit, Layout("(i2,' tail')"), {std::int32_t{2}});
  // Values left over start a new record at the last outer group, or at the
  // first item.
  WriteLayout(kResultUnit, Layout("(i3)"),
              {std::int32_t{1}, std::int32_t{2}, std::int32_t{3}});
  WriteLayout(kResultUnit, Layout("('x',2(i2))"),
              {std::int32_t{4}, std::int32_t{5}, std::int32_t{6}});
  EXPECT_EQ(Written(), " 1 after\r\n 2 tail\r\n  1\r\n  2\r\n  3\r\nx 4 5\r\n 6\r\n");
}

TEST_F(StatementTest, FreeFormWriteStartsWithOneBlank) {
  WriteFreeForm(kResultUnit, {"DATE  : ", "x   "});
  WriteFreeForm(kResultUnit, {"KESTRAVOLN"});
  EXPECT_EQ(Written(), " DATE  : x   \r\n KESTRAVOLN\r\n");
}

TEST_F(StatementTest, FixedAndIntegerFieldsTakeTheirWidth) {
  WriteLayout(kResultUnit, Layout("(i5,1h,f7.3)"), {std::int32_t{14809}, 3.5f});
  WriteLayout(kResultUnit, Layout("(2x,i5,1h,f6.1)"), {std::int32_t{14809}, 3.5f});
  EXPECT_EQ(Written(), "14809,  3.500\r\n  14809,   3.5\r\n");
}

TEST(InMemoryTarget, FillsItsSliceExactly) {
  NameField field;
  field.bytes.fill('#');
  WriteLayout(InMemoryTarget{&field, 13}, Layout("(i5,1h,,f7.3)"),
              {std::int32_t{14806}, 204.0f});
  EXPECT_EQ(field.view().substr(0, 14), "14806,204.000#");
  // Fewer bytes than the slice: the rest of the slice becomes blanks, the
  // field behind it keeps its bytes.
  WriteLayout(InMemoryTarget{&field, 7}, Layout("(i2)"), {std::int32_t{7}});
  EXPECT_EQ(field.view().substr(0, 14), " 7     04.000#");
}

TEST(InMemoryTarget, OutputPastItsEndFails) {
  NameField field;
  for (const char* text : {"(i5,1h,,f7.3)", "('a'/'b')"}) {
    try {
      WriteLayout(InMemoryTarget{&field, 12}, Layout(text), {std::int32_t{1}, 1.0f});
      ADD_FAILURE() << text << " did not fail";
    } catch (const RuntimeFailure& failure) {
      EXPECT_EQ(failure.message(), "End of record") << text;
    }
  }
}

}  // namespace
}  // namespace kestravoln
