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

// A table made with every byte zero, for the run's tables in static
// storage (run/run_sequence.h): no page of the program's file holds it, and
// only the pages its records reach are ever touched. Its slots are not in
// their first state; the loading gives each slot its first state as it
// reaches it.
struct ZeroFilled {};
inline constexpr ZeroFilled kZeroFilled{};

// The kMaxRecords slots of such a table.
template <typename Slot>
constexpr std::array<Slot, kMaxRecords> ZeroFilledSlots() {
  std::array<Slot, kMaxRecords> slots{};
  for (Slot& slot : slots) slot = Slot{0, 0.0f};
  return slots;
}

// Slot k (from 1) of a table is slots[k - 1].
// Clear puts a table back as it starts, every slot as new and no records,
// without building a new one (a loop over the slots costs far less than
// copying a whole table). DropRecords leaves the slots as they are: for a
// table whose slots the loading gives their first state as it reaches them.
struct MarkTable {
  constexpr MarkTable() = default;
  constexpr explicit MarkTable(ZeroFilled) : slots(ZeroFilledSlots<MarkRecord>()) {}
  void Clear() {
    slots.fill(MarkRecord{});
    count = 0;
  }
  void DropRecords() { count = 0; }
  std::array<MarkRecord, kMaxRecords> slots{};
  int count = 0;
};

struct RosterTable {
  constexpr RosterTable() = default;
  constexpr explicit RosterTable(ZeroFilled) : slots(ZeroFilledSlots<RosterEntry>()) {}
  void Clear() {
    slots.fill(RosterEntry{});
    count = 0;
  }
  void DropRecords() { count = 0; }
  std::array<RosterEntry, kMaxRecords> slots{};
  int count = 0;
};

}  // namespace kestravoln

#endif  // KESTRAVOLN_MATCHING_TABLES_H_
