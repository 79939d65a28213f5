// Fuzz target: the free-form reader on arbitrary bytes, read as a data file
// with the item lists the program uses (an integer and a real for a mark
// record, one integer for a roster entry) and with longer lists.
//
// No result is known in advance. What every input must satisfy:
// - The same read twice gives the same outcome, the same next position and
//   the same values as bit patterns, whether the bytes come from memory or
//   in blocks of any size; an item left null keeps whatever it held.
// - A read that fails with an error touches no item after the failing one:
//   with more items behind the list it fails the same way, at the same
//   position and line, and the added items keep their sentinels. A read that
//   ends ok fills its items the same way when more items follow.
// - Every read that ends ok has taken at least one byte, so that loading a
//   file always comes to an end.
// - A NaN is stored only as one of the two quiet NaNs.
// - The line of an error lies between the line the read began on and the
//   line it stopped on; the byte input counts exactly the LF bytes taken.
// - The short path for plain reals changes nothing: record after record,
//   from memory and in blocks, ReadFreeForm and
//   ReadFreeFormGeneral give the same outcomes, error lines, values, sources
//   and next positions.
// - Loading as the program loads (the plain records that come next with
//   ReadPlainRecords into a table's slots, then one with ReadFreeForm) fills
//   the same slots with the same values, reads as many records, ends with
//   the same read and stops at the same place as ReadFreeFormGeneral record
//   by record.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "freeform/free_form_reader.h"
#include "freeform/plain_records.h"
#include "streams/byte_input.h"

namespace kestravoln {
namespace {

// How the bytes reach the reader.
struct Source {
  std::size_t block = 0;  // 0: one block in memory; else the size of a block
};

// Values an item holds before a read, as bit patterns. The reals are
// signalling NaNs, which no read can store.
struct Sentinels {
  std::uint32_t integer;
  std::uint32_t real;
};
constexpr Sentinels kFirstSentinels{0x8A5A5A5Au, 0x7FA5A5A5u};
constexpr Sentinels kSecondSentinels{0x3C3C3C3Cu, 0xFF9A9A9Au};

struct Outcome {
  ReadOutcome outcome = kReadOk;
  std::vector<std::uint32_t> values;  // every item afterwards, as bits
  std::int64_t position = 0;          // bytes taken from the input
  std::int64_t line_ends = 0;        // as the byte input counted them
  std::int64_t error_line = 0;        // for kReadError only
};

[[noreturn]] void Fail(const char* what, std::string_view bytes,
                       std::string_view kinds) {
  std::fprintf(stderr, "free-form property violated: %s (items \"%.*s\", %zu bytes)\n",
               what, static_cast<int>(kinds.size()), kinds.data(), bytes.size());
  std::abort();
}

// Hands out the bytes `block` at a time and counts what was handed out.
struct Feed {
  std::string_view bytes;
  std::size_t at = 0;
  std::size_t block = 1;

  static std::ptrdiff_t Fill(void* context, char* buffer, std::size_t capacity) {
    auto* feed = static_cast<Feed*>(context);
    const std::size_t n =
        std::min({feed->block, capacity, feed->bytes.size() - feed->at});
    std::memcpy(buffer, feed->bytes.data() + feed->at, n);
    feed->at += n;
    return static_cast<std::ptrdiff_t>(n);
  }
};

// An input over `bytes` as `source` says, kept with what it needs.
class Input {
 public:
  Input(std::string_view bytes, Source source)
      : bytes_(bytes), feed_{bytes, 0, source.block} {
    if (source.block == 0) {
      memory_ = std::make_unique<ByteInput>(bytes);
    } else {
      memory_ = std::make_unique<ByteInput>(&Feed::Fill, &feed_, source.block);
    }
  }
  ByteInput& get() { return *memory_; }
  // The bytes taken so far; passes over the rest of the input to count them.
  std::int64_t DrainPosition() {
    std::int64_t rest = 0;
    while (memory_->Next() != ByteInput::kEnd) ++rest;
    return static_cast<std::int64_t>(bytes_.size()) - rest;
  }

