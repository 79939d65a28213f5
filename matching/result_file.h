// The result file (stream 2) from its header to its last line, and the
// matching of roster numbers to mark records.
#ifndef KESTRAVOLN_MATCHING_RESULT_FILE_H_
#define KESTRAVOLN_MATCHING_RESULT_FILE_H_

#include <string_view>

#include "matching/mark_index.h"
#include "matching/tables.h"
#include "streams/name_field.h"

namespace kestravoln {

// Writes the identification, date, output-name and separator lines. The date
// text passes through `work`.
void WriteResultHeader(std::string_view result_name, NameField& work);

// Gives every roster entry the score of the first mark record, in file
// order, that still carries its number (kAbsentScore when none does), and
// marks each record taken with kUsedMark. `index` was built on the numbers
// as read.
void MatchRoster(MarkTable& marks, const MarkIndex& index, RosterTable& roster);

// Writes the second separator and one row per roster entry, each composed in
// `work`.
void WriteRosterRows(const RosterTable& roster, NameField& work);

// Lists the mark records still numbered above 0, in the file and on the
// console, when there are any.
void ReportUnmatchedMarks(const MarkTable& marks);

}  // namespace kestravoln

#endif  // KESTRAVOLN_MATCHING_RESULT_FILE_H_
