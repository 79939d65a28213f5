/*
 * Compares the items parsed from sample layouts with their expected description, expects an
 * exception for malformed ones, and parses the program's own layout texts.
 */
#include "layout/layout.h"

#include <stdexcept>

#include "gtest/gtest.h"
#include "texts/texts_sjis.h"

namespace kestravoln {
namespace {

TEST(Layout, ParsesItemsAndSeparators) {
  const struct {
    // An h item takes its count of characters verbatim: after "1h" in "(i5,1h,,f7.3)" the first
    // comma is text and the second a separator, which may be left out.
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
  // "(3h,)" fails because the count claims three characters and only two remain.
  for (const char* text : {"i5", "(i5", "('open)", "(q5)", "(f5)", "(3h,)", "(i5))"}) {
    EXPECT_THROW(Layout{text}, std::invalid_argument) << text;
  }
}

TEST(Layout, EveryLayoutTextOfTheProgramParses) {
  int layouts = 0;
  for (const texts::NamedText& named : texts::kAll) {
    if (!named.text.starts_with('(')) continue;
    ++layouts;
    EXPECT_NO_THROW(Layout{named.text}) << named.name;
  }
  // Without this check the test would pass even if the filter skipped every text.
  EXPECT_GT(layouts, 0);
}

}  // namespace
}  // namespace kestravoln
