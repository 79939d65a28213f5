// The rows of the result file: the second separator, then one row per
// roster entry in roster order, its number and its score or K.
#ifndef KESTRAVOLN_MATCHING_ROSTER_ROWS_H_
#define KESTRAVOLN_MATCHING_ROSTER_ROWS_H_

#include <string_view>

#include "layout/statement.h"
#include "matching/tables.h"

namespace kestravoln {

// The row of `entry`: the number in 5 positions (a wider one in as many as
// it needs, with no blanks), a comma, and the score with three decimals in
// a field just wide enough for 3, 2 or 1 digits before the point (a score
// of 100 or more, 10 or more, 0 or more), or K for any other score, NaN and
// kAbsentScore among them. Composed in a name field of its own, as an
// in-memory target; the bytes stay valid until the next call.
std::string_view ComposeRosterRow(const RosterEntry& entry);

// Writes the second separator and the row of every roster entry to
// `result`, each the bytes ComposeRosterRow gives, straight from its
// layout's record (into the file's block, where it has room).
void WriteRosterRows(const RosterTable& roster, RecordSink& result);

}  // namespace kestravoln

#endif  // KESTRAVOLN_MATCHING_ROSTER_ROWS_H_
