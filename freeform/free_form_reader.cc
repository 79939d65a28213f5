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

// One read, the plain reals by their short path or not.
ReadOutcome Read(ByteInput* input, std::span<const ReadItem> items, std::int64_t* error_line,
                 std::span<ItemSource> sources, bool plain_reals) {
  if (input == nullptr) {
    if (error_line != nullptr) *error_line = 1;
    return kReadError;
  }
  return FreeFormRead(*input, plain_reals).Run(items, error_line, sources);
}

}  // namespace

ReadOutcome ReadFreeForm(ByteInput* input, std::span<const ReadItem> items,
                         std::int64_t* error_line, std::span<ItemSource> sources) {
  return Read(input, items, error_line, sources, true);
}

ReadOutcome ReadFreeFormGeneral(ByteInput* input, std::span<const ReadItem> items,
                                std::int64_t* error_line, std::span<ItemSource> sources) {
  return Read(input, items, error_line, sources, false);
}

}  // namespace kestravoln
