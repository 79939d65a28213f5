// Mark numbers that occur more than once: every pair of records with the
// same number, on the console and in the result file.
#ifndef KESTRAVOLN_MATCHING_DUPLICATES_H_
#define KESTRAVOLN_MATCHING_DUPLICATES_H_

#include "layout/statement.h"
#include "matching/mark_index.h"
#include "matching/tables.h"

namespace kestravoln {

// Reports the pairs ordered by the earlier record, then the later one; k
// records of one number give k(k-1)/2 pairs. The count and the closing text
// go to `console` and to `result` each in their wording; each pair line goes
// to `console`, then the same line to `result`. Writes nothing when there
// are no pairs. Runs on the numbers as read, before the matching. A number
// wider than its field of 7 in a pair line takes as many columns as it
// needs; the count of pairs keeps its field of 4.
void ReportDuplicates(const MarkTable& marks, const MarkIndex& index, RecordSink& console,
                      RecordSink& result);

}  // namespace kestravoln

#endif  // KESTRAVOLN_MATCHING_DUPLICATES_H_
