#include "matching/mark_index.h"

#include <algorithm>
#include <numeric>

namespace kestravoln {

void MarkIndex::Build(const MarkTable& marks) {
  count_ = marks.count;
  auto slots = std::span(slots_).first(count_);
  std::iota(slots.begin(), slots.end(), 0);
  std::sort(slots.begin(), slots.end(), [&marks](std::int32_t a, std::int32_t b) {
    const std::int32_t na = marks.slots[a].number;
    const std::int32_t nb = marks.slots[b].number;
    return na != nb ? na < nb : a < b;
  });
  pairs_ = 0;
  std::int64_t run = 0;
  for (int k = 0; k < count_; ++k) {
    numbers_[k] = marks.slots[slots_[k]].number;
    const bool same_as_next = k + 1 < count_ &&
                              marks.slots[slots_[k + 1]].number == numbers_[k];
    next_same_[slots_[k]] = same_as_next ? slots_[k + 1] : kNone;
    run = (k > 0 && numbers_[k - 1] == numbers_[k]) ? run + 1 : 0;
    pairs_ += run;
  }
}

std::span<const std::int32_t> MarkIndex::SlotsWith(std::int32_t number) const {
  const auto numbers = std::span(numbers_).first(count_);
  const auto [first, last] = std::equal_range(numbers.begin(), numbers.end(), number);
  return std::span(slots_).subspan(static_cast<std::size_t>(first - numbers.begin()),
                                   static_cast<std::size_t>(last - first));
}

}  // namespace kestravoln
