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
  // Back to an index of no records: two places, free. The next Build
  // clears what it needs of the others.
  void Clear() {
    count_ = 0;
    pairs_ = 0;
    places_[0] = places_[1] = 0;
    mask_ = 1;
    shift_ = 31;
  }

  // The first slot (from 0), in file order, whose number was `number` and
  // that no call of TakeFirst has given yet; kNone when there is none.
  int FirstWith(std::int32_t number) const {
    const std::uint32_t* const place = PlaceWith(number);
    return place == nullptr ? kNone : static_cast<int>(*place & kSlotBits) - 1;
  }
  // The same slot, taken: the next call for the number gives the next one,
  // so that the calls for one number give its slots in file order, each
  // once. Matching gives each record so taken a number of its own
  // (kUsedMark); the index allows for that, and for no other change of the
  // table's numbers.
  int TakeFirst(std::int32_t number) {
    std::uint32_t* const place = const_cast<std::uint32_t*>(PlaceWith(number));
    if (place == nullptr) return kNone;
    const std::uint32_t entry = *place;
    const int slot = static_cast<int>(entry & kSlotBits) - 1;
    // 1 + the next slot, or kAllTaken after the last.
    *place = (entry & ~kSlotBits) | static_cast<std::uint16_t>(next_same_[slot] + 1);
    return slot;
  }
  // The next slot after `slot` with the same number, or kNone.
  int NextWithSameNumber(int slot) const { return next_same_[slot]; }
  // How many pairs of records share a number.
  std::int64_t PairCount() const { return pairs_; }

 private:
  // The numbers are kept in an open-addressed table of places: a number's
  // place is the top bits of its product with an odd constant near 2^32 /
  // golden ratio (consecutive numbers land far apart), or the next free
  // place after it. The table has at least twice as many places as there
  // are records, so a lookup passes over few places. Each place that holds
  // a number holds, in its low 16 bits, 1 + the first of its slots not
  // taken yet (kAllTaken, 0, once every one is), and in its high 16 bits
  // how many records carry the number, at least 1; 0 is a free place. The
  // number itself is read from the mark table, at that first slot.
  static constexpr std::uint32_t kSlotBits = 0xFFFF;
  static constexpr std::uint32_t kAllTaken = 0;
  static_assert(kMaxRecords < kSlotBits && kNone + 1 == kAllTaken);
  static constexpr int kMaxPlaces = 4096;  // twice kMaxRecords, a power of two
  static_assert(kMaxPlaces >= 2 * kMaxRecords);

  std::uint32_t PlaceOf(std::int32_t number) const {
    return (static_cast<std::uint32_t>(number) * 0x9E3779B1u) >> shift_;
  }
  // The place of `number` while a slot of it is not taken yet, or null.
  const std::uint32_t* PlaceWith(std::int32_t number) const {
    for (std::uint32_t place = PlaceOf(number);; place = (place + 1) & mask_) {
      const std::uint32_t entry = places_[place];
      if (entry == 0) return nullptr;
      // The place's first slot not taken yet carries its number still.
      const std::uint32_t first = entry & kSlotBits;
      if (first != kAllTaken && marks_->slots[first - 1].number == number) return &places_[place];
    }
  }

  const MarkTable* marks_ = nullptr;
  int count_ = 0;
  // How many of the first places may hold a number: those of the builds
  // before, which the next Build clears. The places beyond are free, as
  // they are when the index is made, so that the first Build of an index
  // clears none.
  std::uint32_t used_places_ = 0;
  std::uint32_t mask_ = 1;  // places - 1
  int shift_ = 31;          // 32 - log2(places)
  std::int64_t pairs_ = 0;
  std::array<std::uint32_t, kMaxPlaces> places_{};
  std::array<std::int16_t, kMaxRecords> next_same_{};
};

}  // namespace kestravoln

#endif  // KESTRAVOLN_MATCHING_MARK_INDEX_H_
