// Layout strings parsed into their items. A layout string such as
// "(/10x,'→ 全部で',i5,' 人分の名簿を読み込みました')" describes the records
// (lines) of one output statement; its items, in the order written, are
// what the statement carries out (layout/layout_program.h compiles them
// into the steps that the writer follows).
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
//
// The parser is constexpr, so that the program's own layouts are parsed
// and compiled when the program is built; a malformed layout string then
// fails the build, and at run time throws std::invalid_argument.
#ifndef KESTRAVOLN_LAYOUT_LAYOUT_ITEMS_H_
#define KESTRAVOLN_LAYOUT_LAYOUT_ITEMS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "layout/numeric_field.h"

namespace kestravoln {

// One item, in a flat list: a repeated group is an item followed by its
// own items (`length` of them, its inner groups' with them).
struct LayoutItem {
  enum Kind : std::uint8_t {
    kText,       // a quoted text or a counted literal
    kBlanks,     // a blank run of `count` blanks
    kBreak,      // a record break
    kHold,       // the line-hold mark
    kInteger,    // an integer field of width `count`
    kFixed,      // a fixed-point field of width `count`, `digits` decimals
    kTextField,  // a text field
    kGroup,      // the `length` items after it, `count` times over
  };
  Kind kind = kText;
  std::uint8_t digits = 0;
  std::uint32_t count = 0;
  // A text's bytes: where they stand in the items' text.
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

// A parsed layout string: the items and the bytes of their texts, which
// the parser writes to rooms of the caller's of at least as many items and
// bytes as the layout string has bytes (no item takes fewer bytes of it
// than it gives).
struct LayoutItems {
  const LayoutItem* items = nullptr;
  std::size_t count = 0;
  const char* text = nullptr;
  // Where the walk starts again when values are left at the end of the
  // layout: the last repeated group standing directly inside the outer
  // parentheses, or the first item.
  std::size_t restart = 0;

  constexpr std::string_view TextOf(const LayoutItem& item) const {
    return {text + item.offset, item.length};
  }
};

// A malformed layout string: throws std::invalid_argument naming `what`
// and the layout. Never called when the program is built (a call there
// fails the build).
[[noreturn]] void LayoutMalformed(const char* what, std::string_view layout);

namespace layout_items {

// The largest count a layout may give.
inline constexpr std::uint32_t kMaxCount = 1000000;

class Parser {
 public:
  constexpr Parser(std::string_view text, LayoutItem* items, char* bytes)
      : text_(text), items_(items), bytes_(bytes) {}

  constexpr LayoutItems Parse() {
    SkipBlanks();
    Expect('(');
    List(true);
    SkipBlanks();
    if (pos_ != text_.size()) Malformed("text after the closing parenthesis");
    return LayoutItems{items_, count_, bytes_, restart_};
  }

 private:
  [[noreturn]] void Malformed(const char* what) const { LayoutMalformed(what, text_); }

  constexpr void SkipBlanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  constexpr bool AtEnd() const { return pos_ >= text_.size(); }
  constexpr char Peek() {
    SkipBlanks();
    if (AtEnd()) Malformed("missing closing parenthesis");
    return text_[pos_];
  }
  constexpr void Expect(char c) {
    if (Peek() != c) Malformed("unexpected character");
    ++pos_;
  }

  // A count, whose digits may have blanks between them.
  constexpr std::uint32_t Number() {
    if (!IsDigit(Peek())) Malformed("count expected");
    std::uint32_t n = 0;
    while (!AtEnd() && IsDigit(Peek())) {
      n = n * 10 + static_cast<std::uint32_t>(text_[pos_++] - '0');
      if (n > kMaxCount) Malformed("count too large");
      SkipBlanks();
    }
    return n;
  }

  constexpr std::size_t Add(LayoutItem::Kind kind, std::uint32_t count = 0) {
    LayoutItem& item = items_[count_];
    item = LayoutItem{};
    item.kind = kind;
    item.count = count;
    return count_++;
  }
  // A text item of the bytes that Append adds from now on.
  constexpr std::size_t AddText() {
    const std::size_t at = Add(LayoutItem::kText);
    items_[at].offset = static_cast<std::uint32_t>(bytes_used_);
    return at;
  }
  constexpr void Append(std::size_t item, std::string_view bytes) {
    for (const char c : bytes) bytes_[bytes_used_++] = c;
    items_[item].length += static_cast<std::uint32_t>(bytes.size());
  }

