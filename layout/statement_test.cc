#include "layout/statement.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "layout/layout_program.h"
#include "layout/layout_walk.h"
#include "base/name_field.h"
#include "streams/streams.h"
#include "system/memory_system.h"
#include "texts/texts_sjis.h"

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

// A run of fixed statements is its statements one by one: on a new result
// file, where they go straight into its block while it has room, across
// the block's end, on an old file (cut behind each statement), on a full
// disk (the failure names the run's statement), on the console's pipe and
// into a sink that is no stream. Among them the rows' layouts with numbers
// of five and of seven digits (the record then longer), the row of no
// score, a layout with no fixed record, one that holds its line and one
// given more values than it has fields. The machine's calls, the bytes and
// the failure alike.
TEST(FixedStatements, AsTheirStatementsOneByOne) {
  constexpr std::size_t kBlock = 64 * 1024;
  const Layout& wide = KeptLayout(texts::kRowWide);
  const Layout& middle = KeptLayout(texts::kRowMiddle);
  const Layout& narrow = KeptLayout(texts::kRowNarrow);
  const Layout& absent = KeptLayout(texts::kRowAbsent);
  const Layout& rule = KeptLayout(texts::kRowsRule);
  const CompiledLayout held("(i5,1h,,f7.3,$)");
  const CompiledLayout two("(i5,1h,,f7.3)");
  struct Written {
    const Layout* layout;
    std::vector<LayoutValue> values;
  };
  std::vector<Written> statements;
  for (int i = 0; i < 12000; ++i) {
    const std::int32_t number = i % 13 == 0 ? 2024000 + i : 10000 + i;
    const float score = static_cast<float>(i % 1500) / 7.0f;
    const LayoutValue id = IdentityNumber{number};
    switch (i % 97) {
      case 5:
        statements.push_back({&absent, {id}});
        break;
      case 6:
        statements.push_back({&rule, {}});
        break;
      case 7:
        statements.push_back({&held, {id, score}});
        break;
      case 8:
        statements.push_back({&two, {id, score, id, score}});
        break;
      default:
        statements.push_back(
            {score >= 100.0f ? &wide : score >= 10.0f ? &middle : &narrow, {id, score}});
        break;
    }
  }
  struct Case {
    std::string name;
    int unit;
    std::string old_bytes;
    std::int64_t space;
  };
  const Case cases[] = {
      {"new file", kResultUnit, "", -1},
      {"old file", kResultUnit, std::string(200000, 'o'), -1},
      {"full disk", kResultUnit, "", static_cast<std::int64_t>(2 * kBlock + 100)},
      {"console", kConsoleOutput, "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = [&](bool together) {
      MemorySystem twin;
      if (!c.old_bytes.empty()) twin.files["r.csv"] = c.old_bytes;
      ConnectConsole(twin);
      if (c.unit == kResultUnit) OpenStream(kResultUnit, "r.csv", OpenStatus::kUnknown);
      twin.space = c.space;
      StreamSink sink(c.unit);
      Statement where;
      where.line = 1234;
      std::string seen;
      try {
        if (together) {
          FixedStatements run_of(sink, where);
          for (const Written& w : statements) run_of.Write(*w.layout, w.values);
        } else {
          for (const Written& w : statements) WriteLayout(sink, *w.layout, w.values, nullptr, where);
        }
        seen += "no failure";
      } catch (const RuntimeFailure& failure) {
        seen += failure.message() + " at " + std::to_string(failure.statement().line);
      }
      CloseAllStreams();
      seen += "\n" + std::to_string(twin.output.size()) + " bytes shown\n" + twin.output;
      for (const auto& [name, bytes] : twin.files) seen += name + ": " + bytes + "\n";
      for (const std::string& entry : twin.log) seen += entry + "\n";
      return seen;
    };
    const std::string apart = run(false);
    const std::string together = run(true);
    EXPECT_EQ(together.size(), apart.size());
    EXPECT_TRUE(together == apart) << "first difference at byte "
                                   << std::mismatch(together.begin(), together.end(),
                                                    apart.begin(), apart.end())
                                              .first -
                                          together.begin();
  }
  // Into a sink that is no stream: the statements one by one.
  Records apart, together;
  for (const Written& w : statements) WriteLayout(apart, *w.layout, w.values);
  {
    FixedStatements run_of(together, Statement());
    for (const Written& w : statements) run_of.Write(*w.layout, w.values);
  }
  EXPECT_TRUE(together.marked() == apart.marked());
}

// The fixed record of each of the program's fixed layouts and of others
// like them, written alone, is the record of its statement, and nothing is
// written behind the room of its longest.
TEST(WriteFixedRecord, AsItsStatement) {
  std::vector<const Layout*> layouts;
  for (const Layout& layout : ProgramLayouts()) {
    if (layout.fixed_fields != Layout::kNotFixed) layouts.push_back(&layout);
  }
  const CompiledLayout others[] = {CompiledLayout("(i5,1h,,f7.3)"), CompiledLayout("(i3,f12.11)"),
                                   CompiledLayout("(i2,3x,f4.0,'x')"), CompiledLayout("(f5.1,i5)")};
  for (const CompiledLayout& layout : others) layouts.push_back(&layout);
  const LayoutValue values[][2] = {
      {IdentityNumber{14806}, 23.25f},  {IdentityNumber{2024001}, 204.0f},
      {std::int32_t{-7}, -0.0f},        {std::int32_t{123456}, 1e30f},
      {IdentityNumber{-999999}, 6.3f},  {99.9f, std::int32_t{5}},
      {std::string_view("x"), 0.0005f}, {IdentityNumber{0}, std::string_view("y")},
  };
  for (const Layout* layout : layouts) {
    if (layout->fixed_fields > 2) continue;
    for (const auto& pair : values) {
      const std::span<const LayoutValue> given(pair, layout->fixed_fields);
      Records statement;
      WriteLayout(statement, *layout, given);
      std::string out(layout->fixed_longest + 8, '#');
      const std::size_t length = WriteFixedRecord(*layout, given, out.data());
      EXPECT_EQ(out.substr(0, length) + (layout->fixed_holds ? "" : "\r\n"), statement.bytes())
          << layout->text;
      EXPECT_EQ(out.substr(layout->fixed_longest), "########") << layout->text;
    }
  }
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
