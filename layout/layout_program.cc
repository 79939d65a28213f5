#include "layout/layout_program.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "layout/numeric_field.h"
#include "texts/texts_sjis.h"

namespace kestravoln {
namespace {

// Where compiling writes a program's tables; null rooms are only counted.
struct ProgramRooms {
  LayoutStep* steps = nullptr;
  char* step_text = nullptr;
  FixedField* fields = nullptr;
  char* record = nullptr;
};

// What compiling tells of a program beyond the sizes of its tables.
struct ProgramShape {
  LayoutProgramSizes sizes;
  std::size_t first_steps = 0;
  std::size_t fixed_fields = Layout::kNotFixed;
  std::size_t fixed_longest = 0;
  bool fixed_holds = false;
};

// Compiles a layout's items into its program: the steps of a pass from
// the first item and, when the layout has a restart group, of a pass from
// it; blanks pending until a text or field of the same record, dropped at
// a record break and at the end of a pass. The first pass gives the fixed
// record as it goes, in case it has no record break and no text field.
class ProgramBuilder {
 public:
  constexpr ProgramBuilder(std::string_view text, const LayoutItems& items,
                           const ProgramRooms& rooms)
      : text_(text), items_(items), rooms_(rooms) {}

  constexpr ProgramShape Build() {
    Pass(0, true);
    shape_.first_steps = steps_;
    if (items_.restart != 0) Pass(items_.restart, false);
    shape_.sizes.steps = steps_;
    shape_.sizes.step_text = step_text_;
    if (fixed_) {
      shape_.sizes.fields = fields_;
      shape_.sizes.record = record_;
      shape_.fixed_fields = fields_;
      shape_.fixed_longest = record_ + widening_;
      shape_.fixed_holds = holds_;
    }
    return shape_;
  }

 private:
  // The most items a pass may visit and the most text bytes in all.
  static constexpr std::size_t kMaxVisits = 1 << 16;
  static constexpr std::size_t kMaxText = 1 << 16;

  [[noreturn]] void TooLong() const { LayoutMalformed("too long to compile", text_); }

  constexpr void Pass(std::size_t start, bool first) {
    first_ = first;
    pass_begin_ = steps_;
    pending_ = 0;
    visits_ = 0;
    text_step_ = kNone;
    Items(start, items_.count);
  }

  constexpr void Items(std::size_t at, std::size_t end) {
    while (at < end) {
      if (++visits_ > kMaxVisits) TooLong();
      const LayoutItem& item = items_.items[at++];
      switch (item.kind) {
        case LayoutItem::kText:
          Text(items_.TextOf(item));
          break;
        case LayoutItem::kBlanks:
          pending_ += item.count;
          if (pending_ > kMaxText) TooLong();
          break;
        case LayoutItem::kBreak:
          pending_ = 0;
          if (first_) fixed_ = false;
          Step(LayoutStep{LayoutStep::kBreak});
          break;
        case LayoutItem::kHold:
          if (first_) holds_ = true;
          Step(LayoutStep{LayoutStep::kHold});
          break;
        case LayoutItem::kGroup:
          for (std::uint32_t n = 0; n < item.count; ++n) Items(at, at + item.length);
          at += item.length;
          break;
        case LayoutItem::kInteger:
          Field(LayoutStep::kInteger, item);
          break;
        case LayoutItem::kFixed:
          Field(LayoutStep::kFixed, item);
          break;
        case LayoutItem::kTextField:
          Field(LayoutStep::kTextField, item);
          break;
      }
      if (steps_ - pass_begin_ > Layout::kMaxSteps) TooLong();
    }
  }

  constexpr void Step(const LayoutStep& step) {
    if (rooms_.steps != nullptr) rooms_.steps[steps_] = step;
    ++steps_;
    text_step_ = kNone;
  }

  // Appends `bytes`, or `n` blanks, to the step text and, in the first
  // pass, to the record.
  constexpr void Put(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) PutByte(i, bytes[i]);
    Advance(bytes.size());
  }
  constexpr void PutBlanks(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) PutByte(i, ' ');
    Advance(n);
  }
  constexpr void PutByte(std::size_t i, char c) {
    if (rooms_.step_text != nullptr) rooms_.step_text[step_text_ + i] = c;
    if (first_ && rooms_.record != nullptr) rooms_.record[record_ + i] = c;
  }
  constexpr void Advance(std::size_t n) {
    step_text_ += n;
    if (first_) record_ += n;
  }

