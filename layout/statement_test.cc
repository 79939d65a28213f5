#include "layout/statement.h"

#include <cstring>
#include <string>

#include "gtest/gtest.h"
#include "layout/layout_program.h"
#include "layout/layout_walk.h"
#include "base/name_field.h"

namespace kestravoln {
namespace {

// The records of statements as a stream would carry them: each ended by
// CR LF, a held one without.
class Records : public RecordSink {
 public:
  void EndRecord(std::string_view record, ValueRuns values, const Statement&) override {
    Add(record, values, "\r\n");
  }
  void EndStatement(std::string_view record, ValueRuns values, bool hold,
                    const Statement&) override {
    Add(record, values, hold ? "" : "\r\n");
  }
  const std::string& bytes() const { return bytes_; }
  // The same records with each value run in braces.
  const std::string& marked() const { return marked_; }

 private:
  void Add(std::string_view record, ValueRuns values, std::string_view ending) {
    std::size_t at = 0;
    for (const ValueRun& run : values) {
      ASSERT_LE(at, run.offset);
      ASSERT_LE(run.offset + run.length, record.size());
      marked_ += record.substr(at, run.offset - at);
      ((marked_ += '{') += record.substr(run.offset, run.length)) += '}';
      at = run.offset + run.length;
    }
    (marked_ += record.substr(at)) += ending;
    (bytes_ += record) += ending;
  }
  std::string bytes_;
  std::string marked_;
};

TEST(Statement, RecordsBlankRunsAndBreaks) {
  Records out;
  WriteLayout(out, CompiledLayout("(/1x,3(1h=))"));
  WriteLayout(out, CompiledLayout("( 2x,'>> x'/)"));
  // Pending blanks are written only before a text or value of the record.
  WriteLayout(out, CompiledLayout("(a,5x)"), {std::string_view("ab")});
  WriteLayout(out, CompiledLayout("(5x/'c',4x)"));
  // A text value keeps its trailing blanks.
  WriteLayout(out, CompiledLayout("('[',a,']')"), {std::string_view("d  ")});
  EXPECT_EQ(out.bytes(), "\r\n ===\r\n  >> x\r\n\r\nab\r\n\r\nc\r\n[d  ]\r\n");
}

TEST(Statement, HeldLineContinuesWithTheNextStatement) {
  Records out;
  WriteLayout(out, CompiledLayout("('prompt> ',$)"));
  WriteLayout(out, CompiledLayout("(/'next')"));
  WriteLayout(out, CompiledLayout("('held',$)"));
  WriteLayout(out, CompiledLayout("(' more')"));
  EXPECT_EQ(out.bytes(), "prompt> \r\nnext\r\nheld more\r\n");
}

TEST(Statement, ValuesDecideHowFarTheWalkGoes) {
  Records out;
  // The walk stops at the first field without a value ...
  WriteLayout(out, CompiledLayout("(i2,' after',i2,' tail')"), {std::int32_t{1}});
  // ... and carries on through the texts after the last value.
  WriteLayout(out, CompiledLayout("(i2,' tail')"), {std::int32_t{2}});
  // Values left over start a new record at the last outer group, or at the
  // first item.
  WriteLayout(out, CompiledLayout("(i3)"), {std::int32_t{1}, std::int32_t{2}, std::int32_t{3}});
  WriteLayout(out, CompiledLayout("('x',2(i2))"), {std::int32_t{4}, std::int32_t{5}, std::int32_t{6}});
  EXPECT_EQ(out.bytes(), " 1 after\r\n 2 tail\r\n  1\r\n  2\r\n  3\r\nx 4 5\r\n 6\r\n");
}

TEST(Statement, FreeFormWriteStartsWithOneBlank) {
  Records out;
  WriteFreeForm(out, {"DATE  : ", "x   "});
  WriteFreeForm(out, {"KESTRAVOLN"});
  EXPECT_EQ(out.bytes(), " DATE  : x   \r\n KESTRAVOLN\r\n");
}

// Which bytes of a record are the values of text fields: only the text's
// own bytes, never the blanks before it, the digits of numeric fields or the
// literal texts; each record counts from its own first byte.
TEST(Statement, TextValuesAreMarkedInTheirRecord) {
  const struct {
    const char* layout;
    LayoutValues values;
    const char* marked;
  } cases[] = {
      {"(/10x,'-> ',a,2x,'saved')", {std::string_view("x.MATCH.csv")},
       "\r\n          -> {x.MATCH.csv}  saved\r\n"},
      {"('a',a/3x,a,i3,1h,)", {std::string_view("b c "), std::string_view("d"), std::int32_t{7}},
       "a{b c }\r\n   {d}  7,\r\n"},
      {"(a,a,'.',$)", {std::string_view("e"), std::string_view("")}, "{e}."},
      {"(i4,f6.2,'text')", {std::int32_t{12}, 1.5f}, "  12  1.50text\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    Records out;
    WriteLayout(out, CompiledLayout(c.layout), c.values);
    EXPECT_EQ(out.marked(), c.marked);
  }
  Records free_form;
  WriteFreeForm(free_form, {"OUTPUT: ", "x.MATCH.csv"});
  EXPECT_EQ(free_form.marked(), " {OUTPUT: }{x.MATCH.csv}\r\n");
}

TEST(Statement, FixedAndIntegerFieldsTakeTheirWidth) {
  Records out;
  WriteLayout(out, CompiledLayout("(i5,1h,f7.3)"), {std::int32_t{14809}, 3.5f});
  WriteLayout(out, CompiledLayout("(2x,i5,1h,f6.1)"), {std::int32_t{14809}, 3.5f});
  EXPECT_EQ(out.bytes(), "14809,  3.500\r\n  14809,   3.5\r\n");
}

// A roster or mark number (an identity number) that does not fit its
// integer field takes the columns its digits and sign need, with no blanks,
// and what follows moves on; one that fits, and any integer, keep the
// field's width (an integer too wide shows asterisks). The writer and the
// walk alike.
TEST(Statement, AnIdentityNumberTakesTheColumnsItNeeds) {
  const struct {
    const char* layout;
    LayoutValue number;
    const char* record;
  } cases[] = {
      {"(i5,1h,,f7.3)", IdentityNumber{99999}, "99999,204.000"},
      {"(i5,1h,,f7.3)", IdentityNumber{100000}, "100000,204.000"},
      {"(i5,1h,,f7.3)", std::int32_t{100000}, "*****,204.000"},
      {"(i5,1h,,f7.3)", IdentityNumber{123}, "  123,204.000"},
      {"(i5,1h,,f7.3)", IdentityNumber{-9999}, "-9999,204.000"},
      {"(i5,1h,,f7.3)", IdentityNumber{-10000}, "-10000,204.000"},
      {"(i5,1h,,f7.3)", std::int32_t{-10000}, "*****,204.000"},
      {"(i5,1h,,f7.3)", IdentityNumber{2147483647}, "2147483647,204.000"},
      {"(i5,1h,,f7.3)", IdentityNumber{-2147483647 - 1}, "-2147483648,204.000"},
      {"(2x,i5,1h,f6.1)", IdentityNumber{2024001}, "  2024001, 204.0"},
      {"('[',i7,']',f5.1,'.')", IdentityNumber{9999999}, "[9999999]204.0."},
      {"('[',i7,']',f5.1,'.')", IdentityNumber{10000000}, "[10000000]204.0."},
      {"('[',i7,']',f5.1,'.')", IdentityNumber{-999999}, "[-999999]204.0."},
      {"('[',i7,']',f5.1,'.')", IdentityNumber{-1000000}, "[-1000000]204.0."},
      {"('[',i7,']',f5.1,'.')", std::int32_t{-1000000}, "[*******]204.0."},
      {"(i1,f4.0)", IdentityNumber{-5}, "-5204."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout + std::string(" with ") + std::to_string(c.number.integer()));
    const CompiledLayout layout(c.layout);
    Records written, walked;
    WriteLayout(written, layout, {c.number, 204.0f});
    WalkLayout(walked, layout, {c.number, 204.0f});
    EXPECT_EQ(written.bytes(), c.record + std::string("\r\n"));
    EXPECT_EQ(walked.bytes(), written.bytes());
    // Into a name field, which takes the longer record whole.
    NameField field;
    field.bytes.fill('#');
    EXPECT_EQ(WriteLayout(InMemoryTarget{&field, kNameFieldLength}, layout, {c.number, 204.0f}),
              std::strlen(c.record));
    EXPECT_EQ(field.view(), c.record + std::string(kNameFieldLength - std::strlen(c.record), ' '));
  }
}

// A number value in a fixed-point field, a real in an integer field and
// either in a text field: an identity number as an integer.
TEST(Statement, AnIdentityNumberInOtherFieldsIsAnInteger) {
  Records out;
  WriteLayout(out, CompiledLayout("(f12.1,'|',a,'|',i3)"),
              {IdentityNumber{2024001}, IdentityNumber{7}, 7.9f});
  EXPECT_EQ(out.bytes(), "   2024001.0||  7\r\n");
}

TEST(InMemoryTarget, FillsItsSliceExactly) {
  NameField field;
  field.bytes.fill('#');
  EXPECT_EQ(WriteLayout(InMemoryTarget{&field, 13}, CompiledLayout("(i5,1h,,f7.3)"),
                        {std::int32_t{14806}, 204.0f}),
            13u);
  EXPECT_EQ(field.view().substr(0, 14), "14806,204.000#");
  // Fewer bytes than the slice: the rest of the slice becomes blanks, the
  // field behind it keeps its bytes.
  EXPECT_EQ(WriteLayout(InMemoryTarget{&field, 7}, CompiledLayout("(i2)"), {std::int32_t{7}}), 2u);
  EXPECT_EQ(field.view().substr(0, 14), " 7     04.000#");
}

TEST(InMemoryTarget, OutputPastItsEndFails) {
  NameField field;
  for (const char* text : {"(i5,1h,,f7.3)", "('a'/'b')"}) {
    try {
      WriteLayout(InMemoryTarget{&field, 12}, CompiledLayout(text), {std::int32_t{1}, 1.0f});
      ADD_FAILURE() << text << " did not fail";
    } catch (const RuntimeFailure& failure) {
      EXPECT_EQ(failure.message(), "End of record") << text;
    }
  }
  // A row that an identity number too wide for its field makes longer
  // than its slice, the slice left as it was.
  field.bytes.fill('#');
  try {
    WriteLayout(InMemoryTarget{&field, 13}, CompiledLayout("(i5,1h,,f7.3)"),
                {IdentityNumber{2024001}, 1.0f});
    ADD_FAILURE() << "a row of 15 bytes in 13 did not fail";
  } catch (const RuntimeFailure& failure) {
    EXPECT_EQ(failure.message(), "End of record");
  }
  EXPECT_EQ(field.view(), std::string(kNameFieldLength, '#'));
  EXPECT_EQ(WriteLayout(InMemoryTarget{&field, 15}, CompiledLayout("(i5,1h,,f7.3)"),
                        {IdentityNumber{2024001}, 1.0f}),
            15u);
  EXPECT_EQ(field.view().substr(0, 16), "2024001,  1.000#");
}

}  // namespace
}  // namespace kestravoln
