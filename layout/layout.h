// Layout strings and output statements. A layout string such as
// "(/10x,'→ 全部で',i5,' 人分の名簿を読み込みました')" is parsed once into items;
// an output statement walks the items with its values and turns them into
// records (lines) on a stream, or into the fixed-length record of an
// in-memory target.
#ifndef KESTRAVOLN_LAYOUT_LAYOUT_H_
#define KESTRAVOLN_LAYOUT_LAYOUT_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "streams/name_field.h"
#include "streams/runtime_failure.h"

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
  // Parses `text`, a constant layout string; a malformed one throws
  // std::invalid_argument.
  explicit Layout(std::string_view text);

  const std::vector<LayoutItem>& items() const { return items_; }
  // Where the walk starts again when values are left at the end: the last
  // repeated group standing directly inside the outer parentheses, or 0.
  std::size_t restart() const { return restart_; }

  // The items in a readable form, for tests: T'..' X3 / $ I5 F7.3 A 2(...).
  std::string Describe() const;

 private:
  std::vector<LayoutItem> items_;
  std::size_t restart_ = 0;
};

// One value of an output statement.
class LayoutValue {
 public:
  enum Kind { kInteger, kReal, kText };
  LayoutValue(std::int32_t value) : kind_(kInteger), integer_(value) {}
  LayoutValue(float value) : kind_(kReal), real_(value) {}
  LayoutValue(std::string_view value) : kind_(kText), text_(value) {}

  Kind kind() const { return kind_; }
  std::int32_t integer() const { return integer_; }
  float real() const { return real_; }
  std::string_view text() const { return text_; }

 private:
  Kind kind_;
  std::int32_t integer_ = 0;
  float real_ = 0;
  std::string_view text_;
};

using LayoutValues = std::initializer_list<LayoutValue>;

// The first `length` bytes (1 to 80) of a name field as one record.
struct InMemoryTarget {
  NameField* field;
  int length;
  std::string_view record() const { return {field->bytes.data(), static_cast<std::size_t>(length)}; }
};

// One output statement on stream `unit`.
void WriteLayout(int unit, const Layout& layout, LayoutValues values = {},
                 Statement where = Statement());
// The same output statement on stream `first`, then on stream `second`, with
// the records composed only once: each record is handed to `first`, then to
// `second`. For a layout of one record this is exactly the two statements.
void WriteLayoutToBoth(int first, int second, const Layout& layout,
                       LayoutValues values = {}, Statement where = Statement());
// One output statement into an in-memory target. Output past its length
// fails with "End of record"; bytes of the record left unwritten become
// blanks, bytes of the field behind it keep their content.
void WriteLayout(InMemoryTarget target, const Layout& layout,
                 LayoutValues values = {}, Statement where = Statement());

// A free-form write of texts to stream `unit`: one blank, then each text
// whole, as one record.
void WriteFreeForm(int unit, std::initializer_list<std::string_view> texts,
                   Statement where = Statement());

}  // namespace kestravoln

#endif  // KESTRAVOLN_LAYOUT_LAYOUT_H_
