#include "matching/mark_index.h"

#include <algorithm>

namespace kestravoln {
void MarkIndex::Build(const MarkTable& marks) {
  count_ = marks.count;
  std::uint32_t min_key = ~0u, max_key = 0;
  for (int k = 0; k < count_; ++k) {
    const std::uint32_t key = KeyOf(marks.slots[k].number);
    min_key = std::min(min_key, key);
    max_key = std::max(max_key, key);
  }
  pairs_ = 0;
  if (count_ > 0 && max_key - min_key < static_cast<std::uint32_t>(kMaxBuckets)) {
    SortByCounting(marks, min_key, max_key);
    // Each bucket is the run of one number.
    for (int b = 0; b < buckets_; ++b) {
      const int first = bucket_start_[b], end = bucket_start_[b + 1];
      for (int k = first; k < end; ++k) next_same_[slots_[k]] = k + 1 < end ? slots_[k + 1] : kNone;
      pairs_ += std::int64_t{end - first} * (end - first - 1) / 2;
    }
    return;
  }
  SortByRadix(marks);
  std::int64_t run = 0;
  for (int k = 0; k < count_; ++k) {
    const bool same_as_next = k + 1 < count_ && numbers_[k + 1] == numbers_[k];
    next_same_[slots_[k]] = same_as_next ? slots_[k + 1] : kNone;
    run = (k > 0 && numbers_[k - 1] == numbers_[k]) ? run + 1 : 0;
    pairs_ += run;
  }
}

void MarkIndex::SortByCounting(const MarkTable& marks, std::uint32_t min_key,
                               std::uint32_t max_key) {
  // A bucket for each key from the smallest to the largest, as a class's
  // numbers nearly always lie: the places of each key counted, then the
  // slots put in their places in file order.
  min_key_ = min_key;
  max_key_ = max_key;
  shift_ = 0;
  buckets_ = static_cast<int>(max_key - min_key) + 1;
  std::int32_t* const start = bucket_start_.data();
  std::fill_n(start, buckets_ + 1, 0);
  for (int k = 0; k < count_; ++k) ++start[KeyOf(marks.slots[k].number) - min_key + 1];
  for (int b = 1; b <= buckets_; ++b) start[b] += start[b - 1];
  // Each bucket's start moves on as it fills, to the start of the next;
  // then they are put back one bucket on.
  for (int k = 0; k < count_; ++k) slots_[start[KeyOf(marks.slots[k].number) - min_key]++] = k;
  std::copy_backward(start, start + buckets_, start + buckets_ + 1);
  start[0] = 0;
}

void MarkIndex::SortByRadix(const MarkTable& marks) {
  // A radix sort of the slots by number, a byte of the key at a time from
  // the lowest: each pass keeps the order of the one before among equal
  // bytes, so the slots of one number end in file order. A pass over a byte
  // that all keys share changes nothing and is left out. The keys are
  // sorted in numbers_ (turned into the numbers at the end), the slots in
  // slots_; the arrays that are filled only after the sort hold the other
  // half of each pass: bucket_start_ the keys, next_same_ the slots. Only
  // the first count_ places are written, each before it is read.
  static_assert(kMaxBuckets + 1 >= kMaxRecords);
  std::uint32_t* const keys = reinterpret_cast<std::uint32_t*>(numbers_.data());
  std::uint32_t* from_keys = keys;
  std::int32_t* from_slots = slots_.data();
  std::uint32_t* to_keys = reinterpret_cast<std::uint32_t*>(bucket_start_.data());
  std::int32_t* to_slots = next_same_.data();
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
  if (from_keys != keys) {
    std::copy_n(from_keys, count_, keys);
    std::copy_n(from_slots, count_, slots_.data());
  }
  BuildBuckets(keys);
  for (int k = 0; k < count_; ++k) numbers_[k] = static_cast<std::int32_t>(keys[k] ^ 0x80000000u);
}

void MarkIndex::BuildBuckets(const std::uint32_t* sorted_keys) {
  buckets_ = 1;
  while (buckets_ < count_) buckets_ *= 2;
  min_key_ = count_ > 0 ? sorted_keys[0] : 0;
  max_key_ = count_ > 0 ? sorted_keys[count_ - 1] : 0;
  shift_ = 0;
  while ((std::uint64_t{max_key_ - min_key_} >> shift_) >= static_cast<std::uint64_t>(buckets_)) {
    ++shift_;
  }
  int b = 0;
  for (int k = 0; k < count_; ++k) {
    const int bucket = static_cast<int>((sorted_keys[k] - min_key_) >> shift_);
    while (b <= bucket) bucket_start_[b++] = k;
  }
  while (b <= buckets_) bucket_start_[b++] = count_;
}

std::span<const std::int32_t> MarkIndex::SearchSlotsWith(std::int32_t number) const {
  const std::uint32_t key = KeyOf(number);
  if (count_ == 0 || key < min_key_ || key > max_key_) return {};
  const auto bucket = static_cast<int>((key - min_key_) >> shift_);
  // Most numbers occur once or a few times and most buckets hold a few
  // places: the run is looked for by a short scan, and searched for only
  // in a long bucket or a long run.
  const std::int32_t* const numbers = numbers_.data();
  const std::int32_t* first = numbers + bucket_start_[bucket];
  const std::int32_t* const end = numbers + bucket_start_[bucket + 1];
  if (end - first > 8) {
    first = std::lower_bound(first, end, number);
  } else {
    while (first != end && *first < number) ++first;
  }
  const std::int32_t* last = first;
  for (int i = 0; i < 8 && last != end && *last == number; ++i) ++last;
  if (last != end && *last == number) last = std::upper_bound(last, end, number);
  return std::span(slots_).subspan(static_cast<std::size_t>(first - numbers),
                                   static_cast<std::size_t>(last - first));
}

}  // namespace kestravoln
