// Mark numbers that occur more than once: every pair of records with the
// same number, on the console and in the result file.
#ifndef KESTRAVOLN_MATCHING_DUPLICATES_H_
#define KESTRAVOLN_MATCHING_DUPLICATES_H_

#include "matching/mark_index.h"
#include "matching/tables.h"

namespace kestravoln {

// Reports the pairs ordered by the earlier record, then the later one; k
// records of one number give k(k-1)/2 pairs. Writes nothing when there are
// none. Runs on the numbers as read, before the matching.
void ReportDuplicates(const MarkTable& marks, const MarkIndex& index);

}  // namespace kestravoln

#endif  // KESTRAVOLN_MATCHING_DUPLICATES_H_
