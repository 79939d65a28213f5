#include "matching/mark_index.h"

#include <algorithm>

namespace kestravoln {
namespace {

// The key of a number: its bits with the sign bit turned, so that the keys
// in unsigned order are the numbers in signed order.
std::uint32_t KeyOf(std::int32_t number) {
  return static_cast<std::uint32_t>(number) ^ 0x80000000u;
}

}  // namespace

void MarkIndex::Build(const MarkTable& marks) {
  count_ = marks.count;
  // A radix sort of the slots by number, a byte of the key at a time from
  // the lowest: each pass keeps the order of the one before among equal
  // bytes, so the slots of one number end in file order. A pass over a byte
  // that all keys share changes nothing and is left out.
  // Scratch of the sort, left uninitialized: only the first count_ places
  // are written, and each before it is read.
  std::array<std::uint32_t, kMaxRecords> keys, other_keys;
  std::array<std::int32_t, kMaxRecords> other_slots;
  std::uint32_t* from_keys = keys.data();
  std::int32_t* from_slots = slots_.data();
  std::uint32_t* to_keys = other_keys.data();
  std::int32_t* to_slots = other_slots.data();
  std::uint32_t all_and = ~0u, all_or = 0;
  for (int k = 0; k < count_; ++k) {
    from_keys[k] = KeyOf(marks.slots[k].number);
    from_slots[k] = k;
    all_and &= from_keys[k];
    all_or |= from_keys[k];
  }
  for (int shift = 0; shift < 32; shift += 8) {
    if ((((all_and ^ all_or) >> shift) & 0xff) == 0) continue;
    std::array<int, 257> start{};
    for (int k = 0; k < count_; ++k) ++start[((from_keys[k] >> shift) & 0xff) + 1];
    for (int b = 1; b <= 256; ++b) start[b] += start[b - 1];
    for (int k = 0; k < count_; ++k) {
      const int at = start[(from_keys[k] >> shift) & 0xff]++;
      to_keys[at] = from_keys[k];
      to_slots[at] = from_slots[k];
    }
    std::swap(from_keys, to_keys);
    std::swap(from_slots, to_slots);
  }
  if (from_slots != slots_.data()) std::copy_n(from_slots, count_, slots_.data());

  pairs_ = 0;
  std::int64_t run = 0;
  for (int k = 0; k < count_; ++k) {
    numbers_[k] = static_cast<std::int32_t>(from_keys[k] ^ 0x80000000u);
    const bool same_as_next = k + 1 < count_ && from_keys[k + 1] == from_keys[k];
    next_same_[slots_[k]] = same_as_next ? slots_[k + 1] : kNone;
    run = (k > 0 && numbers_[k - 1] == numbers_[k]) ? run + 1 : 0;
    pairs_ += run;
  }
}

std::span<const std::int32_t> MarkIndex::SlotsWith(std::int32_t number) const {
  // Most numbers occur once or a few times: the end of the run is looked
  // for by a short scan, and searched for only in a long run.
  const std::int32_t* const numbers = numbers_.data();
  const std::int32_t* const end = numbers + count_;
  const std::int32_t* const first = std::lower_bound(numbers, end, number);
  const std::int32_t* last = first;
  for (int i = 0; i < 8 && last != end && *last == number; ++i) ++last;
  if (last != end && *last == number) last = std::upper_bound(last, end, number);
  return std::span(slots_).subspan(static_cast<std::size_t>(first - numbers),
                                   static_cast<std::size_t>(last - first));
}

}  // namespace kestravoln
