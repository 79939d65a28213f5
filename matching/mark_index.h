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
  std::span<const std::int32_t> SlotsWith(std::int32_t number) const;
  // The next slot after `slot` with the same number, or kNone.
  int NextWithSameNumber(int slot) const { return next_same_[slot]; }
  // How many pairs of records share a number.
  std::int64_t PairCount() const { return pairs_; }

 private:
  int count_ = 0;
  std::array<std::int32_t, kMaxRecords> numbers_{};  // sorted
  std::array<std::int32_t, kMaxRecords> slots_{};    // in the same order
  std::array<std::int32_t, kMaxRecords> next_same_{};
  std::int64_t pairs_ = 0;
};

}  // namespace kestravoln

#endif  // KESTRAVOLN_MATCHING_MARK_INDEX_H_
