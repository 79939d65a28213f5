// A layout compiled into the program that its statements carry out (the
// writer, layout/statement.h): the steps of a pass over its items, and,
// where its first pass is one record of fixed length, that record as a
// template with its fields. Plain data: views of tables that the program's
// own layouts have in its image, compiled when the program is built, and
// that a layout compiled at run time (CompiledLayout) holds itself.
#ifndef KESTRAVOLN_LAYOUT_LAYOUT_PROGRAM_H_
#define KESTRAVOLN_LAYOUT_LAYOUT_PROGRAM_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "layout/layout_items.h"
#include "layout/numeric_field.h"

namespace kestravoln {

// One step of a layout's program. A pass over the items from one start,
// groups repeated, becomes a list of steps: a blank run goes into the text
// or field that follows it in its record (and is dropped before a record
// break or the end of the pass, where the items never write it), and
// texts that follow each other, with the blanks between them, become one.
struct LayoutStep {
  enum Kind : std::uint8_t {
    kText,       // the bytes Layout::StepText gives
    kInteger,    // an integer field of `width`, after `blanks` blanks
    kFixed,      // a fixed-point field of `width`, `digits` decimals, after `blanks`
    kTextField,  // a text field, after `blanks` blanks
    kBreak,      // a record break
    kHold,       // the line-hold mark
  };
  Kind kind = kText;
  std::uint8_t digits = 0;
  std::uint16_t width = 0;
  std::uint32_t blanks = 0;
  // Where a text's bytes stand in the layout's step text.
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

// One field of a fixed record: an integer or fixed-point field, its width
// and decimals, and where it stands in the record; a fixed-point field's
// writer for its decimals (FixedWriterFor), null where FormatFixed takes
// them.
struct FixedField {
  LayoutStep::Kind kind = LayoutStep::kInteger;
  std::uint8_t digits = 0;
  std::uint16_t width = 0;
  std::uint32_t offset = 0;
  FixedFieldWriter fixed = nullptr;
};

struct Layout {
  static constexpr std::size_t kNotFixed = static_cast<std::size_t>(-1);
  // The most steps a pass may have; a layout whose groups repeat into
  // more (none of the program's comes near) is malformed.
  static constexpr std::size_t kMaxSteps = 4096;

  constexpr Layout() = default;
  // The program's own layout of `text`, a layout string of the program's
  // texts, as the program was built with it; any other text throws
  // std::invalid_argument (CompiledLayout compiles one now).
  explicit Layout(std::string_view text);

  // The layout string.
  std::string_view text;
  // The steps of a pass from the first item, and of a pass from the
  // restart item (layout/layout_items.h) when values are left at the end.
  std::span<const LayoutStep> first_steps;
  std::span<const LayoutStep> restart_steps;
  const char* step_text = nullptr;
  std::string_view StepText(const LayoutStep& step) const {
    return {step_text + step.offset, step.length};
  }

  // The fixed record: where the first pass is one record of fixed length
  // (no record break, no text field), the number of its fields (numeric
  // ones), else kNotFixed. Given as many values as it has fields, the
  // statement is that one record, of fixed_record.size() bytes, unless an
  // identity number does not fit its integer field (layout_value.h): that
  // field, and the record, are then longer, by at most what fixed_longest
  // allows, every integer field kLongestInteger bytes wide.
  std::size_t fixed_fields = kNotFixed;
  // The record as it stands before its fields are written: its texts and
  // blanks in place, blanks where the fields go; its fields, in order; and
  // whether the pass holds the line. Writing a statement with a value for
  // each field is copying the record and writing each field into it.
  std::string_view fixed_record;
  std::size_t fixed_longest = 0;
  std::span<const FixedField> fields;
  bool fixed_holds = false;

  // A number of the layout's own, by which a writer tells it from every
  // other, also from one compiled later where an earlier one stood; its
  // copies share it. Never 0.
  std::uint64_t identity = 0;
};

// The sizes of a program's tables, and where they are.
struct LayoutProgramSizes {
  std::size_t steps = 0;
  std::size_t step_text = 0;
  std::size_t fields = 0;
  std::size_t record = 0;
};

// A layout compiled now, for a text that is not one of the program's own
// (tests, fuzzers): it holds its program's tables. Malformed text throws
// std::invalid_argument.
class CompiledLayout : public Layout {
 public:
  explicit CompiledLayout(std::string_view text);
  CompiledLayout(const CompiledLayout&) = delete;
  CompiledLayout& operator=(const CompiledLayout&) = delete;

 private:
  std::string text_;
  std::vector<LayoutStep> steps_;
  std::vector<char> step_text_;
  std::vector<FixedField> fields_;
  std::vector<char> record_;
};

// The program's own layout of `text`, compiled when the program was
// built, for the whole process; any other text throws
// std::invalid_argument.
const Layout& KeptLayout(std::string_view text);

// The program's own layouts, one for each layout string of its texts.
std::span<const Layout> ProgramLayouts();

// The items of `layout`, parsed again, in a readable form (DescribeItems).
std::string Describe(const Layout& layout);

}  // namespace kestravoln

#endif  // KESTRAVOLN_LAYOUT_LAYOUT_PROGRAM_H_
