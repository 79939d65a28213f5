// Layout strings, parsed. A layout string such as
// "(/10x,'→ 全部で',i5,' 人分の名簿を読み込みました')" describes the records
// (lines) of one output statement; it is parsed once into items, which
// layout/statement.h walks with the statement's values.
//
// The items, as written (blanks outside quotes are ignored, letters in
// either case, a comma between two items may be left out):
//   'text' or "text"   quoted text; a doubled quote stands for one
//   nHtext             counted literal: the n bytes after the H, raw
//   nX                 n blanks, written only before a text or value
//   /                  record break
//   $                  line hold: the last record is left without its end
//   Iw  Fw.d  A        integer, fixed-point and text fields
//   n( ... )           the items in parentheses, n times over
// For example "(i5,1h,,f7.3)" is a 5-wide integer, a comma and a 7-wide
// fixed-point field with 3 decimals.
#ifndef KESTRAVOLN_LAYOUT_LAYOUT_H_
#define KESTRAVOLN_LAYOUT_LAYOUT_H_

#include <string>
#include <string_view>
#include <vector>

namespace kestravoln {

struct LayoutItem {
  enum Kind {
    kText,       // a quoted text or a counted literal: `text`
    kBlanks,     // a blank run of `count` blanks
    kBreak,      // a record break
    kHold,       // the line-hold mark
    kInteger,    // an integer field of width `count`
    kFixed,      // a fixed-point field of width `count`, `digits` decimals
    kTextField,  // a text field
    kGroup,      // `items`, `count` times over
  };
  LayoutItem(Kind k, std::string t = {}, int c = 0)
      : kind(k), text(std::move(t)), count(c) {}
  Kind kind;
  std::string text;
  int count = 0;
  int digits = 0;
  std::vector<LayoutItem> items;
};

class Layout {
 public:
  // Parses `text`, a layout string of the program. The program's layout
  // strings are constants that a test parses one and all; a malformed one
  // is a fault of the program and throws std::invalid_argument.
  explicit Layout(std::string_view text);

  const std::vector<LayoutItem>& items() const { return items_; }
  // Where the walk starts again when values are left at the end: the last
  // repeated group standing directly inside the outer parentheses, or 0.
  std::size_t restart() const { return restart_; }

  // The items in a readable form, for tests: 'text' X3 / $ I5 F7.3 A 2(...).
  std::string Describe() const;

 private:
  std::vector<LayoutItem> items_;
  std::size_t restart_ = 0;
};

}  // namespace kestravoln

#endif  // KESTRAVOLN_LAYOUT_LAYOUT_H_
