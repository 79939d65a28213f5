// The matching of roster numbers to mark records.
#ifndef KESTRAVOLN_MATCHING_MATCH_ROSTER_H_
#define KESTRAVOLN_MATCHING_MATCH_ROSTER_H_

#include "matching/mark_index.h"
#include "matching/tables.h"

namespace kestravoln {

// Gives every roster entry, in roster order, the score of the first mark
// record in file order that still carries its number (kAbsentScore when
// none does), and marks each record taken with kUsedMark, so that a later
// entry with the same number takes the next such record. `index` was built
// on the numbers as read, and no record has been taken from it yet
// (MarkIndex::TakeFirst); matching takes them. Returns how many roster
// entries took a record.
int MatchRoster(MarkTable& marks, MarkIndex& index, RosterTable& roster);

}  // namespace kestravoln

#endif  // KESTRAVOLN_MATCHING_MATCH_ROSTER_H_
