#include "matching/mark_index.h"

#include <algorithm>
#include <bit>

namespace kestravoln {

void MarkIndex::Build(const MarkTable& marks) {
  marks_ = &marks;
  const int count = marks.count;
  pairs_ = 0;
  // At least twice as many places as records, one at the least.
  const std::uint32_t places = std::bit_ceil(static_cast<std::uint32_t>(std::max(2 * count, 1)));
  mask_ = places - 1;
  bits_ = std::countr_zero(places);
  std::fill_n(places_.begin(), std::min(places, used_places_), std::uint16_t{0});
  // The places never used are free already. Where the index is in static
  // storage, a page of them that is read before it is written is made
  // twice (the system's page of zeros given, then a copy when written):
  // one place in each of their pages, and the last, is written first.
  for (std::uint32_t place = used_places_; place < places; place += kPlacesToAPage) {
    places_[place] = 0;
  }
  if (places > used_places_) places_[places - 1] = 0;
  used_places_ = std::max(places, used_places_);
  // The records from the last to the first: each goes in front of those of
  // its number already placed, so that a place ends with the number's first
  // slot and the slots follow each other in file order. A record with k
  // later ones of its number makes k pairs.
  for (int k = count - 1; k >= 0; --k) {
    const std::int32_t number = marks.slots[k].number;
    for (std::uint32_t place = PlaceOf(number);; place = (place + 1) & mask_) {
      // No slot is taken while the index is built.
      const std::uint16_t first = places_[place];
      if (first == 0) {
        next_and_later_[k] = 0;
        places_[place] = static_cast<std::uint16_t>(k + 1);
        break;
      }
      if (marks.slots[first - 1].number == number) {
        const std::uint32_t later = (next_and_later_[first - 1] >> 16) + 1;
        next_and_later_[k] = later << 16 | first;
        pairs_ += later;
        places_[place] = static_cast<std::uint16_t>(k + 1);
        break;
      }
    }
  }
}

}  // namespace kestravoln
