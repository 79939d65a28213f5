#include "freeform/plain_records.h"

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>

#include "base/number_conversions.h"

namespace kestravoln {
namespace {

// The program reads one or two items a record; longer lists go the general
// way.
constexpr std::size_t kMaxItems = 4;
constexpr std::ptrdiff_t kPlainRealLength = 24;
constexpr std::uint32_t kExactLimit = std::uint32_t{1} << 24;
constexpr float kPowersOf10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// The value of a digit, or 10 and more for any other byte (the stop byte
// among them).
inline unsigned DigitValue(char c) { return static_cast<unsigned char>(c) - unsigned{'0'}; }

// The scans below run over the bytes of the read-ahead block without
// looking for its end: the stop byte behind it is no digit, blank, point or
// separator, so every run of those ends there at the latest, and a value
// that reaches it is not plain (it may go on in the next block).
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
inline const char* SkipBlanks(const char* p) {
  while (IsBlank(*p)) ++p;
  return p;
}

// The digits from `p` on, accumulated in `value` (modulo 2^64 past 19 of
// them). Returns where they end.
[[gnu::always_inline]] inline const char* Digits(const char* p, std::uint64_t& value) {
  for (unsigned digit; (digit = DigitValue(*p)) < 10; ++p) value = value * 10 + digit;
  return p;
}

// Eight bytes from `p` as one word, the first byte the lowest.
inline std::uint64_t EightBytes(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// How many of the eight bytes of `word`, from the first, are digits. A
// byte b is a digit when b - '0' and b + (127 - '9') both leave its top bit
// clear; a borrow or a carry crosses into the next byte only from a byte
// that is no digit, so the first such byte is found right.
inline int LeadingDigits(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  const std::uint64_t not_digit =
      ((word - '0' * kOnes) | (word + (127 - '9') * kOnes)) & (0x80 * kOnes);
  return not_digit == 0 ? 8 : std::countr_zero(not_digit) / 8;
}

// The value of the first `count` (1 to 8) digits of `word`: they are moved
// to its top, behind zeros, and joined two, four and eight at a time.
inline std::uint32_t ValueOfDigits(std::uint64_t word, int count) {
  word = (word << (8 * (8 - count))) & 0x0F0F0F0F0F0F0F0F;
  word = (word * (10 * 256 + 1)) >> 8 & 0x00FF00FF00FF00FF;
  word = (word * (100 * 65536 + 1)) >> 16 & 0x0000FFFF0000FFFF;
  return static_cast<std::uint32_t>((word * (10000 * 4294967296 + 1)) >> 32);
}

// An integer at `p`: 1 to 10 digits within range. Returns where it ends,
// or null when there is none there. `end` is where the block's stop byte
// stands: where eight bytes can be read before it, up to eight digits are
// taken at once.
[[gnu::always_inline]] inline const char* Integer(const char* p, const char* end,
                                                  std::int32_t& out) {
  if (end - p >= 8) {
    const std::uint64_t word = EightBytes(p);
    const int count = LeadingDigits(word);
    if (count == 0) return nullptr;
    if (count < 8) {
      // At most seven digits: within range.
      out = static_cast<std::int32_t>(ValueOfDigits(word, count));
      return p + count;
    }
  }
  std::uint64_t value = DigitValue(*p);
  if (value >= 10) return nullptr;
  const char* const digits_end = Digits(p + 1, value);
  if (digits_end - p > 10 ||
      value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    return nullptr;
  }
  out = static_cast<std::int32_t>(value);
  return digits_end;
}

// A real at `p`: digits with at most one point, at least one digit, at most
// kPlainRealLength bytes. Returns where it ends, or null when there is none
// there. The digits, the point left out, make an integer m; where it is at
// most 2^24 with at most 10 decimals, the real is m / 10^decimals in single
// precision, else the conversion of the text.
[[gnu::always_inline]] inline const char* Real(const char* p, float& out) {
  std::uint64_t m = 0;
  const char* end = Digits(p, m);
  std::ptrdiff_t decimals = 0;
  if (*end == '.') {
    const char* const first = end + 1;
    end = Digits(first, m);
    decimals = end - first;
    if (end - p == 1) return nullptr;  // a point alone
  } else if (end == p) {
    return nullptr;  // no digit
  }
  const std::ptrdiff_t length = end - p;
  if (length > kPlainRealLength) return nullptr;
  // Fewer than 20 digits leave m exact; at most 10 bytes hold at most 9
  // decimals.
  if (length <= 10 ? m <= kExactLimit : m <= kExactLimit && length < 20 && decimals <= 10) {
    out = static_cast<float>(static_cast<std::uint32_t>(m)) / kPowersOf10[decimals];
    return end;
  }
  const std::from_chars_result result = FloatFromChars(p, end, out);
  return result.ec == std::errc() && result.ptr == end ? end : nullptr;
}

// What stands between two values at `p`, where the first ended: blanks, or
// a comma or a semicolon with blanks around it. Returns where the second
// begins, or null when the first did not end there.
[[gnu::always_inline]] inline const char* Between(const char* p) {
  // A comma and one blank, as most files have them, first.
  if (p[0] == ',' && p[1] == ' ' && !IsBlank(p[2])) return p + 2;
  if (*p == ',' || *p == ';') return SkipBlanks(p + 1);
  if (!IsBlank(*p)) return nullptr;
  p = SkipBlanks(p + 1);
  return *p == ',' || *p == ';' ? SkipBlanks(p + 1) : p;
}

// The end of the record at `p`, where its last value ended: blanks, an
// optional CR and the LF. Returns where the next line begins, or null when
// the line does not end there (a lone CR among them, and the stop byte).
[[gnu::always_inline]] inline const char* LineEnd(const char* p) {
  // CR LF straight after the value, as most files have it, first.
  if (p[0] == '\r' && p[1] == '\n') return p + 2;
  if (IsBlank(*p)) p = SkipBlanks(p + 1);
  if (*p == '\r') ++p;
  return *p == '\n' ? p + 1 : nullptr;
}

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
// the kinds of `items`; `end` is where the block's stop byte stands.
// Returns where the next line begins, behind the record's LF, or null when
// the record is not plain.
template <typename Kinds>
[[gnu::always_inline]] inline const char* Scan(const char* p, const char* end,
                                               const ReadItem* items, std::int32_t* integers,
                                               float* reals) {
  p = SkipBlanks(p);
#pragma GCC unroll 4
  for (std::size_t i = 0; i < Kinds::kItems; ++i) {
    if (i > 0 && (p = Between(p)) == nullptr) return nullptr;
    p = Kinds::Of(items, i) == ReadItem::kInteger ? Integer(p, end, integers[i])
                                                   : Real(p, reals[i]);
    if (p == nullptr) return nullptr;
  }
  return LineEnd(p);
}

template <typename Kinds>
int Records(ByteInput& input, const ReadItem* items, std::size_t stride, int max_records) {
  const std::string_view ahead = input.Ahead();
  const char* p = ahead.data();
  const char* const end = p + ahead.size();
  // The destinations of the first record, each a member of the first slot.
  char* at[Kinds::kItems];
#pragma GCC unroll 4
  for (std::size_t i = 0; i < Kinds::kItems; ++i) {
    at[i] = Kinds::Of(items, i) == ReadItem::kInteger ? reinterpret_cast<char*>(items[i].integer)
                                                       : reinterpret_cast<char*>(items[i].real);
  }
  int n = 0;
  // The offset of the slot being read from the first.
  for (std::size_t offset = 0; n < max_records; ++n, offset += stride) {
    // Only the places of the items' kinds are written and read.
    std::int32_t integers[Kinds::kItems] = {};
    float reals[Kinds::kItems] = {};
    const char* const next = Scan<Kinds>(p, end, items, integers, reals);
    if (next == nullptr) break;
#pragma GCC unroll 4
    for (std::size_t i = 0; i < Kinds::kItems; ++i) {
      if (Kinds::Of(items, i) == ReadItem::kInteger) {
        std::memcpy(at[i] + offset, &integers[i], sizeof integers[i]);
      } else {
        std::memcpy(at[i] + offset, &reals[i], sizeof reals[i]);
      }
    }
    p = next;
  }
  input.PassLines(static_cast<std::size_t>(p - ahead.data()), n);
  return n;
}

}  // namespace

int ReadPlainRecords(ByteInput* input, std::span<const ReadItem> items, std::size_t stride,
                     int max_records) {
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
  static_assert(kMaxItems == 4);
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

}  // namespace kestravoln
