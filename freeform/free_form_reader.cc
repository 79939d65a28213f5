#include "freeform/free_form_reader.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

#include "base/ascii.h"
#include "base/number_conversions.h"

namespace kestravoln {
namespace {

// A character is a byte (0 to 255) or kEof, the end-of-file mark.
constexpr int kEof = ByteInput::kEnd;
constexpr int kNoLookAhead = -2;

// Blanks (space, tab) and line ends (LF, CR) are told apart where they
// matter by the bytes themselves.
enum CharClass : std::uint8_t {
  kSeparator = 1 << 0,
  kSign = 1 << 1,
  kExponentLetter = 1 << 2,
};

constexpr std::array<std::uint8_t, 256> MakeClassTable() {
  std::array<std::uint8_t, 256> table{};
  for (char c : std::string_view(" \t\n\r,/;")) table[c] = kSeparator;
  table['+'] = table['-'] = kSign;
  for (char c : std::string_view("EeDdQq")) table[c] = kExponentLetter;
  return table;
}

constexpr std::array<std::uint8_t, 256> kClassTable = MakeClassTable();

bool Is(int ch, std::uint8_t classes) {
  return ch >= 0 && (kClassTable[ch] & classes) != 0;
}

// A separator or the end of the file closes a value.
bool EndsValue(int ch) { return ch == kEof || Is(ch, kSeparator); }

// Repeat counts may go up to this.
constexpr std::int64_t kMaxRepeat = 200000000;
// Digit runs of integers and repeat counts stop growing here, one above the
// largest magnitude either may have, so that a capped run stays out of range.
constexpr std::int64_t kMagnitudeCap = (std::int64_t{1} << 31) + 1;
// Exponent digits stop growing here, far beyond any decimal point shift a
// mantissa held in memory can cause.
constexpr std::int64_t kExponentCap = 1'000'000'000'000'000;

// Appends the digit `ch` to `value`, saturating at `cap`.
std::int64_t Accumulate(std::int64_t value, int ch, std::int64_t cap) {
  const std::int64_t grown = value * 10 + (ch - '0');
  return grown < cap ? grown : cap;
}

// The number text of a real item, kept in a normal form while it is
// scanned: its significant digits (leading zeros dropped) and the power of
// ten that scales them. Only the first kKeptDigits are stored; any non-zero
// digit beyond them is stood for by one trailing 1. That cannot change the
// rounding: every single-precision number and every midpoint between two
// neighbours has at most 114 significant decimal digits, so none of them
// lies strictly between the shortened text and the full one.
class DecimalNumber {
 public:
  void Reset() {
    negative_ = has_digit_ = has_point_ = dropped_nonzero_ = false;
    exponent_negative_ = false;
    kept_ = 0;
    scale_ = exponent_ = 0;
  }

  void SetNegative(bool negative) { negative_ = negative; }
  void AddPoint() { has_point_ = true; }
  bool has_point() const { return has_point_; }
  // Whether the mantissa holds a digit, which a real text must have.
  bool has_digit() const { return has_digit_; }
  void SetExponentNegative(bool negative) { exponent_negative_ = negative; }

  void AddMantissaDigit(int ch) {
    has_digit_ = true;
    if (kept_ == 0 && ch == '0') {
      if (has_point_) --scale_;
    } else if (kept_ < kKeptDigits) {
      text_[kept_++] = static_cast<char>(ch);
      if (has_point_) --scale_;
    } else {
      if (ch != '0') dropped_nonzero_ = true;
      if (!has_point_) ++scale_;
    }
  }

  void AddExponentDigit(int ch) {
    exponent_ = Accumulate(exponent_, ch, kExponentCap);
  }

  // The nearest single-precision number, ties to even. Overflow gives
  // infinity and underflow zero, both with the text's sign.
  float ToFloat() {
    const float magnitude = Magnitude();
    return negative_ ? -magnitude : magnitude;
  }

 private:
  static constexpr int kKeptDigits = 200;
  // Every text of this decimal order or above rounds to infinity...
  static constexpr std::int64_t kInfiniteOrder = 39;
  // ...and every text below this order (under 1e-46) rounds to zero.
  static constexpr std::int64_t kZeroOrder = -46;

