#include "layout/layout_items.h"
#include "layout/layout_program.h"

#include <stdexcept>
#include <string>

#include "gtest/gtest.h"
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
      {"(4i3,2(a,3(/)),'z')", "4(I3) 2(A 3(/)) 'z'"},
      {"()", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DescribeItems(ParsedLayout(c.text).items()), c.items) << c.text;
    EXPECT_EQ(Describe(CompiledLayout(c.text)), c.items) << c.text;
  }
}

// The item where leftover values start again: the last group opened by a
// parenthesis directly inside the outer ones, as a flat index; a field
// repeated by a count alone is none.
TEST(Layout, TheRestartItem) {
  const struct {
    const char* text;
    std::size_t restart;
  } cases[] = {
      {"(i5)", 0},         {"('x',2(i2))", 1},      {"('x',2(i2),i3)", 1},
      {"(i1,2(i2),(i3))", 3}, {"('x',4i2)", 0},     {"(2(3(i1)),'y')", 0},
      {"('a',2(3(i1)))", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParsedLayout(c.text).items().restart, c.restart) << c.text;
  }
}

TEST(Layout, RefusesMalformedLayouts) {
  for (const char* text : {"i5", "(i5", "('open)", "(q5)", "(f5)", "(3h,)", "(i5))", "",
                           "(f5.6)", "(i0)", "(i256)", "(1000001x)"}) {
    EXPECT_THROW(CompiledLayout{text}, std::invalid_argument) << text;
  }
}

// Every text of the program that begins with a parenthesis is a layout
// string, compiled when the program is built: the program's layouts are
// those texts, each the same program as a layout compiled from its text at
// run time, its own identity apart.
TEST(Layout, EveryLayoutTextOfTheProgramIsCompiledWithIt) {
  std::size_t layouts = 0;
  for (const texts::NamedText& named : texts::kAll) {
    if (!named.text.starts_with('(')) continue;
    SCOPED_TRACE(named.name);
    ASSERT_LT(layouts, ProgramLayouts().size());
    const Layout& own = ProgramLayouts()[layouts++];
    EXPECT_EQ(own.text, named.text);
    EXPECT_EQ(&KeptLayout(named.text), &own);
    EXPECT_EQ(Layout(named.text).identity, own.identity);
    const CompiledLayout now(named.text);
    const auto steps = [](const Layout& layout, std::span<const LayoutStep> pass) {
      std::string out;
      for (const LayoutStep& step : pass) {
        out += std::to_string(step.kind) + " " + std::to_string(step.width) + "." +
               std::to_string(step.digits) + " " + std::to_string(step.blanks) + " [";
        if (step.kind == LayoutStep::kText) out += layout.StepText(step);
        out += "]\n";
      }
      return out;
    };
    EXPECT_EQ(steps(own, own.first_steps), steps(now, now.first_steps));
    EXPECT_EQ(steps(own, own.restart_steps), steps(now, now.restart_steps));
    EXPECT_EQ(own.fixed_fields, now.fixed_fields);
    EXPECT_EQ(own.fixed_record, now.fixed_record);
    EXPECT_EQ(own.fixed_longest, now.fixed_longest);
    EXPECT_EQ(own.fixed_holds, now.fixed_holds);
    ASSERT_EQ(own.fields.size(), now.fields.size());
    for (std::size_t i = 0; i < own.fields.size(); ++i) {
      EXPECT_EQ(own.fields[i].kind, now.fields[i].kind);
      EXPECT_EQ(own.fields[i].width, now.fields[i].width);
      EXPECT_EQ(own.fields[i].digits, now.fields[i].digits);
      EXPECT_EQ(own.fields[i].offset, now.fields[i].offset);
      EXPECT_EQ(own.fields[i].fixed, now.fields[i].fixed);
      EXPECT_EQ(own.fields[i].fixed, own.fields[i].kind == LayoutStep::kFixed
                                         ? FixedWriterFor(own.fields[i].digits)
                                         : nullptr);
    }
    EXPECT_NE(own.identity, now.identity);
    EXPECT_NE(own.identity, 0u);
  }
  EXPECT_EQ(layouts, ProgramLayouts().size());
  EXPECT_GT(layouts, 20u);
  // Identities of their own.
  for (std::size_t i = 0; i < layouts; ++i) EXPECT_EQ(ProgramLayouts()[i].identity, i + 1);
}

TEST(Layout, OnlyTheProgramsOwnTextsAreKept) {
  EXPECT_THROW(KeptLayout("(i5)"), std::invalid_argument);
  EXPECT_THROW(Layout("(i3,'x')"), std::invalid_argument);
  // The same text in other bytes finds it.
  const std::string copy(texts::kDuplicatePair);
  EXPECT_EQ(&KeptLayout(copy), &KeptLayout(texts::kDuplicatePair));
}

}  // namespace
}  // namespace kestravoln