  // Items up to and including the closing parenthesis of this list; at
  // the outer level, each group opened by a parenthesis is noted as the
  // restart item.
  constexpr void List(bool outer) {
    for (;;) {
      const char c = Peek();
      if (c == ')') {
        ++pos_;
        return;
      }
      if (c == ',') {
        ++pos_;
        continue;
      }
      if (c == '/' || c == '$') {
        ++pos_;
        Add(c == '/' ? LayoutItem::kBreak : LayoutItem::kHold);
        continue;
      }
      if (c == '\'' || c == '"') {
        Quoted(c);
        continue;
      }
      if (c == '(') {
        Group(1, outer);
        continue;
      }
      if (IsDigit(c)) {
        const std::uint32_t n = Number();
        const int letter = Upper(Peek());
        if (letter == 'H') {
          ++pos_;
          if (text_.size() - pos_ < n) Malformed("literal cut short");
          Append(AddText(), text_.substr(pos_, n));
          pos_ += n;
        } else if (letter == 'X') {
          ++pos_;
          Add(LayoutItem::kBlanks, n);
        } else if (letter == '(') {
          Group(n, outer);
        } else {
          // A field repeated: a group of the one field, never the restart.
          const std::size_t group = Add(LayoutItem::kGroup, n);
          Field();
          items_[group].length = 1;
        }
        continue;
      }
      Field();
    }
  }

  constexpr void Group(std::uint32_t repeats, bool outer) {
    if (outer) restart_ = count_;
    Expect('(');
    const std::size_t group = Add(LayoutItem::kGroup, repeats);
    List(false);
    items_[group].length = static_cast<std::uint32_t>(count_ - group - 1);
  }

  constexpr void Quoted(char quote) {
    ++pos_;
    const std::size_t item = AddText();
    // Up to each quote, the bytes as they stand; a doubled quote is one.
    for (;;) {
      const std::size_t close = text_.find(quote, pos_);
      if (close == std::string_view::npos) Malformed("quoted text not closed");
      Append(item, text_.substr(pos_, close - pos_));
      pos_ = close + 1;
      if (pos_ == text_.size() || text_[pos_] != quote) return;
      Append(item, text_.substr(pos_, 1));
      ++pos_;
    }
  }

  constexpr void Field() {
    const int letter = Upper(Peek());
    ++pos_;
    switch (letter) {
      case 'I':
        Add(LayoutItem::kInteger, Width());
        return;
      case 'F': {
        const std::size_t field = Add(LayoutItem::kFixed, Width());
        Expect('.');
        const std::uint32_t digits = Number();
        if (digits > items_[field].count) Malformed("more decimals than width");
        items_[field].digits = static_cast<std::uint8_t>(digits);
        return;
      }
      case 'A':
        Add(LayoutItem::kTextField);
        return;
      default:
        Malformed("unknown item");
    }
  }

  constexpr std::uint32_t Width() {
    const std::uint32_t w = Number();
    if (w < 1 || w > static_cast<std::uint32_t>(kMaxFieldWidth)) {
      Malformed("field width out of range");
    }
    return w;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  LayoutItem* items_;
  std::size_t count_ = 0;
  char* bytes_;
  std::size_t bytes_used_ = 0;
  std::size_t restart_ = 0;
};

}  // namespace layout_items

// Parses `text` into `items` and `bytes`, each with room for text.size()
// of them.
constexpr LayoutItems ParseLayoutItems(std::string_view text, LayoutItem* items, char* bytes) {
  return layout_items::Parser(text, items, bytes).Parse();
}

// A layout string parsed now, with room of its own for its items.
class ParsedLayout {
 public:
  explicit ParsedLayout(std::string_view text)
      : items_(text.size()),
        bytes_(text.size()),
        parsed_(ParseLayoutItems(text, items_.data(), bytes_.data())) {}
  ParsedLayout(const ParsedLayout&) = delete;
  ParsedLayout& operator=(const ParsedLayout&) = delete;
  const LayoutItems& items() const { return parsed_; }

 private:
  std::vector<LayoutItem> items_;
  std::vector<char> bytes_;
  LayoutItems parsed_;
};

// The items in a readable form, for tests: 'text' X3 / $ I5 F7.3 A 2(...).
std::string DescribeItems(const LayoutItems& items);

}  // namespace kestravoln

#endif  // KESTRAVOLN_LAYOUT_LAYOUT_ITEMS_H_