  float Magnitude() {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    if (kept_ == 0) return 0.0f;
    int count = kept_;
    std::int64_t power = scale_ + (exponent_negative_ ? -exponent_ : exponent_);
    if (dropped_nonzero_) {
      text_[count++] = '1';
      --power;
    }
    // The value lies in [10^order, 10^(order + 1)).
    const std::int64_t order = count - 1 + power;
    if (order >= kInfiniteOrder) return kInfinity;
    if (order < kZeroOrder) return 0.0f;
    char* end = text_.data() + count;
    *end++ = 'e';
    end = std::to_chars(end, text_.data() + text_.size(), power).ptr;
    float value = 0.0f;
    const std::from_chars_result result =
        FloatFromChars(text_.data(), end, value);
    // The conversion leaves `value` alone when the result overflows or
    // underflows to zero; which of the two it was follows from the order.
    if (result.ec == std::errc::result_out_of_range) {
      return order > 0 ? kInfinity : 0.0f;
    }
    return value;
  }

  bool negative_ = false;
  bool has_digit_ = false;
  bool has_point_ = false;
  bool dropped_nonzero_ = false;
  bool exponent_negative_ = false;
  int kept_ = 0;
  std::int64_t scale_ = 0;     // the kept digits times 10^scale_...
  std::int64_t exponent_ = 0;  // ...times 10^exponent_ is the value
  // The kept digits, then room for a trailing 1, 'e' and the power.
  std::array<char, kKeptDigits + 24> text_;
};

// The short path for a whole record as data files hold it: on one line,
// within the read-ahead block, blanks, then the value of each item, then
// blanks and the line end (LF or CR LF). An integer item's value is 1 to 10
// digits within range, a real item's digits with at most one point, at most
// kPlainRealLength bytes; between two values stand blanks, or a comma or
// semicolon with blanks around it. For such a record it passes over the
// bytes up to and including the LF, stores the values, notes every item's
// source as that line and gives true: what the general path does with the
// same bytes, each value ending at a separator that leaves the next value
// on the line. For anything else (a sign, an exponent, a null value, a
// repeat count, a slash, a lone CR, a record that runs on over a line end
// or past the block, more values on the line) it takes and stores nothing
// and gives false, and the general path reads the record from its first
// byte.
//
// A real's digits, the point left out, make an integer m; where m is at
// most 2^24 and at most 10 digits follow the point, m and 10^k are exact
// single-precision numbers, and their quotient, one correctly rounded
// division in the default rounding mode (ties to even), is the text
// correctly rounded: the value std::from_chars gives, which converts every
// other text. The program's floating-point arithmetic is IEEE single and
// double precision on every target (SSE on 32-bit x86 too); a wider
// intermediate such as the x87's would round twice, which for one division
// of two numbers of 24 bits, rounded to 64 bits and then to 24, gives the
// same result.
namespace plain {

// The program reads one or two items a record; longer lists go the
// general way.
constexpr std::size_t kMaxItems = 4;
constexpr std::ptrdiff_t kPlainRealLength = 24;
constexpr std::uint32_t kExactLimit = std::uint32_t{1} << 24;
constexpr float kPowersOf10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// What may end a plain value: a blank or a line end after any value, a
// comma or a semicolon after one that another value follows. The stop
// byte behind the block ends none.
enum : std::uint8_t { kEndsLast = 1 << 0, kEndsInner = 1 << 1 };
constexpr std::array<std::uint8_t, 256> MakeEndTable() {
  std::array<std::uint8_t, 256> table{};
  for (char c : std::string_view(" \t\r\n")) table[c] = kEndsLast | kEndsInner;
  table[','] = table[';'] = kEndsInner;
  return table;
}
constexpr std::array<std::uint8_t, 256> kEnds = MakeEndTable();
static_assert(kEnds[static_cast<unsigned char>(ByteInput::kStop)] == 0);

// The value of a digit, or 10 and more for any other byte (the stop byte
// among them).
inline unsigned DigitValue(char c) { return static_cast<unsigned char>(c) - unsigned{'0'}; }

// The scans below run over the bytes of the read-ahead block without
// looking for its end: the stop byte behind it is no digit, blank, point
// or separator, so every run of those ends there at the latest, and a
// value that reaches it is not plain.
inline const char* SkipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

// The digits from `p` on, accumulated in `value` (modulo 2^64 past 19 of
// them). Returns where they end.
[[gnu::always_inline]] inline const char* Digits(const char* p, std::uint64_t& value) {
  // Two at a time: the byte after a digit is still there to be read (the
  // stop byte at the latest).
  for (;;) {
    const unsigned first = DigitValue(p[0]);
    if (first >= 10) return p;
    const unsigned second = DigitValue(p[1]);
    if (second >= 10) {
      value = value * 10 + first;
      return p + 1;
    }
    value = value * 100 + first * 10 + second;
    p += 2;
  }
}

// An integer at `p`: 1 to 10 digits within range. Returns where it ends,
// or null when there is none there.
[[gnu::always_inline]] inline const char* Integer(const char* p, std::int32_t& out) {
  std::uint64_t value = 0;
  const char* const end = Digits(p, value);
  if (end == p || end - p > 10 ||
      value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    return nullptr;
  }
  out = static_cast<std::int32_t>(value);
  return end;
}

// A real at `p`: digits with at most one point, at least one digit, at
// most kPlainRealLength bytes. Returns where it ends, or null when there is
// none there. The digits, the point left out, make an integer m; where it
// is at most 2^24 with at most 10 decimals, the real is m / 10^decimals in
// single precision, else the conversion of the text.
[[gnu::always_inline]] inline const char* Real(const char* p, float& out) {
  std::uint64_t m = 0;
  const char* end = Digits(p, m);
  const bool point = *end == '.';
  std::ptrdiff_t decimals = 0;
  if (point) {
    const char* const first = end + 1;
    end = Digits(first, m);
    decimals = end - first;
  }
  const std::ptrdiff_t length = end - p;
  if (length == (point ? 1 : 0) || length > kPlainRealLength) {
    return nullptr;  // no digit, or longer than kPlainRealLength
  }
  // Fewer than 20 digits leave m exact.
  if (length < 20 && m <= kExactLimit && decimals <= 10) {
    out = static_cast<float>(static_cast<std::uint32_t>(m)) / kPowersOf10[decimals];
    return end;
  }
  const std::from_chars_result result = FloatFromChars(p, end, out);
  return result.ec == std::errc() && result.ptr == end ? end : nullptr;
}

// The values of one plain record from `p` into `integers` and `reals`, by
// the kinds of `items`. Returns where the next line begins, behind the
// record's LF, or null when the record is not plain.
// The kinds of a record's items: fixed when the program is built, for the
// lists of the program's own records, so that a scan knows them as
// constants, or as the items give them, for any other list.
template <ReadItem::Kind... kKinds>
struct FixedKinds {
  static constexpr std::size_t kItems = sizeof...(kKinds);
  static constexpr ReadItem::Kind kKindsOf[] = {kKinds...};
  static constexpr ReadItem::Kind Of(const ReadItem*, std::size_t i) { return kKindsOf[i]; }
};
template <std::size_t kCount>
struct GivenKinds {
  static constexpr std::size_t kItems = kCount;
  static ReadItem::Kind Of(const ReadItem* items, std::size_t i) { return items[i].kind; }
};

// The values of one plain record from `p` into `integers` and `reals`, by
// the kinds of `items`. Returns where the next line begins, behind the
// record's LF, or null when the record is not plain.
template <typename Kinds>
[[gnu::always_inline]] inline const char* Scan(const char* p, const char* end,
                                               const ReadItem* items, std::int32_t* integers,
                                               float* reals) {
#pragma GCC unroll 4
  for (std::size_t i = 0; i < Kinds::kItems; ++i) {
    // Blanks, and between two values what ended the one before (a blank, a
    // comma or a semicolon, as checked below) with the blanks around it.
    p = SkipBlanks(p);
    if (i > 0 && (*p == ',' || *p == ';')) p = SkipBlanks(p + 1);
    p = Kinds::Of(items, i) == ReadItem::kInteger ? Integer(p, integers[i]) : Real(p, reals[i]);
    if (p == nullptr) return nullptr;
    // The value ends at a blank, a comma or a semicolon, or at the line end
    // after the last value (not at the stop byte: a value there may go on
    // in the next block).
    if ((kEnds[static_cast<unsigned char>(*p)] &
         (i + 1 == Kinds::kItems ? kEndsLast : kEndsInner)) == 0) {
      return nullptr;
    }
  }
  p = SkipBlanks(p);
  if (*p == '\r') ++p;
  // The LF, within the block: a data byte that is no LF, or the stop byte.
  if (*p != '\n' || p == end) return nullptr;
  return p + 1;
}

template <std::size_t kItems>
bool Record(ByteInput& input, const ReadItem* items, std::span<ItemSource> sources) {
  const std::string_view ahead = input.Ahead();
  // Only the places of the items' kinds are written and read.
  std::int32_t integers[kItems] = {};
  float reals[kItems] = {};
  const char* const next = Scan<GivenKinds<kItems>>(ahead.data(), ahead.data() + ahead.size(),
                                                    items, integers, reals);
  if (next == nullptr) return false;
  const std::int64_t line = input.line_ends() + 1;
  for (std::size_t i = 0; i < kItems; ++i) {
    if (items[i].kind == ReadItem::kInteger) {
      *items[i].integer = integers[i];
    } else {
      *items[i].real = reals[i];
    }
    if (!sources.empty()) sources[i] = ItemSource{line, false};
  }
  input.PassLine(static_cast<std::size_t>(next - ahead.data()));
  return true;
}

// The destination of an item `offset` bytes after `destination`: the same
// member of a later slot of the table that holds it.
template <typename T>
T* Later(T* destination, std::size_t offset) {
  return reinterpret_cast<T*>(reinterpret_cast<char*>(destination) + offset);
}

template <typename Kinds>
int Records(ByteInput& input, const ReadItem* items, std::size_t stride, int max_records) {
  const std::string_view ahead = input.Ahead();
  const char* p = ahead.data();
  const char* const end = p + ahead.size();
  int n = 0;
  for (; n < max_records; ++n) {
    // Only the places of the items' kinds are written and read.
    std::int32_t integers[Kinds::kItems] = {};
    float reals[Kinds::kItems] = {};
    const char* const next = Scan<Kinds>(p, end, items, integers, reals);
    if (next == nullptr) break;
    const std::size_t offset = static_cast<std::size_t>(n) * stride;
#pragma GCC unroll 4
    for (std::size_t i = 0; i < Kinds::kItems; ++i) {
      if (Kinds::Of(items, i) == ReadItem::kInteger) {
        *Later(items[i].integer, offset) = integers[i];
      } else {
        *Later(items[i].real, offset) = reals[i];
      }
    }
    p = next;
  }
  input.PassLines(static_cast<std::size_t>(p - ahead.data()), n);
  return n;
}

}  // namespace plain

[[gnu::always_inline]] inline bool PlainRecord(ByteInput& input, std::span<const ReadItem> items,
                                               std::span<ItemSource> sources) {
  static_assert(plain::kMaxItems == 4);
  switch (items.size()) {
    case 1:
      return plain::Record<1>(input, items.data(), sources);
    case 2:
      return plain::Record<2>(input, items.data(), sources);
    case 3:
      return plain::Record<3>(input, items.data(), sources);
    case 4:
      return plain::Record<4>(input, items.data(), sources);
    default:
      return false;
  }
}

// The state of one read over `input`.
class FreeFormRead {
 public:
  FreeFormRead(ByteInput& input, bool plain_reals)
      : input_(input), plain_reals_(plain_reals) {}