  // The pending blanks and `text`, joined to a text step directly before.
  constexpr void Text(std::string_view text) {
    if (step_text_ + pending_ + text.size() > kMaxText) TooLong();
    if (text_step_ == kNone) {
      LayoutStep step{LayoutStep::kText};
      step.offset = static_cast<std::uint32_t>(step_text_);
      Step(step);
      text_step_ = steps_ - 1;
    }
    const std::size_t length = pending_ + text.size();
    if (rooms_.steps != nullptr) {
      rooms_.steps[text_step_].length += static_cast<std::uint32_t>(length);
    }
    PutBlanks(pending_);
    Put(text);
    pending_ = 0;
  }

  constexpr void Field(LayoutStep::Kind kind, const LayoutItem& item) {
    LayoutStep step{kind};
    step.width = static_cast<std::uint16_t>(item.count);
    step.digits = item.digits;
    step.blanks = static_cast<std::uint32_t>(pending_);
    Step(step);
    if (first_) {
      if (kind == LayoutStep::kTextField) {
        fixed_ = false;
      } else {
        // The field's blanks and its width of blanks in the record, which
        // its value overwrites.
        if (rooms_.record != nullptr) {
          for (std::size_t i = 0; i < pending_ + step.width; ++i) rooms_.record[record_ + i] = ' ';
        }
        record_ += pending_;
        if (rooms_.fields != nullptr) {
          rooms_.fields[fields_] =
              FixedField{kind, step.digits, step.width, static_cast<std::uint32_t>(record_),
                         kind == LayoutStep::kFixed ? FixedWriterFor(step.digits) : nullptr};
        }
        record_ += step.width;
        ++fields_;
        if (kind == LayoutStep::kInteger && step.width < kLongestInteger) {
          widening_ += static_cast<std::size_t>(kLongestInteger - step.width);
        }
      }
    }
    pending_ = 0;
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::string_view text_;
  const LayoutItems& items_;
  ProgramRooms rooms_;
  ProgramShape shape_;
  bool first_ = true;
  std::size_t pass_begin_ = 0;
  std::size_t pending_ = 0;
  std::size_t visits_ = 0;
  std::size_t steps_ = 0;
  std::size_t text_step_ = kNone;  // the text step that a text joins
  std::size_t step_text_ = 0;
  bool fixed_ = true;
  bool holds_ = false;
  std::size_t fields_ = 0;
  std::size_t record_ = 0;
  std::size_t widening_ = 0;
};

constexpr ProgramShape Compile(std::string_view text, const LayoutItems& items,
                               const ProgramRooms& rooms) {
  return ProgramBuilder(text, items, rooms).Build();
}

// Where a program's tables are, once compiled.
struct ProgramTablesAt {
  const LayoutStep* steps = nullptr;
  const char* step_text = nullptr;
  const FixedField* fields = nullptr;
  const char* record = nullptr;
};

// The layout of a program compiled into `rooms` with `shape`.
constexpr Layout LayoutOf(std::string_view text, const ProgramShape& shape,
                          const ProgramTablesAt& rooms, std::uint64_t identity) {
  Layout layout;
  layout.text = text;
  const std::span<const LayoutStep> steps(rooms.steps, shape.sizes.steps);
  layout.first_steps = steps.first(shape.first_steps);
  layout.restart_steps =
      shape.first_steps == steps.size() ? layout.first_steps : steps.subspan(shape.first_steps);
  layout.step_text = rooms.step_text;
  layout.fixed_fields = shape.fixed_fields;
  if (shape.fixed_fields != Layout::kNotFixed) {
    layout.fixed_record = std::string_view(rooms.record, shape.sizes.record);
    layout.fixed_longest = shape.fixed_longest;
    layout.fields = std::span<const FixedField>(rooms.fields, shape.sizes.fields);
    layout.fixed_holds = shape.fixed_holds;
  }
  layout.identity = identity;
  return layout;
}

// The program's own layouts, compiled when it is built: every text that
// begins with "(" is a layout string. Their tables lie one after another
// in the arrays of ProgramTables.
constexpr bool IsLayoutText(std::string_view text) { return text.starts_with('('); }

constexpr std::size_t kProgramLayoutCount = [] {
  std::size_t count = 0;
  for (const texts::NamedText& named : texts::kAll) count += IsLayoutText(named.text) ? 1 : 0;
  return count;
}();

constexpr std::size_t kLongestLayoutText = [] {
  std::size_t longest = 1;
  for (const texts::NamedText& named : texts::kAll) {
    if (IsLayoutText(named.text)) longest = std::max(longest, named.text.size());
  }
  return longest;
}();

// The program of `text`, compiled into `rooms` (counted only where they
// are null).
constexpr ProgramShape CompileProgramText(std::string_view text, const ProgramRooms& rooms) {
  std::array<LayoutItem, kLongestLayoutText> items{};
  std::array<char, kLongestLayoutText> bytes{};
  return Compile(text, ParseLayoutItems(text, items.data(), bytes.data()), rooms);
}

constexpr LayoutProgramSizes kProgramSizes = [] {
  LayoutProgramSizes total;
  for (const texts::NamedText& named : texts::kAll) {
    if (!IsLayoutText(named.text)) continue;
    const LayoutProgramSizes sizes = CompileProgramText(named.text, {}).sizes;
    total.steps += sizes.steps;
    total.step_text += sizes.step_text;
    total.fields += sizes.fields;
    total.record += sizes.record;
  }
  return total;
}();

struct ProgramTables {
  std::array<LayoutStep, kProgramSizes.steps> steps{};
  std::array<char, kProgramSizes.step_text> step_text{};
  std::array<FixedField, kProgramSizes.fields> fields{};
  std::array<char, kProgramSizes.record> records{};
  // Each layout's text, shape and where its tables begin.
  std::array<std::string_view, kProgramLayoutCount> texts{};
  std::array<ProgramShape, kProgramLayoutCount> shapes{};
  std::array<LayoutProgramSizes, kProgramLayoutCount> starts{};
};

constexpr ProgramTables kProgramTables = [] {
  ProgramTables tables;
  LayoutProgramSizes at;
  std::size_t n = 0;
  for (const texts::NamedText& named : texts::kAll) {
    if (!IsLayoutText(named.text)) continue;
    const ProgramRooms rooms{tables.steps.data() + at.steps, tables.step_text.data() + at.step_text,
                             tables.fields.data() + at.fields, tables.records.data() + at.record};
    const ProgramShape shape = CompileProgramText(named.text, {});
    // Room for the record only where there is one.
    const ProgramRooms used = shape.fixed_fields == Layout::kNotFixed
                                  ? ProgramRooms{rooms.steps, rooms.step_text, nullptr, nullptr}
                                  : rooms;
    tables.texts[n] = named.text;
    tables.shapes[n] = CompileProgramText(named.text, used);
    tables.starts[n] = at;
    at.steps += shape.sizes.steps;
    at.step_text += shape.sizes.step_text;
    at.fields += shape.sizes.fields;
    at.record += shape.sizes.record;
    ++n;
  }
  return tables;
}();

// The program's own layouts, their identities 1 upwards.
constexpr std::array<Layout, kProgramLayoutCount> kProgramLayouts = [] {
  std::array<Layout, kProgramLayoutCount> layouts;
  for (std::size_t n = 0; n < kProgramLayoutCount; ++n) {
    const LayoutProgramSizes& at = kProgramTables.starts[n];
    const ProgramTablesAt rooms{kProgramTables.steps.data() + at.steps,
                                kProgramTables.step_text.data() + at.step_text,
                                kProgramTables.fields.data() + at.fields,
                                kProgramTables.records.data() + at.record};
    layouts[n] = LayoutOf(kProgramTables.texts[n], kProgramTables.shapes[n], rooms, n + 1);
  }
  return layouts;
}();

// Layouts compiled at run time take identities above those of the
// program's own, one after another; one run of the program is one thread.
std::uint64_t layouts_compiled = std::uint64_t{1} << 32;

}  // namespace

