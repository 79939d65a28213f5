/*
 * Turns a layout string into forms that a writer can follow with less and less work. The parser
 * builds a tree of items and notes where a further pass over them restarts. The step builder
 * unrolls that tree into flat steps, one pass from the start and, where it differs, one from the
 * restart. From the steps of the first pass the constructor makes, if they allow it, a
 * blank-filled record with the places of its number fields. A malformed string throws, while a
 * layout too large to unroll keeps its items without steps.
 */
#include "layout/layout.h"

#include <stdexcept>

#include "base/name_field.h"
#include "layout/numeric_field.h"
#include "base/ascii.h"

namespace kestravoln {
namespace {

// A recursive descent over the string: pos_ only moves forward, and a method that takes an item
// leaves pos_ directly behind it or behind the blanks that follow. Literals are copied into the
// items, which therefore do not need the string afterwards.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // Writes *restart only when the outermost list holds a parenthesised group; otherwise the
  // caller's value stays.
  std::vector<LayoutItem> ParseAll(std::size_t* restart) {
    SkipBlanks();
    Expect('(');
    std::vector<LayoutItem> items = ParseList(restart);
    SkipBlanks();
    if (pos_ != text_.size()) Malformed("text after the closing parenthesis");
    return items;
  }

 private:
  [[noreturn]] void Malformed(const char* what) {
    throw std::invalid_argument("layout string: " + std::string(what) + " in " +
                                std::string(text_));
  }

  void SkipBlanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  bool AtEnd() const { return pos_ >= text_.size(); }
  // Reaching the end here throws, so ParseList can loop without an end check of its own.
  char Peek() {
    SkipBlanks();
    if (AtEnd()) Malformed("missing closing parenthesis");
    return text_[pos_];
  }
  void Expect(char c) {
    if (Peek() != c) Malformed("unexpected character");
    ++pos_;
  }

  // A count, whose digits may have blanks between them.
  int Number() {
    if (!IsDigit(Peek())) Malformed("count expected");
    int n = 0;
    while (!AtEnd() && IsDigit(Peek())) {
      n = n * 10 + (text_[pos_++] - '0');
      // Checked after each digit, so n is at most 10000009 when it is refused and cannot overflow
      // an int.
      if (n > 1000000) Malformed("count too large");
      SkipBlanks();
    }
    return n;
  }

  // Items up to and including the closing parenthesis of this list.
  std::vector<LayoutItem> ParseList(std::size_t* restart) {
    std::vector<LayoutItem> items;
    for (;;) {
      const char c = Peek();
      if (c == ')') {
        ++pos_;
        return items;
      }
      // Commas may be left out or doubled: (I5 F6.1) and (I5,,F6.1) give the same items as
      // (I5,F6.1).
      if (c == ',') {
        ++pos_;
        continue;
      }
      if (c == '/') {
        ++pos_;
        items.push_back(LayoutItem{LayoutItem::kBreak, {}});
        continue;
      }
      if (c == '$') {
        ++pos_;
        items.push_back(LayoutItem{LayoutItem::kHold, {}});
        continue;
      }
      if (c == '\'' || c == '"') {
        items.push_back(Quoted(c));
        continue;
      }
      if (c == '(') {
        // The index the group is about to get. A later group overwrites it, so the last one of the
        // outermost list counts: in (I5,(F6.1)) that is item 1.
        if (restart != nullptr) *restart = items.size();
        items.push_back(Group(1));
        continue;
      }
      if (IsDigit(c)) {
        const int n = Number();
        const int letter = Upper(Peek());
        if (letter == 'H') {
          ++pos_;
          // The n bytes directly behind the letter belong to the literal, blanks and parentheses
          // included: (3Hab) takes "ab)" as its text and then lacks the closing parenthesis.
          if (text_.size() - pos_ < static_cast<std::size_t>(n)) Malformed("literal cut short");
          items.push_back(LayoutItem{LayoutItem::kText, std::string(text_.substr(pos_, n))});
          pos_ += n;
        } else if (letter == 'X') {
          ++pos_;
          items.push_back(LayoutItem{LayoutItem::kBlanks, {}, n});
        } else if (letter == '(') {
          if (restart != nullptr) *restart = items.size();
          items.push_back(Group(n));
        } else {
          // A counted field becomes a group of one item, 3I5 the same as 3(I5), but unlike a
          // parenthesised group it does not move the restart.
          LayoutItem group{LayoutItem::kGroup, {}, n};
          group.items.push_back(Field());
          items.push_back(std::move(group));
        }
        continue;
      }
      items.push_back(Field());
    }
  }

