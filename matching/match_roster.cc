#include "matching/match_roster.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace kestravoln {

int MatchRoster(MarkTable& marks, const MarkIndex& index, RosterTable& roster) {
  int matched = 0;
  for (int m = 0; m < roster.count; ++m) {
    RosterEntry& entry = roster.slots[m];
    entry.score = kAbsentScore;
    if (entry.number == kUsedMark) {
      // Records taken before carry this number too: the first record in
      // file order that carries it now, taken or not, is the one.
      for (int o = 0; o < marks.count; ++o) {
        if (marks.slots[o].number == kUsedMark) {
          entry.score = marks.slots[o].score;
          ++matched;
          break;
        }
      }
      continue;
    }
    // The records of the number's run are taken in file order, so those
    // taken come first, each marked: the first one not taken is searched.
    const std::span<const std::int32_t> slots = index.SlotsWith(entry.number);
    if (slots.empty()) continue;
    auto untaken = slots.begin();
    if (marks.slots[*untaken].number == kUsedMark) {
      untaken = std::partition_point(slots.begin(), slots.end(), [&](std::int32_t s) {
        return marks.slots[s].number == kUsedMark;
      });
      if (untaken == slots.end()) continue;
    }
    MarkRecord& record = marks.slots[*untaken];
    entry.score = record.score;
    record.number = kUsedMark;
    ++matched;
  }
  return matched;
}

}  // namespace kestravoln
