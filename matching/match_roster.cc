#include "matching/match_roster.h"

#include <cstdint>

namespace kestravoln {

int MatchRoster(MarkTable& marks, MarkIndex& index, RosterTable& roster) {
  int matched = 0;
  const int count = roster.count;
  for (int m = 0; m < count; ++m) {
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
    // The records of a number are taken in file order: the first one not
    // taken yet is the one.
    const int untaken = index.TakeFirst(entry.number);
    if (untaken == MarkIndex::kNone) continue;
    MarkRecord& record = marks.slots[untaken];
    entry.score = record.score;
    record.number = kUsedMark;
    ++matched;
  }
  return matched;
}

}  // namespace kestravoln
