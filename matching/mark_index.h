// An index over the mark table by number, taken on the numbers as read:
// which records carry a number, in file order, and for each record the next
// one that carries its number. What a lookup costs does not depend on how
// the numbers lie: a class's consecutive numbers and numbers spread over
// five digits take the same few steps.
#ifndef KESTRAVOLN_MATCHING_MARK_INDEX_H_
#define KESTRAVOLN_MATCHING_MARK_INDEX_H_

#include <array>
#include <cstdint>

#include "matching/tables.h"

namespace kestravoln {

class MarkIndex {
 public:
  static constexpr int kNone = -1;

  // Indexes marks.slots[0 .. marks.count - 1] by their numbers as they
  // stand now. The index reads `marks` again while it is used, and takes
  // only the changes that matching makes (below).
  void Build(const MarkTable& marks);
  // Back to an index of no records, as it is made: one place, free. The
  // next Build clears what it needs of the others.
  void Clear() {
    pairs_ = 0;
    places_[0] = 0;
    mask_ = 0;
    bits_ = 0;
  }

  // The first slot (from 0), in file order, whose number was `number` and
  // that no call of TakeFirst has given yet; kNone when there is none.
  int FirstWith(std::int32_t number) const {
    const std::uint16_t* const place = PlaceWith(number);
    return place == nullptr ? kNone : *place - 1;
  }
  // The same slot, taken: the next call for the number gives the next one,
  // so that the calls for one number give its slots in file order, each
  // once. Matching gives each record so taken a number of its own
  // (kUsedMark); the index allows for that, and for no other change of the
  // table's numbers.
  int TakeFirst(std::int32_t number) {
    std::uint16_t* const place = const_cast<std::uint16_t*>(PlaceWith(number));
    if (place == nullptr) return kNone;
    const int slot = *place - 1;
    const std::uint16_t next = NextPlusOne(slot);
    *place = next != 0 ? next : kAllTaken;
    return slot;
  }
  // The next slot after `slot` with the same number, or kNone.
  int NextWithSameNumber(int slot) const { return NextPlusOne(slot) - 1; }
  // How many pairs of records share a number.
  std::int64_t PairCount() const { return pairs_; }

 private:
  // The numbers are kept in an open-addressed table of places: a number's
  // place is the top bits_ bits of its product with an odd constant near
  // 2^32 / golden ratio (consecutive numbers land far apart), or the next
  // free place after it. The table has at least twice as many places as
  // there are records, so a lookup passes over few places. A place that
  // holds a number holds 1 + the first of its slots not taken yet, or
  // kAllTaken once every one is; 0 is a free place. The number itself is
  // read from the mark table, at that first slot.
  static constexpr std::uint16_t kAllTaken = 0xFFFF;
  static_assert(kMaxRecords < kAllTaken);
  static constexpr int kMaxPlaces = 4096;  // twice kMaxRecords, a power of two
  static_assert(kMaxPlaces >= 2 * kMaxRecords);
  // Places to a page of memory: the first Build writes one in each page of
  // the table before it reads any (see mark_index.cc).
  static constexpr std::uint32_t kPlacesToAPage = 4096 / sizeof(std::uint16_t);

  std::uint32_t PlaceOf(std::int32_t number) const {
    const std::uint32_t product = static_cast<std::uint32_t>(number) * 0x9E3779B1u;
    return static_cast<std::uint32_t>((std::uint64_t{product} << bits_) >> 32);
  }
  // The place of `number` while a slot of it is not taken yet, or null.
  const std::uint16_t* PlaceWith(std::int32_t number) const {
    for (std::uint32_t place = PlaceOf(number);; place = (place + 1) & mask_) {
      const std::uint16_t first = places_[place];
      if (first == 0) return nullptr;
      // The place's first slot not taken yet carries its number still.
      if (first != kAllTaken && marks_->slots[first - 1].number == number) return &places_[place];
    }
  }
  // 1 + the slot after `slot` with the same number, or 0.
  std::uint16_t NextPlusOne(int slot) const {
    return static_cast<std::uint16_t>(next_and_later_[slot]);
  }

  const MarkTable* marks_ = nullptr;
  // How many of the first places may hold a number: those of the builds
  // before, which the next Build clears. The places beyond are free, as
  // they are when the index is made, so that the first Build of an index
  // clears none.
  std::uint32_t used_places_ = 0;
  // places - 1 and log2(places); every member starts as zero bits, so that
  // an index in static storage takes no page of the program's file.
  std::uint32_t mask_ = 0;
  int bits_ = 0;
  std::int64_t pairs_ = 0;
  std::array<std::uint16_t, kMaxPlaces> places_{};
  // For each slot, in the low 16 bits 1 + the next slot with its number (0
  // for none), in the high 16 bits how many later slots have its number.
  std::array<std::uint32_t, kMaxRecords> next_and_later_{};
};

}  // namespace kestravoln

#endif  // KESTRAVOLN_MATCHING_MARK_INDEX_H_
