// The mark records that no roster entry took: listed in the result file and
// on the console.
#ifndef KESTRAVOLN_MATCHING_UNMATCHED_MARKS_H_
#define KESTRAVOLN_MATCHING_UNMATCHED_MARKS_H_

#include "layout/statement.h"
#include "matching/tables.h"

namespace kestravoln {

// Lists the mark records still numbered above 0 after the matching, in file
// order, each in `result` and then in `console`, under a title written the
// same way; writes nothing when there are none. Records numbered 0 or below
// in the data are never listed. A number wider than its field of 5 takes
// as many columns as it needs.
void ReportUnmatchedMarks(const MarkTable& marks, RecordSink& console, RecordSink& result);

}  // namespace kestravoln

#endif  // KESTRAVOLN_MATCHING_UNMATCHED_MARKS_H_