  LayoutItem Group(int repeats) {
    Expect('(');
    LayoutItem group{LayoutItem::kGroup, {}, repeats};
    // Null, because a group nested in this one must not move the restart, which is an index into
    // the outermost list.
    group.items = ParseList(nullptr);
    return group;
  }

  LayoutItem Quoted(char quote) {
    ++pos_;
    std::string text;
    // Up to each quote, the bytes as they stand; a doubled quote is one.
    for (;;) {
      // For 'a''b' the first round appends a and one quote, the second appends b, and the text is
      // a'b. The other kind of quote is an ordinary byte in here.
      const std::size_t close = text_.find(quote, pos_);
      if (close == std::string_view::npos) Malformed("quoted text not closed");
      text.append(text_.substr(pos_, close - pos_));
      pos_ = close + 1;
      if (pos_ == text_.size() || text_[pos_] != quote) {
        return LayoutItem{LayoutItem::kText, std::move(text)};
      }
      text.push_back(quote);
      ++pos_;
    }
  }

  LayoutItem Field() {
    const int letter = Upper(Peek());
    ++pos_;
    switch (letter) {
      case 'I':
        return LayoutItem{LayoutItem::kInteger, {}, Width()};
      case 'F': {
        LayoutItem field{LayoutItem::kFixed, {}, Width()};
        Expect('.');
        field.digits = Number();
        // Equal numbers pass: F3.3 is accepted, F3.4 is not.
        if (field.digits > field.count) Malformed("more decimals than width");
        return field;
      }
      case 'A':
        return LayoutItem{LayoutItem::kTextField, {}};
      default:
        Malformed("unknown item");
    }
  }