  ReadOutcome Run(std::span<const ReadItem> items, std::int64_t* error_line,
                  std::span<ItemSource> sources);

 private:
  // How an item's value was reached.
  enum class Reach { kValue, kNull, kEnd };
  // What scanning a value gave.
  enum class Scan { kValue, kNull, kEnd, kError };

  // Basic steps.
  int Take() {
    int ch;
    if (look_ahead_ != kNoLookAhead) {
      ch = look_ahead_;
      look_ahead_ = kNoLookAhead;
    } else {
      ch = input_.Next();
    }
    line_end_ = ch == '\n' || ch == '\r' || ch == kEof;
    return ch;
  }
  void PutBack(int ch) { look_ahead_ = ch; }
  int SkipBlanks() {
    int ch;
    do {
      ch = Take();
    } while (ch == ' ' || ch == '\t');
    PutBack(ch);
    return ch;
  }

  void SeparatorStep();
  void ContinuationStep();
  Reach ReachFirstValue();
  Reach ReachLaterValue();
  ReadOutcome EndOfRead();

  // Takes the first character of a value and notes its line. That character
  // is no line end (a line end there makes the value null), so it stands on
  // the line after the line ends taken so far.
  int TakeValueStart() {
    const int ch = Take();
    value_line_ = Line();
    return ch;
  }
  static Scan Bad(int ch) { return ch == kEof ? Scan::kEnd : Scan::kError; }
  Scan NullValue(int ch) {
    PutBack(ch);
    SeparatorStep();
    return Scan::kNull;
  }
  std::optional<Scan> AfterRepeatCount(std::int64_t count, int* ch, bool* negative);

