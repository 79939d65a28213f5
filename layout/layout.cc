#include "layout/layout.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "layout/numeric_field.h"
#include "streams/streams.h"
#include "texts/texts_sjis.h"

namespace kestravoln {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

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
        const char letter = Upper(Peek());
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
    const char letter = Upper(Peek());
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
    if (w < 1 || w > 255) Malformed("field width out of range");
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

// The record under construction: its bytes gathered in a buffer that only
// grows, kept from one statement to the next, so that a record costs no
// allocation once the longest one has been seen. The buffer is never empty,
// so even an empty record has bytes that are not null.
class Record {
 public:
  void Clear() { size_ = 0; }
  // Makes room for `n` more bytes at the end and returns where they go.
  char* Extend(std::size_t n) {
    if (n > bytes_.size() - size_) Grow(n);
    char* at = bytes_.data() + size_;
    size_ += n;
    return at;
  }
  void Append(std::string_view text) {
    if (!text.empty()) std::memcpy(Extend(text.size()), text.data(), text.size());
  }
  void AppendBlanks(std::size_t n) { std::memset(Extend(n), ' ', n); }
  std::string_view view() const { return {bytes_.data(), size_}; }

 private:
  // Kept out of line, so that Extend stays small enough to be inlined.
  [[gnu::noinline]] void Grow(std::size_t n) {
    bytes_.resize(std::max(2 * bytes_.size(), size_ + n));
  }

  std::vector<char> bytes_ = std::vector<char>(256);
  std::size_t size_ = 0;
};

// Where the records of a statement go.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // A record ended by a record break.
  virtual void EndRecord(std::string_view record) = 0;
  // The last record of the statement; `hold` leaves it without an ending.
  virtual void EndStatement(std::string_view record, bool hold) = 0;
};

// Walks a layout's items with the statement's values.
class Walker {
 public:
  Walker(LayoutValues values, RecordSink* sink, Record* record)
      : next_(values.begin()), end_(values.end()), sink_(sink), record_(record) {
    record_->Clear();
  }

  void Run(const Layout& layout) {
    const std::vector<LayoutItem>& items = layout.items();
    std::size_t start = 0;
    for (;;) {
      const auto before = next_;
      if (!Walk(items, start)) break;
      // Values left at the end of the layout: the record ends and the walk
      // starts again at the restart item. A pass that took no value stops.
      if (next_ == end_ || next_ == before) break;
      Break();
      start = layout.restart();
    }
    sink_->EndStatement(record_->view(), hold_);
  }

 private:
  // False when a field found no value left: the walk stops there.
  bool Walk(const std::vector<LayoutItem>& items, std::size_t start) {
    // The bounds are taken once: the compiler cannot see that writing the
    // record leaves the items alone.
    const LayoutItem* const end = items.data() + items.size();
    for (const LayoutItem* at = items.data() + start; at < end; ++at) {
      const LayoutItem& item = *at;
      switch (item.kind) {
        case LayoutItem::kText:
          Emit(item.text);
          break;
        case LayoutItem::kBlanks:
          pending_blanks_ += static_cast<std::size_t>(item.count);
          break;
        case LayoutItem::kBreak:
          Break();
          break;
        case LayoutItem::kHold:
          hold_ = true;
          break;
        case LayoutItem::kGroup:
          for (int n = 0; n < item.count; ++n) {
            if (!Walk(item.items, 0)) return false;
          }
          break;
        default:
          if (next_ == end_) return false;
          Field(item, *next_++);
          break;
      }
    }
    return true;
  }

  void Break() {
    pending_blanks_ = 0;
    sink_->EndRecord(record_->view());
    record_->Clear();
  }

  void WritePendingBlanks() {
    if (pending_blanks_ == 0) return;
    record_->AppendBlanks(pending_blanks_);
    pending_blanks_ = 0;
  }

  void Emit(std::string_view bytes) {
    WritePendingBlanks();
    record_->Append(bytes);
  }