 private:
  std::string_view bytes_;
  Feed feed_;
  std::unique_ptr<ByteInput> memory_;
};

// The destinations of one read: one integer and one real per item, of which
// the item's kind uses one.
struct Items {
  Items(std::string_view kinds, Sentinels sentinels)
      : integers(kinds.size(), std::bit_cast<std::int32_t>(sentinels.integer)),
        reals(kinds.size(), std::bit_cast<float>(sentinels.real)) {
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      list.push_back(kinds[i] == 'i' ? ReadItem::Integer(&integers[i])
                                     : ReadItem::Real(&reals[i]));
    }
  }
  std::vector<std::uint32_t> Bits() const {
    std::vector<std::uint32_t> bits;
    for (const ReadItem& item : list) {
      bits.push_back(item.kind == ReadItem::kInteger
                         ? std::bit_cast<std::uint32_t>(*item.integer)
                         : std::bit_cast<std::uint32_t>(*item.real));
    }
    return bits;
  }
  std::vector<std::int32_t> integers;
  std::vector<float> reals;
  std::vector<ReadItem> list;
};

// The line ends among the first `upto` bytes: each LF, and each CR that no
// LF follows (in the whole input, at its end too).
std::int64_t CountLineEnds(std::string_view bytes, std::int64_t upto) {
  std::int64_t ends = 0;
  for (std::int64_t i = 0; i < upto; ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    if (bytes[at] == '\n' || (bytes[at] == '\r' && (at + 1 == bytes.size() || bytes[at + 1] != '\n')))
      ++ends;
  }
  return ends;
}

void CheckValues(const Outcome& o, std::string_view kinds, Sentinels sentinels,
                 std::string_view bytes) {
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (kinds[i] != 'r') continue;
    const std::uint32_t bits = o.values[i];
    const bool nan = (bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0;
    if (nan && bits != sentinels.real && bits != 0x7FC00000u && bits != 0xFFC00000u) {
      Fail("a NaN other than the two quiet ones was stored", bytes, kinds);
    }
  }
}

// One read from the start of `bytes`.
Outcome ReadOnce(std::string_view bytes, std::string_view kinds, Source source,
                 Sentinels sentinels) {
  Input input(bytes, source);
  Items items(kinds, sentinels);
  Outcome o;
  o.outcome = ReadFreeForm(&input.get(), items.list, &o.error_line);
  if (o.outcome != kReadError) o.error_line = 0;
  o.values = items.Bits();
  o.line_ends = input.get().line_ends();
  o.position = input.DrainPosition();
  if (o.line_ends != CountLineEnds(bytes, o.position)) {
    Fail("the byte input miscounted the line ends", bytes, kinds);
  }
  if (o.outcome == kReadOk && o.position == 0) {
    Fail("a read ended ok without taking a byte", bytes, kinds);
  }
  if (o.outcome == kReadError && (o.error_line < 1 || o.error_line > o.line_ends + 1)) {
    Fail("the error line lies outside the lines read", bytes, kinds);
  }
  CheckValues(o, kinds, sentinels, bytes);
  return o;
}

bool SameRead(const Outcome& a, const Outcome& b) {
  return a.outcome == b.outcome && a.position == b.position &&
         a.line_ends == b.line_ends && a.error_line == b.error_line;
}

// The same values, allowing an item left null to keep its own sentinel.
bool SameValues(const Outcome& a, Sentinels sa, const Outcome& b, Sentinels sb,
                std::string_view kinds) {
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const bool integer = kinds[i] == 'i';
    const bool kept = a.values[i] == (integer ? sa.integer : sa.real) &&
                      b.values[i] == (integer ? sb.integer : sb.real);
    if (!kept && a.values[i] != b.values[i]) return false;
  }
  return true;
}

void CheckOneList(std::string_view bytes, std::string_view kinds) {
  const Outcome first = ReadOnce(bytes, kinds, Source{0}, kFirstSentinels);
  // Again, with other sentinels and with the bytes in blocks.
  const std::size_t blocks[] = {1, 2 + bytes.size() % 7};
  for (std::size_t block : blocks) {
    const Outcome again = ReadOnce(bytes, kinds, Source{block}, kSecondSentinels);
    if (!SameRead(first, again)) {
      Fail("the same read gave another outcome, position or line", bytes, kinds);
    }
    if (!SameValues(first, kFirstSentinels, again, kSecondSentinels, kinds)) {
      Fail("the same read gave other values", bytes, kinds);
    }
  }
}

