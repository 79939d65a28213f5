#include "matching/mark_index.h"

#include <algorithm>
#include <bit>

namespace kestravoln {

void MarkIndex::Build(const MarkTable& marks) {
  marks_ = &marks;
  count_ = marks.count;
  pairs_ = 0;
  // At least twice as many places as records, and two at the least.
  const std::uint32_t places = std::bit_ceil(static_cast<std::uint32_t>(std::max(2 * count_, 2)));
  mask_ = places - 1;
  shift_ = 32 - std::countr_zero(places);
  std::fill_n(places_.begin(), std::min(places, used_places_), 0u);
  used_places_ = std::max(places, used_places_);
  // The records from the last to the first: each goes in front of those of
  // its number already placed, so that a place ends with the number's first
  // slot and the slots follow each other in file order. A record with k
  // later ones of its number makes k pairs.
  for (int k = count_ - 1; k >= 0; --k) {
    const std::int32_t number = marks.slots[k].number;
    for (std::uint32_t place = PlaceOf(number);; place = (place + 1) & mask_) {
      const std::uint32_t entry = places_[place];
      // No slot is taken while the index is built.
      const std::uint32_t first = entry & kSlotBits;
      if (entry == 0) {
        next_same_[k] = kNone;
        places_[place] = (1u << 16) | static_cast<std::uint32_t>(k + 1);
        break;
      }
      if (marks.slots[first - 1].number == number) {
        const std::uint32_t later = entry >> 16;
        next_same_[k] = static_cast<std::int16_t>(first - 1);
        pairs_ += later;
        places_[place] = ((later + 1) << 16) | static_cast<std::uint32_t>(k + 1);
        break;
      }
    }
  }
}

}  // namespace kestravoln
