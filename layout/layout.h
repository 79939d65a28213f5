// Layout strings, parsed. A layout string such as
// "(/10x,'→ 全部で',i5,' 人分の名簿を読み込みました')" describes the records
// (lines) of one output statement; it is parsed once into items, which
// layout/statement.h walks with the statement's values.
//
// Once parsed, a layout is also laid out as its writer: the steps a walk
// over its items takes, in order (see LayoutStep), so that writing a record
// does only what its items say. The walk over the items stays as the
// reference that the tests compare every layout's writer with.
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

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "layout/numeric_field.h"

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

// One step of a layout's writer. A pass over the items from one start,
// groups repeated, becomes a list of steps: a blank run goes into the text
// or field that follows it in its record (and is dropped before a record
// break or the end of the pass, where the walk never writes it), and texts
// that follow each other, with the blanks between them, become one.
struct LayoutStep {
  enum Kind : std::uint8_t {
    kText,       // the bytes step_text() gives
    kInteger,    // an integer field of `width`, after `blanks` blanks
    kFixed,      // a fixed-point field of `width`, `digits` decimals, after `blanks`
    kTextField,  // a text field, after `blanks` blanks
    kBreak,      // a record break
    kHold,       // the line-hold mark
  };
  Kind kind;
  std::uint8_t digits = 0;
  std::uint16_t width = 0;
  std::uint32_t blanks = 0;
  // Where a text's bytes stand in the layout's step text.
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

// One field of a plain record (see Layout::plain_record): an integer or
// fixed-point field, its width and decimals, and where it stands.
struct PlainField {
  LayoutStep::Kind kind;
  std::uint8_t digits = 0;
  std::uint16_t width = 0;
  std::uint32_t offset = 0;
  // A fixed-point field's writer for its decimals (FixedWriterFor), null
  // where FormatFixed takes them.
  FixedFieldWriter fixed = nullptr;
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

  // The writer: whether the layout has one (a layout whose groups repeat
  // into more than kMaxSteps steps, which no layout of the program comes
  // near, is only walked), the steps of a pass from the first item and of
  // a pass from the restart item, and the bytes of a text step.
  static constexpr std::size_t kMaxSteps = 4096;
  bool has_steps() const { return has_steps_; }
  std::span<const LayoutStep> first_steps() const {
    return {steps_.data(), first_steps_};
  }
  std::span<const LayoutStep> restart_steps() const {
    return {steps_.data() + restart_steps_begin_, steps_.size() - restart_steps_begin_};
  }
  std::string_view step_text(const LayoutStep& step) const {
    return std::string_view(step_text_).substr(step.offset, step.length);
  }
  // A pass from the first item that is one record of fixed length: no
  // record break and no text field among the first steps. Given as many
  // values as it has fields (numeric ones), the statement is that one
  // record, of plain_record_length() bytes, unless an identity number
  // does not fit its integer field (layout/statement.h): that field, and
  // the record, are then longer, by at most what plain_record_longest()
  // allows, every integer field kLongestInteger bytes wide. kNotPlain for
  // any other layout.
  static constexpr std::size_t kNotPlain = static_cast<std::size_t>(-1);
  std::size_t plain_record_fields() const { return plain_record_fields_; }
  std::size_t plain_record_length() const { return plain_record_length_; }
  std::size_t plain_record_longest() const { return plain_record_longest_; }
  // Such a record as it stands before its fields are written: its texts
  // and blanks in place, blanks where the fields go; then its fields, in
  // order, and whether the pass holds the line. Writing a statement with a
  // value for each field is copying the record and writing each field into
  // it.
  std::string_view plain_record() const {
    return std::string_view(plain_record_).substr(0, plain_record_length_);
  }
  // The same record with blanks behind it, as it stands in a name field
  // (kNameFieldLength bytes, or the record's length if longer).
  std::string_view plain_record_in_a_name_field() const { return plain_record_; }
  std::span<const PlainField> plain_fields() const { return plain_fields_; }
  bool plain_record_holds() const { return plain_record_holds_; }

  // A number of the layout's own, shared by its copies, by which a writer
  // tells it from every other layout, also from one made later where an
  // earlier one stood. Never 0.
  std::uint64_t identity() const { return identity_; }

 private:
  std::vector<LayoutItem> items_;
  std::size_t restart_ = 0;
  bool has_steps_ = false;
  std::vector<LayoutStep> steps_;
  std::size_t first_steps_ = 0;
  std::size_t restart_steps_begin_ = 0;
  std::string step_text_;
  std::uint64_t identity_;
  std::size_t plain_record_fields_ = kNotPlain;
  std::size_t plain_record_length_ = 0;
  std::size_t plain_record_longest_ = 0;
  std::string plain_record_;  // with blanks behind it to a name field's length
  std::vector<PlainField> plain_fields_;
  bool plain_record_holds_ = false;
};

// A layout of the program's own, for the whole process: the writers keep
// theirs in static storage, parsed on first use. Never taken apart, so that
// the end of the process does not free them one by one.
inline const Layout& KeptLayout(std::string_view text) { return *new Layout(text); }

}  // namespace kestravoln

#endif  // KESTRAVOLN_LAYOUT_LAYOUT_H_