  int Width() {
    const int w = Number();
    if (w < 1 || w > kMaxFieldWidth) Malformed("field width out of range");
    return w;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

void DescribeItems(const std::vector<LayoutItem>& items, std::string* out) {
  for (const LayoutItem& item : items) {
    // No blank at the very start or right behind an opening parenthesis, so 2(I5,1X) reads 2(I5
    // X1).
    if (!out->empty() && out->back() != '(') out->push_back(' ');
    switch (item.kind) {
      case LayoutItem::kText:
        out->append(1, '\'').append(item.text).append(1, '\'');
        break;
      case LayoutItem::kBlanks:
        out->append("X").append(std::to_string(item.count));
        break;
      case LayoutItem::kBreak:
        *out += "/";
        break;
      case LayoutItem::kHold:
        *out += "$";
        break;
      case LayoutItem::kInteger:
        out->append("I").append(std::to_string(item.count));
        break;
      case LayoutItem::kFixed:
        out->append("F").append(std::to_string(item.count));
        out->append(".").append(std::to_string(item.digits));
        break;
      case LayoutItem::kTextField:
        *out += "A";
        break;
      case LayoutItem::kGroup:
        out->append(std::to_string(item.count)).append("(");
        DescribeItems(item.items, out);
        *out += ")";
        break;
    }
  }
}

// Lays out passes over a layout's items as steps (LayoutStep), each pass
// as the walk in layout/statement.cc takes it: blanks pending until a text
// or field of the same record, dropped at a record break and at the end.
class StepBuilder {
 public:
  StepBuilder(std::vector<LayoutStep>* steps, std::string* text)
      : steps_(steps), text_(text) {}

  // Appends the steps of a pass over `items` from `start`. False when the
  // pass grows beyond the bounds below (groups repeated into more steps or
  // bytes than a writer should hold); the steps are then of no use.
  bool Pass(const std::vector<LayoutItem>& items, std::size_t start) {
    // Steps of an earlier pass stay in the same vector. This mark makes the step limit count from
    // here and keeps the first text of this pass from being joined to the last text of the pass
    // before.
    pass_begin_ = steps_->size();
    pending_ = 0;
    visits_ = 0;
    return Items(items, start);
  }

 private:
  // The most items a pass may visit and the most text bytes in all.
  static constexpr std::size_t kMaxVisits = 1 << 16;
  static constexpr std::size_t kMaxText = 1 << 16;

  bool Items(const std::vector<LayoutItem>& items, std::size_t start) {
    for (std::size_t i = start; i < items.size(); ++i) {
      // Items in a repeated group count again at each repeat. That bounds the work even where
      // neither steps nor blanks grow, as in 1000(1000(0X)).
      if (++visits_ > kMaxVisits) return false;
      const LayoutItem& item = items[i];
      switch (item.kind) {
        case LayoutItem::kText:
          if (!Text(item.text)) return false;
          break;
        case LayoutItem::kBlanks:
          pending_ += static_cast<std::size_t>(item.count);
          if (pending_ > kMaxText) return false;
          break;
        case LayoutItem::kBreak:
          pending_ = 0;
          steps_->push_back(LayoutStep{LayoutStep::kBreak});
          break;
        case LayoutItem::kHold:
          steps_->push_back(LayoutStep{LayoutStep::kHold});
          break;
        case LayoutItem::kGroup:
          if (TextsOnly(item.items)) {
            if (!RepeatedTexts(item)) return false;
            break;
          }
          for (int n = 0; n < item.count; ++n) {
            if (!Items(item.items, 0)) return false;
          }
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
      if (steps_->size() - pass_begin_ > Layout::kMaxSteps) return false;
    }
    return true;
  }

  static bool TextsOnly(const std::vector<LayoutItem>& items) {
    for (const LayoutItem& item : items) {
      if (item.kind != LayoutItem::kText) return false;
    }
    return true;
  }

  // A group of texts alone, such as the rule 58(1h=): its texts joined,
  // repeated, as one text, rather than item by item.
  bool RepeatedTexts(const LayoutItem& group) {
    // Both limits are tested before the repeated text is built, so a huge count is turned down
    // without allocating for it. The rule 58(1h=) costs 58 visits and 58 bytes and ends as a
    // single text.
    visits_ += static_cast<std::size_t>(group.count) * group.items.size();
    if (visits_ > kMaxVisits) return false;
    std::string once;
    for (const LayoutItem& item : group.items) once += item.text;
    if (once.size() * static_cast<std::size_t>(group.count) > kMaxText) return false;
    std::string repeated;
    if (once.size() == 1) {
      repeated.assign(static_cast<std::size_t>(group.count), once[0]);
    } else {
      for (int n = 0; n < group.count; ++n) repeated += once;
    }
    // A group repeated no times, or of no items, writes nothing, not even
    // the pending blanks.
    return group.count == 0 || group.items.empty() || Text(repeated);
  }

  // The pending blanks and `text`, joined to a text step directly before.
  bool Text(std::string_view text) {
    // The limit covers the texts of both passes together, since they share text_.
    if (text_->size() + pending_ + text.size() > kMaxText) return false;
    if (steps_->size() == pass_begin_ || steps_->back().kind != LayoutStep::kText) {
      LayoutStep step{LayoutStep::kText};
      step.offset = static_cast<std::uint32_t>(text_->size());
      steps_->push_back(step);
    }
    // An empty text still brings out the blanks before it: 3X,'' writes three blanks, while 3X at
    // the end writes none.
    text_->append(pending_, ' ').append(text);
    // 'ab',2X,'c' thus becomes one step of length 5: 2 for ab, then 2 blanks and 1 for c.
    steps_->back().length += static_cast<std::uint32_t>(pending_ + text.size());
    pending_ = 0;
    return true;
  }

  void Field(LayoutStep::Kind kind, const LayoutItem& item) {
    LayoutStep step{kind};
    step.width = static_cast<std::uint16_t>(item.count);
    step.digits = static_cast<std::uint8_t>(item.digits);
    // Blanks before a field travel in its own step rather than in the text: 2X,F6.1 is one step
    // with 2 blanks and width 6.
    step.blanks = static_cast<std::uint32_t>(pending_);
    pending_ = 0;
    steps_->push_back(step);
  }

  std::vector<LayoutStep>* steps_;
  std::string* text_;
  std::size_t pass_begin_ = 0;
  std::size_t pending_ = 0;
  std::size_t visits_ = 0;
};

}  // namespace

Layout::Layout(std::string_view text) {
  // One run of the program is one thread.
  static std::uint64_t layouts_made = 0;
  // Counted up before use, so the first layout gets 1 and 0 is never given out.
  identity_ = ++layouts_made;
  Parser parser(text);
  items_ = parser.ParseAll(&restart_);

  StepBuilder builder(&steps_, &step_text_);
  steps_.reserve(8);
  step_text_.reserve(text.size());
  has_steps_ = builder.Pass(items_, 0);
  first_steps_ = steps_.size();
  // A pass restarting at item 0 would repeat the steps of the first pass, so none is laid out for
  // it.
  if (has_steps_ && restart_ != 0) {
    restart_steps_begin_ = steps_.size();
    has_steps_ = builder.Pass(items_, restart_);
  }
  // When either pass is too large, the steps of both are dropped; the items remain, and no plain
  // record is made.
  if (!has_steps_) {
    steps_.clear();
    step_text_.clear();
    first_steps_ = restart_steps_begin_ = 0;
    return;
  }
  // The plain record is the first pass as one piece of bytes, blank where numbers go:
  // I5,',',2X,F6.1 gives 14 bytes with fields at offsets 0 and 8. It is gathered in locals and
  // stored at the end, so a record break or a text field, which returns early, leaves no half-made
  // record in the members.
  std::string record;
  std::vector<PlainField> fields;
  std::size_t widening = 0;  // what the integer fields may grow by
  bool holds = false;
  for (const LayoutStep& step : first_steps()) {
    switch (step.kind) {
      case LayoutStep::kText:
        record += step_text(step);
        break;
      case LayoutStep::kInteger:
      case LayoutStep::kFixed: {
        record.append(step.blanks, ' ');
        PlainField field{step.kind};
        field.digits = step.digits;
        field.width = step.width;
        field.offset = static_cast<std::uint32_t>(record.size());
        if (step.kind == LayoutStep::kFixed) field.fixed = FixedWriterFor(step.digits);
        // An integer too wide for its field is written whole and lengthens the record, so a field
        // narrower than the longest integer adds the difference.
        if (step.kind == LayoutStep::kInteger && step.width < kLongestInteger) {
          widening += static_cast<std::size_t>(kLongestInteger - step.width);
        }
        fields.push_back(field);
        record.append(step.width, ' ');
        break;
      }
      case LayoutStep::kHold:
        holds = true;
        break;
      default:
        return;
    }
  }
  // The count and the lengths must be taken before the padding and the moves below: the padding is
  // no part of the record, and a moved vector no longer tells its size.
  plain_record_fields_ = fields.size();
  plain_record_length_ = record.size();
  plain_record_longest_ = record.size() + widening;
  if (record.size() < kNameFieldLength) record.resize(kNameFieldLength, ' ');
  plain_record_ = std::move(record);
  plain_fields_ = std::move(fields);
  plain_record_holds_ = holds;
}

// The outer parentheses are not kept in the items, so (I5,1X,'a') reads I5 X1 'a'.
std::string Layout::Describe() const {
  std::string out;
  DescribeItems(items_, &out);
  return out;
}

}  // namespace kestravoln