  char* Reserve(int width) {
    WritePendingBlanks();
    return record_->Extend(static_cast<std::size_t>(width));
  }

  void Field(const LayoutItem& item, const LayoutValue& value) {
    switch (item.kind) {
      case LayoutItem::kInteger:
        FormatInteger(value.kind() == LayoutValue::kReal
                          ? static_cast<std::int32_t>(value.real())
                          : value.integer(),
                      item.count, Reserve(item.count));
        break;
      case LayoutItem::kFixed:
        FormatFixed(value.kind() == LayoutValue::kInteger
                        ? static_cast<float>(value.integer())
                        : value.real(),
                    item.count, item.digits, Reserve(item.count));
        break;
      default:
        Emit(value.text());
        break;
    }
  }

  LayoutValues::iterator next_;
  LayoutValues::iterator end_;
  RecordSink* sink_;
  Record* record_;
  std::size_t pending_blanks_ = 0;
  bool hold_ = false;
};

class StreamSink : public RecordSink {
 public:
  StreamSink(int unit, Statement where) : unit_(unit), where_(where) {}
  void EndRecord(std::string_view record) override {
    WriteRecord(unit_, record, where_);
  }
  void EndStatement(std::string_view record, bool hold) override {
    if (hold) {
      HoldRecord(unit_, record, where_);
    } else {
      WriteRecord(unit_, record, where_);
    }
    EndOutputStatement(unit_, where_);
  }

 private:
  int unit_;
  Statement where_;
};

// Two streams that take the same records, each in turn.
class TwoStreamSink : public RecordSink {
 public:
  TwoStreamSink(int first, int second, Statement where)
      : first_(first, where), second_(second, where) {}
  void EndRecord(std::string_view record) override {
    first_.EndRecord(record);
    second_.EndRecord(record);
  }
  void EndStatement(std::string_view record, bool hold) override {
    first_.EndStatement(record, hold);
    second_.EndStatement(record, hold);
  }

 private:
  StreamSink first_;
  StreamSink second_;
};

class InMemorySink : public RecordSink {
 public:
  InMemorySink(InMemoryTarget target, Statement where)
      : target_(target), where_(where) {}
  // The target holds a single record: there is no next one to go on to.
  void EndRecord(std::string_view) override { Overflow(); }
  void EndStatement(std::string_view record, bool) override {
    const auto length = static_cast<std::size_t>(target_.length);
    if (record.size() > length) Overflow();
    char* slice = target_.field->bytes.data();
    std::copy(record.begin(), record.end(), slice);
    std::fill(slice + record.size(), slice + length, ' ');
  }

 private:
  [[noreturn]] void Overflow() {
    throw RuntimeFailure(-1, "", std::string(texts::kEndOfRecord), where_);
  }
  InMemoryTarget target_;
  Statement where_;
};

// The record under construction; one statement runs at a time.
Record& RecordBuffer() {
  static Record record;
  return record;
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

void WriteLayout(int unit, const Layout& layout, LayoutValues values,
                 Statement where) {
  StreamSink sink(unit, where);
  Walker(values, &sink, &RecordBuffer()).Run(layout);
}

void WriteLayoutToBoth(int first, int second, const Layout& layout,
                       LayoutValues values, Statement where) {
  TwoStreamSink sink(first, second, where);
  Walker(values, &sink, &RecordBuffer()).Run(layout);
}

void WriteLayout(InMemoryTarget target, const Layout& layout, LayoutValues values,
                 Statement where) {
  InMemorySink sink(target, where);
  Walker(values, &sink, &RecordBuffer()).Run(layout);
}

void WriteFreeForm(int unit, std::initializer_list<std::string_view> texts,
                   Statement where) {
  Record& record = RecordBuffer();
  record.Clear();
  record.AppendBlanks(1);
  for (std::string_view text : texts) record.Append(text);
  WriteRecord(unit, record.view(), where);
  EndOutputStatement(unit, where);
}

}  // namespace kestravoln
