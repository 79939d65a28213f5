#include "layout/layout.h"

#include <stdexcept>

#include "layout/numeric_field.h"
#include "base/ascii.h"

namespace kestravoln {
namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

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
        if (restart != nullptr) *restart = items.size();
        items.push_back(Group(1));
        continue;
      }
      if (IsDigit(c)) {
        const int n = Number();
        const int letter = Upper(Peek());
        if (letter == 'H') {
          ++pos_;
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
    group.items = ParseList(nullptr);
    return group;
  }

  LayoutItem Quoted(char quote) {
    ++pos_;
    std::string text;
    for (;;) {
      if (AtEnd()) Malformed("quoted text not closed");
      const char c = text_[pos_++];
      if (c != quote) {
        text.push_back(c);
      } else if (pos_ < text_.size() && text_[pos_] == quote) {
        text.push_back(quote);
        ++pos_;
      } else {
        return LayoutItem{LayoutItem::kText, std::move(text)};
      }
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

}  // namespace

Layout::Layout(std::string_view text) {
  Parser parser(text);
  items_ = parser.ParseAll(&restart_);
}

std::string Layout::Describe() const {
  std::string out;
  DescribeItems(items_, &out);
  return out;
}

}  // namespace kestravoln