  Scan ScanInteger();
  Scan IntegerAfterSign(int ch, bool negative);
  Scan EndInteger(int ch, std::int64_t magnitude, bool negative);

  Scan ScanReal();
  std::optional<float> PlainReal(int first);
  Scan RealLeadingDigits(int ch);
  Scan RealAfterSign(int ch, bool negative);
  Scan RealMantissa(int ch);
  Scan RealExponent(int ch, bool negative);
  Scan EndReal(int ch);
  Scan InfinityOrNan(int ch, bool negative);
  int MatchLetters(std::string_view upper_case);

  void Store(const ReadItem& item) const {
    if (item.kind == ReadItem::kInteger) {
      *item.integer = integer_;
    } else {
      *item.real = real_;
    }
  }

  // The line of the character taken last, or of the one put back; neither
  // may be a line end, which counts on the line it ends.
  std::int64_t Line() const { return input_.line_ends() + 1; }

  ByteInput& input_;
  // Whether ScanReal tries the short path for plain reals.
  const bool plain_reals_;
  int look_ahead_ = kNoLookAhead;
  bool line_end_ = false;
  bool comma_ = false;
  bool input_complete_ = false;
  // The line of the slash that completed the input, and of what made the
  // item being reached null.
  std::int64_t slash_line_ = 0;
  std::int64_t null_line_ = 0;

