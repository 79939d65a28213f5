#include "freeform/plain_records.h"

#include <array>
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

// What may end a plain value: a blank or a line end after any value, a
// comma or a semicolon after one that another value follows. The stop byte
// behind the block ends none.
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
// looking for its end: the stop byte behind it is no digit, blank, point or
// separator, so every run of those ends there at the latest, and a value
// that reaches it is not plain.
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

// A real at `p`: digits with at most one point, at least one digit, at most
// kPlainRealLength bytes. Returns where it ends, or null when there is none
// there. The digits, the point left out, make an integer m; where it is at
// most 2^24 with at most 10 decimals, the real is m / 10^decimals in single
// precision, else the conversion of the text.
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