// `kinds` read with `more` items behind it.
void CheckExtension(std::string_view bytes, std::string_view kinds,
                    std::string_view more) {
  const std::string longer = std::string(kinds) + std::string(more);
  const Outcome shorter = ReadOnce(bytes, kinds, Source{0}, kFirstSentinels);
  const Outcome extended = ReadOnce(bytes, longer, Source{0}, kFirstSentinels);
  const auto prefix_same = [&] {
    return std::equal(shorter.values.begin(), shorter.values.end(),
                      extended.values.begin());
  };
  if (shorter.outcome == kReadError) {
    if (!SameRead(shorter, extended) || !prefix_same()) {
      Fail("a failing read went on differently with more items", bytes, longer);
    }
    for (std::size_t i = kinds.size(); i < longer.size(); ++i) {
      const std::uint32_t sentinel =
          longer[i] == 'i' ? kFirstSentinels.integer : kFirstSentinels.real;
      if (extended.values[i] != sentinel) {
        Fail("a read touched an item after the one that failed", bytes, longer);
      }
    }
  } else if (shorter.outcome == kReadOk && !prefix_same()) {
    Fail("more items changed the values of the first ones", bytes, longer);
  }
}

// Reads record after record as the loading does, at most 2000 reads, up to
// the first read that does not end ok.
std::vector<Outcome> Load(std::string_view bytes, std::string_view kinds,
                          std::size_t block) {
  Feed feed{bytes, 0, block};
  ByteInput input(&Feed::Fill, &feed, block);
  std::vector<Outcome> reads;
  std::int64_t before = 0;
  for (int i = 0; i < 2000; ++i) {
    Items items(kinds, kFirstSentinels);
    const std::int64_t lines_before = input.line_ends();
    Outcome o;
    o.outcome = ReadFreeForm(&input, items.list, &o.error_line);
    if (o.outcome != kReadError) o.error_line = 0;
    o.values = items.Bits();
    o.line_ends = input.line_ends();
    // The bytes taken: those handed out but the ones still ahead in the
    // block (a byte looked at behind a CR, with one-byte blocks).
    o.position = static_cast<std::int64_t>(feed.at - input.Ahead().size());
    if (o.outcome == kReadOk && o.position <= before) {
      Fail("a read in the middle of a file ended ok without taking a byte", bytes, kinds);
    }
    if (o.outcome == kReadError &&
        (o.error_line < lines_before + 1 || o.error_line > o.line_ends + 1)) {
      Fail("the error line lies outside the lines of its read", bytes, kinds);
    }
    CheckValues(o, kinds, kFirstSentinels, bytes);
    before = o.position;
    reads.push_back(std::move(o));
    if (reads.back().outcome != kReadOk) break;
  }
  return reads;
}

void CheckLoad(std::string_view bytes, std::string_view kinds) {
  const std::vector<Outcome> bytewise = Load(bytes, kinds, 1);
  const std::vector<Outcome> blockwise = Load(bytes, kinds, 3 + bytes.size() % 11);
  if (bytewise.size() != blockwise.size()) {
    Fail("loading in blocks read another number of records", bytes, kinds);
  }
  for (std::size_t i = 0; i < bytewise.size(); ++i) {
    const Outcome& a = bytewise[i];
    const Outcome& b = blockwise[i];
    if (a.outcome != b.outcome || a.line_ends != b.line_ends ||
        a.error_line != b.error_line ||
        (a.outcome == kReadOk && a.values != b.values)) {
      Fail("loading in blocks gave another record", bytes, kinds);
    }
  }
}

// Loads record after record with both paths side by side, from memory and
// in blocks of a size that puts block edges inside values, up to the first
// read that does not end ok or 2000 reads.
void CheckShortPaths(std::string_view bytes, std::string_view kinds) {
  const std::size_t blocks[] = {0, 2 + bytes.size() % 13};
  for (const std::size_t block : blocks) {
    Input fast(bytes, Source{block});
    Input general(bytes, Source{block});
    for (int i = 0; i < 2000; ++i) {
      Items fast_items(kinds, kFirstSentinels);
      Items general_items(kinds, kFirstSentinels);
      std::vector<ItemSource> fast_sources(kinds.size());
      std::vector<ItemSource> general_sources(kinds.size());
      std::int64_t fast_line = 0;
      std::int64_t general_line = 0;
      const ReadOutcome fast_outcome =
          ReadFreeForm(&fast.get(), fast_items.list, &fast_line, fast_sources);
      const ReadOutcome general_outcome = ReadFreeFormGeneral(
          &general.get(), general_items.list, &general_line, general_sources);
      bool same = fast_outcome == general_outcome &&
                  fast_items.Bits() == general_items.Bits() &&
                  fast.get().line_ends() == general.get().line_ends() &&
                  (fast_outcome != kReadError || fast_line == general_line);
      for (std::size_t j = 0; same && fast_outcome == kReadOk && j < kinds.size(); ++j) {
        same = fast_sources[j].line == general_sources[j].line &&
               fast_sources[j].null == general_sources[j].null;
      }
      if (!same) Fail("the short paths read otherwise", bytes, kinds);
      if (fast_outcome != kReadOk) break;
    }
    if (fast.DrainPosition() != general.DrainPosition()) {
      Fail("the short paths stopped elsewhere", bytes, kinds);
    }
  }
}