  // The repetition still running: how many more items it serves, and
  // whether it repeats a value (kept in integer_ or real_) or a null.
  std::int64_t repeat_left_ = 0;
  bool repeats_value_ = false;
  ReadItem::Kind repeated_kind_ = ReadItem::kInteger;
  std::int64_t repeated_line_ = 0;

  // The value being scanned: its repeat count, first line and result.
  std::int64_t repeat_ = 1;
  std::int64_t value_line_ = 0;
  std::int32_t integer_ = 0;
  float real_ = 0.0f;
  DecimalNumber number_;
};

// Passes the separator after a value or a null value.
void FreeFormRead::SeparatorStep() {
  SkipBlanks();
  comma_ = false;
  const int ch = Take();
  switch (ch) {
    case kEof:
    case '\n':
      return;
    case ',':
    case ';':
      comma_ = true;
      SkipBlanks();
      return;
    case '/':
      input_complete_ = true;
      slash_line_ = Line();
      return;
    case '\r':
      // A CR ends the line, with the LF behind it if there is one; the
      // character after a lone CR stays in the input for the next take, so
      // that a read that ends here does not lose it.
      if (input_.Peek() == '\n') Take();
      return;
    default:
      PutBack(ch);
  }
}

// Passes blanks, empty lines and a comma standing directly after a line end.
void FreeFormRead::ContinuationStep() {
  for (;;) {
    SkipBlanks();
    const int ch = Take();
    if (ch == '\n' || ch == '\r') continue;
    if (ch == ',') {
      if (comma_) {
        // A comma ended the line too: the next item is null.
        PutBack(ch);
        return;
      }
      const int next = SkipBlanks();
      if (next == '\n' || next == '\r') continue;
      return;
    }
    if (ch == '/') {
      input_complete_ = true;
      slash_line_ = Line();
      return;
    }
    if (ch != kEof) PutBack(ch);
    return;
  }
}

FreeFormRead::Reach FreeFormRead::ReachFirstValue() {
  const int ch = SkipBlanks();
  if (ch == kEof) return Reach::kEnd;
  if (!Is(ch, kSeparator)) return Reach::kValue;
  // Unless it is a line end, the separator makes the item null on its line.
  null_line_ = Line();
  SeparatorStep();
  if (comma_ || !line_end_) return Reach::kNull;
  ContinuationStep();
  null_line_ = slash_line_;
  return input_complete_ ? Reach::kNull : Reach::kValue;
}

FreeFormRead::Reach FreeFormRead::ReachLaterValue() {
  null_line_ = slash_line_;
  if (input_complete_) return Reach::kNull;
  if (!line_end_) SkipBlanks();
  if (line_end_) ContinuationStep();
  null_line_ = slash_line_;
  return input_complete_ ? Reach::kNull : Reach::kValue;
}

ReadOutcome FreeFormRead::EndOfRead() {
  if (line_end_) {
    // A line end left in the look-ahead is dropped with the read; the LF of
    // a CR LF goes with its CR, so that the next read begins on the next
    // line as it does behind an LF.
    if (look_ahead_ == '\r' && input_.Peek() == '\n') input_.Next();
    return kReadOk;
  }
  // A look-ahead left now is no line end; it is dropped with the rest of
  // the line.
  look_ahead_ = kNoLookAhead;
  return input_.SkipPastLineEnd() ? kReadOk : kReadEnd;
}

// The step after the asterisk of a repeat count `count`, for integers and
// reals alike. Gives the outcome when this step decides it: an error for a
// count out of range, a null repeated `count` times at a separator. Else
// `*ch` is the first character of the repeated value, behind its sign,
// which goes to `*negative`.
std::optional<FreeFormRead::Scan> FreeFormRead::AfterRepeatCount(std::int64_t count,
                                                                 int* ch, bool* negative) {
  if (count < 1 || count > kMaxRepeat) return Scan::kError;
  repeat_ = count;
  *ch = Take();
  if (*ch == kEof) return Bad(*ch);
  if (Is(*ch, kSeparator)) return NullValue(*ch);
  *negative = false;
  if (Is(*ch, kSign)) {
    *negative = *ch == '-';
    *ch = Take();
  }
  return std::nullopt;
}

FreeFormRead::Scan FreeFormRead::ScanInteger() {
  repeat_ = 1;
  int ch = TakeValueStart();
  if (Is(ch, kSeparator)) return NullValue(ch);
  if (Is(ch, kSign)) return IntegerAfterSign(Take(), ch == '-');
  if (!IsDigit(ch)) return Bad(ch);
  std::int64_t digits = 0;
  do {
    digits = Accumulate(digits, ch, kMagnitudeCap);
    ch = Take();
  } while (IsDigit(ch));
  if (ch != '*') return EndInteger(ch, digits, false);
  bool negative = false;
  if (const std::optional<Scan> decided = AfterRepeatCount(digits, &ch, &negative)) {
    return *decided;
  }
  return IntegerAfterSign(ch, negative);
}

// The digits after a sign or a repeat count; `ch` must be the first.
FreeFormRead::Scan FreeFormRead::IntegerAfterSign(int ch, bool negative) {
  if (!IsDigit(ch)) return Bad(ch);
  std::int64_t magnitude = 0;
  do {
    magnitude = Accumulate(magnitude, ch, kMagnitudeCap);
    ch = Take();
  } while (IsDigit(ch));
  return EndInteger(ch, magnitude, negative);
}

FreeFormRead::Scan FreeFormRead::EndInteger(int ch, std::int64_t magnitude,
                                            bool negative) {
  if (!EndsValue(ch)) return Bad(ch);
  PutBack(ch);
  SeparatorStep();
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    return Scan::kError;
  }
  integer_ = static_cast<std::int32_t>(value);
  return Scan::kValue;
}

FreeFormRead::Scan FreeFormRead::ScanReal() {
  repeat_ = 1;
  const int ch = TakeValueStart();
  if (plain_reals_ && (IsDigit(ch) || ch == '.')) {
    if (const std::optional<float> value = PlainReal(ch)) {
      SeparatorStep();
      real_ = *value;
      return Scan::kValue;
    }
  }
  number_.Reset();
  if (Is(ch, kSeparator)) return NullValue(ch);
  if (Is(ch, kSign)) return RealAfterSign(Take(), ch == '-');
  if (IsDigit(ch)) return RealLeadingDigits(ch);
  if (ch == '.') return RealMantissa(ch);
  const int upper = Upper(ch);
  if (upper == 'I' || upper == 'N') return InfinityOrNan(ch, false);
  return Bad(ch);
}

// The short path for the reals that data files hold: `first`, a digit or a
// point, and the bytes after it in the read-ahead block up to a separator
// there, all digits but at most one point, at least one digit, at most
// kPlainRealLength bytes in all. For such a text it passes over those bytes
// (the separator stays) and gives the value: the text rounded to single
// precision by the same correctly rounded conversion as the general scanner
// uses, so the same value. For anything else (a sign, an exponent, a repeat
// count, a longer text, a text that runs on past the block or up to the end
// of the file) it takes nothing and gives nothing, and the general scanner
// goes on from `first`.
std::optional<float> FreeFormRead::PlainReal(int first) {
  // 24 digits make at most 10^24, far below the largest float, and a point
  // and 23 digits at least 10^-23, far above the smallest: the conversion
  // always succeeds.
  constexpr std::size_t kPlainRealLength = 24;
  const std::string_view ahead = input_.Ahead();
  char text[kPlainRealLength];
  text[0] = static_cast<char>(first);
  bool point = first == '.';
  bool digit = !point;
  std::size_t taken = 0;  // bytes of `ahead` in the text, after `first`
  for (; taken < ahead.size(); ++taken) {
    const char ch = ahead[taken];
    if (IsDigit(ch)) {
      digit = true;
    } else if (ch == '.' && !point) {
      point = true;
    } else {
      break;
    }
    if (taken + 1 == kPlainRealLength) return std::nullopt;
    text[taken + 1] = ch;
  }
  if (taken == ahead.size() || !digit ||
      !Is(static_cast<unsigned char>(ahead[taken]), kSeparator)) {
    return std::nullopt;
  }
  const char* end = text + taken + 1;
  float value = 0.0f;
  const std::from_chars_result result = FloatFromChars(text, end, value);
  if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
  input_.Pass(taken);
  return value;
}

// Leading digits without a sign, which an asterisk turns into a repeat
// count.
FreeFormRead::Scan FreeFormRead::RealLeadingDigits(int ch) {
  std::int64_t count = 0;
  do {
    number_.AddMantissaDigit(ch);
    count = Accumulate(count, ch, kMagnitudeCap);
    ch = Take();
  } while (IsDigit(ch));
  if (ch != '*') return RealMantissa(ch);
  number_.Reset();
  bool negative = false;
  if (const std::optional<Scan> decided = AfterRepeatCount(count, &ch, &negative)) {
    return *decided;
  }
  return RealAfterSign(ch, negative);
}

// `ch` follows a sign (or a repeat count); it must start the mantissa or an
// infinity or NaN.
FreeFormRead::Scan FreeFormRead::RealAfterSign(int ch, bool negative) {
  number_.SetNegative(negative);
  if (IsDigit(ch) || ch == '.') return RealMantissa(ch);
  const int upper = Upper(ch);
  if (upper == 'I' || upper == 'N') return InfinityOrNan(ch, negative);
  return Bad(ch);
}

// The rest of the mantissa, from `ch` on, and what follows it.
FreeFormRead::Scan FreeFormRead::RealMantissa(int ch) {
  for (;; ch = Take()) {
    if (IsDigit(ch)) {
      number_.AddMantissaDigit(ch);
    } else if (ch == '.' && !number_.has_point()) {
      number_.AddPoint();
    } else {
      break;
    }
  }
  if (Is(ch, kExponentLetter)) {
    ch = Take();
    if (ch == kEof) return Bad(ch);
    bool negative = false;
    if (Is(ch, kSign)) {
      negative = ch == '-';
      ch = Take();
    }
    return RealExponent(ch, negative);
  }
  // A sign straight after the mantissa starts an exponent, as in 1.5+3.
  if (Is(ch, kSign)) return RealExponent(Take(), ch == '-');
  return EndReal(ch);
}

FreeFormRead::Scan FreeFormRead::RealExponent(int ch, bool negative) {
  if (!IsDigit(ch)) return Bad(ch);
  number_.SetExponentNegative(negative);
  do {
    number_.AddExponentDigit(ch);
    ch = Take();
  } while (IsDigit(ch));
  return EndReal(ch);
}

FreeFormRead::Scan FreeFormRead::EndReal(int ch) {
  if (!EndsValue(ch)) return Bad(ch);
  PutBack(ch);
  SeparatorStep();
  if (!number_.has_digit()) return Scan::kError;
  real_ = number_.ToFloat();
  return Scan::kValue;
}

// INF, INFINITY or NAN, in either case, from its first letter `ch`; NAN
// may carry a text in parentheses.
FreeFormRead::Scan FreeFormRead::InfinityOrNan(int ch, bool negative) {
  std::uint32_t bits;
  if (Upper(ch) == 'I') {
    if (const int bad = MatchLetters("NF"); bad != kNoLookAhead)
      return Bad(bad);
    ch = Take();
    if (Upper(ch) == 'I') {
      if (const int bad = MatchLetters("NITY"); bad != kNoLookAhead) {
        return Bad(bad);
      }
      ch = Take();
    }
    bits = negative ? 0xFF800000u : 0x7F800000u;
  } else {
    if (const int bad = MatchLetters("AN"); bad != kNoLookAhead)
      return Bad(bad);
    ch = Take();
    if (ch == '(') {
      do {
        ch = Take();
        if (EndsValue(ch)) return Bad(ch);
      } while (ch != ')');
      ch = Take();
    }
    bits = negative ? 0xFFC00000u : 0x7FC00000u;
  }
  if (!EndsValue(ch)) return Bad(ch);
  PutBack(ch);
  SeparatorStep();
  real_ = BitCast<float>(bits);
  return Scan::kValue;
}

// Takes one character per letter of `upper_case`, matching either case.
// Returns kNoLookAhead when all match, else the first that does not.
int FreeFormRead::MatchLetters(std::string_view upper_case) {
  for (const char letter : upper_case) {
    const int ch = Take();
    if (Upper(ch) != letter) return ch;
  }
  return kNoLookAhead;
}

ReadOutcome FreeFormRead::Run(std::span<const ReadItem> items,
                              std::int64_t* error_line,
                              std::span<ItemSource> sources) {
  const auto fail = [error_line](std::int64_t line) {
    if (error_line != nullptr) *error_line = line;
    return kReadError;
  };
  const auto note = [sources](std::size_t i, std::int64_t line, bool null) {
    if (!sources.empty()) sources[i] = ItemSource{line, null};
  };
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ReadItem& item = items[i];
    if (repeat_left_ > 0) {
      if (repeats_value_) {
        if (item.kind != repeated_kind_) return fail(repeated_line_);
        Store(item);
      }
      note(i, repeated_line_, !repeats_value_);
      --repeat_left_;
      continue;
    }
    const Reach reach = i == 0 ? ReachFirstValue() : ReachLaterValue();
    if (reach == Reach::kEnd) return kReadEnd;
    if (reach == Reach::kNull) {
      note(i, null_line_, true);
      continue;
    }

    const Scan scan =
        item.kind == ReadItem::kInteger ? ScanInteger() : ScanReal();
    if (scan == Scan::kEnd) return kReadEnd;
    if (scan == Scan::kError) return fail(value_line_);
    if (scan == Scan::kValue) Store(item);
    note(i, value_line_, scan == Scan::kNull);
    repeat_left_ = repeat_ - 1;
    repeats_value_ = scan == Scan::kValue;
    repeated_kind_ = item.kind;
    repeated_line_ = value_line_;
  }
  return EndOfRead();
}

}  // namespace