Layout::Layout(std::string_view text) : Layout(KeptLayout(text)) {}

CompiledLayout::CompiledLayout(std::string_view text) : text_(text) {
  const ParsedLayout parsed(text_);
  const ProgramShape shape = Compile(text_, parsed.items(), {});
  steps_.resize(shape.sizes.steps);
  step_text_.resize(shape.sizes.step_text);
  fields_.resize(shape.sizes.fields);
  record_.resize(shape.sizes.record);
  const bool fixed = shape.fixed_fields != kNotFixed;
  Compile(text_, parsed.items(),
          {steps_.data(), step_text_.data(), fixed ? fields_.data() : nullptr,
           fixed ? record_.data() : nullptr});
  static_cast<Layout&>(*this) =
      LayoutOf(text_, shape, {steps_.data(), step_text_.data(), fields_.data(), record_.data()},
               ++layouts_compiled);
}

const Layout& KeptLayout(std::string_view text) {
  for (const Layout& layout : kProgramLayouts) {
    if (layout.text.size() == text.size() && layout.text == text) return layout;
  }
  throw std::invalid_argument("not a layout string of the program: " + std::string(text));
}

std::span<const Layout> ProgramLayouts() { return kProgramLayouts; }

std::string Describe(const Layout& layout) {
  return DescribeItems(ParsedLayout(layout.text).items());
}

}  // namespace kestravoln
