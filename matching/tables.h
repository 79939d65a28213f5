// The tables of a run: mark-sheet records and roster entries, each held in
// file order in kMaxRecords fixed slots that live for the whole run.
#ifndef KESTRAVOLN_MATCHING_TABLES_H_
#define KESTRAVOLN_MATCHING_TABLES_H_

#include <array>
#include <cstdint>

namespace kestravoln {

// A table never accepts more than kMaxRecords - 1 records.
inline constexpr int kMaxRecords = 2000;
// The score of a roster entry that no mark record matched.
inline constexpr float kAbsentScore = -9.0f;
// The number a mark record carries once a roster entry has taken it.
inline constexpr std::int32_t kUsedMark = -999;

// A slot starts as number 0 and no score. A value that the data leaves null
// (a blank cell, a slash that ends the line's values, a repeated null) keeps
// what the slot held: a record without its score comes out as K, as a
// student without a sheet does, and a line without its number carries 0.
struct MarkRecord {
  std::int32_t number = 0;
  float score = kAbsentScore;
};

// The score is set when the roster is matched; until then there is none.
struct RosterEntry {
  std::int32_t number = 0;
  float score = kAbsentScore;
};

// Slot k (from 1) of a table is slots[k - 1].
// Clear puts a table back as it starts, every slot as new and no records,
// without building a new one (a loop over the slots costs far less than
// copying a whole table).
struct MarkTable {
  void Clear() {
    slots.fill(MarkRecord{});
    count = 0;
  }
  std::array<MarkRecord, kMaxRecords> slots{};
  int count = 0;
};

struct RosterTable {
  void Clear() {
    slots.fill(RosterEntry{});
    count = 0;
  }
  std::array<RosterEntry, kMaxRecords> slots{};
  int count = 0;
};

}  // namespace kestravoln

#endif  // KESTRAVOLN_MATCHING_TABLES_H_