namespace {

// Everything but a plain record, kept out of line so that ReadFreeForm
// stays a short call for the records that are.
[[gnu::noinline]] ReadOutcome ReadNotPlain(ByteInput* input, std::span<const ReadItem> items,
                                           std::int64_t* error_line,
                                           std::span<ItemSource> sources) {
  if (input == nullptr) {
    if (error_line != nullptr) *error_line = 1;
    return kReadError;
  }
  return FreeFormRead(*input, true).Run(items, error_line, sources);
}

}  // namespace

ReadOutcome ReadFreeForm(ByteInput* input, std::span<const ReadItem> items,
                         std::int64_t* error_line, std::span<ItemSource> sources) {
  if (input != nullptr && PlainRecord(*input, items, sources)) return kReadOk;
  return ReadNotPlain(input, items, error_line, sources);
}

int ReadPlainRecords(ByteInput* input, std::span<const ReadItem> items, std::size_t stride,
                     int max_records) {
  using plain::FixedKinds;
  using plain::GivenKinds;
  using plain::Records;
  if (input == nullptr) return 0;
  // The lists of the data files' records, a number and a score and a
  // number alone, with their kinds fixed; any other as its items give them.
  const ReadItem* const list = items.data();
  if (items.size() == 2 && list[0].kind == ReadItem::kInteger && list[1].kind == ReadItem::kReal) {
    return Records<FixedKinds<ReadItem::kInteger, ReadItem::kReal>>(*input, list, stride,
                                                                     max_records);
  }
  if (items.size() == 1 && list[0].kind == ReadItem::kInteger) {
    return Records<FixedKinds<ReadItem::kInteger>>(*input, list, stride, max_records);
  }
  static_assert(plain::kMaxItems == 4);
  switch (items.size()) {
    case 1:
      return Records<GivenKinds<1>>(*input, list, stride, max_records);
    case 2:
      return Records<GivenKinds<2>>(*input, list, stride, max_records);
    case 3:
      return Records<GivenKinds<3>>(*input, list, stride, max_records);
    case 4:
      return Records<GivenKinds<4>>(*input, list, stride, max_records);
    default:
      return 0;
  }
}

ReadOutcome ReadFreeFormGeneral(ByteInput* input,
                                std::span<const ReadItem> items,
                                std::int64_t* error_line,
                                std::span<ItemSource> sources) {
  if (input == nullptr) {
    if (error_line != nullptr) *error_line = 1;
    return kReadError;
  }
  return FreeFormRead(*input, false).Run(items, error_line, sources);
}

}  // namespace kestravoln