// A table's slot, with room for the items of every list checked here.
struct TableSlot {
  std::uint32_t integers[4];
  std::uint32_t reals[4];
};

struct TableLoad {
  std::vector<TableSlot> slots;
  int read = 0;
  ReadOutcome outcome = kReadOk;
  std::int64_t error_line = 0;
  std::int64_t line_ends = 0;
  std::int64_t position = 0;
};

TableLoad LoadTable(std::string_view bytes, std::string_view kinds, std::size_t block,
                    bool in_rows) {
  constexpr int kSlots = 64;
  TableSlot preset;
  std::fill(std::begin(preset.integers), std::end(preset.integers), kFirstSentinels.integer);
  std::fill(std::begin(preset.reals), std::end(preset.reals), kFirstSentinels.real);
  TableLoad load;
  load.slots.assign(kSlots, preset);
  Input input(bytes, Source{block});
  const auto items_of = [&](int slot) {
    std::vector<ReadItem> items;
    TableSlot& s = load.slots[static_cast<std::size_t>(slot)];
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      items.push_back(kinds[i] == 'i'
                          ? ReadItem::Integer(reinterpret_cast<std::int32_t*>(&s.integers[i]))
                          : ReadItem::Real(reinterpret_cast<float*>(&s.reals[i])));
    }
    return items;
  };
  while (load.read < kSlots) {
    if (in_rows) {
      load.read += ReadPlainRecords(&input.get(), items_of(load.read), sizeof(TableSlot),
                                    kSlots - load.read);
      if (load.read == kSlots) break;
    }
    const std::vector<ReadItem> items = items_of(load.read);
    load.outcome = in_rows ? ReadFreeForm(&input.get(), items, &load.error_line)
                           : ReadFreeFormGeneral(&input.get(), items, &load.error_line);
    if (load.outcome != kReadOk) break;
    ++load.read;
  }
  load.line_ends = input.get().line_ends();
  load.position = input.DrainPosition();
  return load;
}

void CheckRecordsInARow(std::string_view bytes, std::string_view kinds) {
  for (const std::size_t block : {std::size_t{0}, 2 + bytes.size() % 17}) {
    const TableLoad rows = LoadTable(bytes, kinds, block, true);
    const TableLoad one_by_one = LoadTable(bytes, kinds, block, false);
    bool same = rows.read == one_by_one.read && rows.outcome == one_by_one.outcome &&
                rows.line_ends == one_by_one.line_ends &&
                rows.position == one_by_one.position &&
                (rows.outcome != kReadError || rows.error_line == one_by_one.error_line);
    for (std::size_t k = 0; same && k < rows.slots.size(); ++k) {
      same = std::equal(std::begin(rows.slots[k].integers), std::end(rows.slots[k].integers),
                        std::begin(one_by_one.slots[k].integers)) &&
             std::equal(std::begin(rows.slots[k].reals), std::end(rows.slots[k].reals),
                        std::begin(one_by_one.slots[k].reals));
    }
    if (!same) Fail("loading plain records in a row read otherwise", bytes, kinds);
  }
}

}  // namespace
}  // namespace kestravoln

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestravoln;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kMark = "ir";
  constexpr std::string_view kRoster = "i";
  for (std::string_view kinds : {kMark, kRoster}) {
    CheckOneList(bytes, kinds);
    CheckLoad(bytes, kinds);
  }
  CheckShortPaths(bytes, kMark);
  CheckShortPaths(bytes, "rrr");
  CheckRecordsInARow(bytes, kMark);
  CheckRecordsInARow(bytes, kRoster);
  CheckRecordsInARow(bytes, "riir");
  // The mark list is the roster list with a real behind it.
  CheckExtension(bytes, kRoster, "r");
  CheckExtension(bytes, kRoster, "i");
  CheckExtension(bytes, kMark, "ir");
  CheckExtension(bytes, kMark, "ri");
  return 0;
}
