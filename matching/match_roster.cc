#include "matching/match_roster.h"

#include <array>
#include <cstdint>
#include <span>

namespace kestravoln {

void MatchRoster(MarkTable& marks, const MarkIndex& index, RosterTable& roster) {
  // How many records of each number's run in the index are taken already,
  // kept at the run's first slot.
  std::array<std::int32_t, kMaxRecords> taken{};
  for (int m = 0; m < roster.count; ++m) {
    RosterEntry& entry = roster.slots[m];
    entry.score = kAbsentScore;
    if (entry.number == kUsedMark) {
      // Records taken before carry this number too: the first record in
      // file order that carries it now, taken or not, is the one.
      for (int o = 0; o < marks.count; ++o) {
        if (marks.slots[o].number == kUsedMark) {
          entry.score = marks.slots[o].score;
          break;
        }
      }
      continue;
    }
    const std::span<const std::int32_t> slots = index.SlotsWith(entry.number);
    if (slots.empty()) continue;
    std::int32_t& used = taken[slots.front()];
    if (used == static_cast<std::int32_t>(slots.size())) continue;
    MarkRecord& record = marks.slots[slots[used++]];
    entry.score = record.score;
    record.number = kUsedMark;
  }
}

}  // namespace kestravoln
