// An index over the mark table by number, taken on the numbers as read:
// which records carry a number, in file order, and for each record the next
// one that carries its number.
#ifndef KESTRAVOLN_MATCHING_MARK_INDEX_H_
#define KESTRAVOLN_MATCHING_MARK_INDEX_H_

#include <array>
#include <cstdint>
#include <span>

#include "matching/tables.h"

namespace kestravoln {

class MarkIndex {
 public:
  static constexpr int kNone = -1;

  // Indexes marks.slots[0 .. marks.count - 1] by their present numbers.
  void Build(const MarkTable& marks);
  // Back to an index of no records. Only the places below the count are
  // ever read, so the arrays are left as they are.
  void Clear() {
    count_ = 0;
    pairs_ = 0;
  }

  // The slots (from 0) whose number was `number`, in file order.
  std::span<const std::int32_t> SlotsWith(std::int32_t number) const {
    const std::uint32_t key = KeyOf(number);
    // With a bucket for each number, as a class's numbers give, the
    // bucket is the run: no search, and no call, for each roster entry.
    if (shift_ == 0 && count_ > 0 && key >= min_key_ && key <= max_key_) {
      const std::size_t bucket = key - min_key_;
      const std::int32_t first = bucket_start_[bucket];
      return std::span(slots_).subspan(static_cast<std::size_t>(first),
                                       static_cast<std::size_t>(bucket_start_[bucket + 1] - first));
    }
    return SearchSlotsWith(number);
  }
  // The next slot after `slot` with the same number, or kNone.
  int NextWithSameNumber(int slot) const { return next_same_[slot]; }
  // How many pairs of records share a number.
  std::int64_t PairCount() const { return pairs_; }

 private:
  // The key of a number: its bits with the sign bit turned, so that the
  // keys in unsigned order are the numbers in signed order.
  static std::uint32_t KeyOf(std::int32_t number) {
    return static_cast<std::uint32_t>(number) ^ 0x80000000u;
  }
  // Sort the slots into slots_ and lay out the buckets: by counting, a
  // bucket for each key, when the keys lie closer than kMaxBuckets (the
  // smallest and largest given), where the buckets tell the numbers; by a
  // radix sort, the numbers sorted into numbers_ and buckets of the keys'
  // offsets, otherwise.
  void SortByCounting(const MarkTable& marks, std::uint32_t min_key, std::uint32_t max_key);
  void SortByRadix(const MarkTable& marks);
  void BuildBuckets(const std::uint32_t* sorted_keys);
  // SlotsWith by a search of the number's bucket.
  std::span<const std::int32_t> SearchSlotsWith(std::int32_t number) const;

  // The sorted numbers are split into buckets by their keys' offset from
  // the smallest key, shifted right by shift_ bits: bucket_start_[b] is the
  // first place whose key lies in bucket b or a later one, and
  // bucket_start_[buckets_] is count_. A number's run lies in its bucket, so
  // a lookup searches that bucket alone, most often one or two places (or
  // none to pass over, with a bucket for each key).
  static constexpr int kMaxBuckets = 2048;  // the power of two from kMaxRecords
  static_assert(kMaxBuckets >= kMaxRecords);

  int count_ = 0;
  std::uint32_t min_key_ = 0, max_key_ = 0;
  int shift_ = 0;
  int buckets_ = 0;
  std::array<std::int32_t, kMaxBuckets + 1> bucket_start_{};
  std::array<std::int32_t, kMaxRecords> numbers_{};  // sorted, by the radix sort
  std::array<std::int32_t, kMaxRecords> slots_{};    // in the same order
  std::array<std::int32_t, kMaxRecords> next_same_{};
  std::int64_t pairs_ = 0;
};

}  // namespace kestravoln

#endif  // KESTRAVOLN_MATCHING_MARK_INDEX_H_
