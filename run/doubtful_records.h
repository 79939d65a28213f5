// Records that read ok but are probably not what the teacher's table meant,
// named on the console as they are loaded.
#ifndef KESTRAVOLN_RUN_DOUBTFUL_RECORDS_H_
#define KESTRAVOLN_RUN_DOUBTFUL_RECORDS_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "freeform/free_form_reader.h"
#include "layout/statement.h"

namespace kestravoln {

// Names the record just read, whose items came from `sources`, when it is
// doubtful: a record that holds no number (an empty row, a blank number
// cell) by the line where it stands; a record of more than one item whose
// last value, or the null that ended it, lay on a later line than its
// first (a blank score cell at a line's end, a number alone on its line,
// an empty row between number and score) by its line, its `number` and the
// line its score came from. Returns whether it named the record.
bool ReportDoubtfulRecord(std::span<const ItemSource> sources, std::int32_t number,
                          RecordSink& console);

// One free-form read into `items`, as ReadFreeForm reads; when it ends ok
// and the record is doubtful, names it on `console` (`number` is the item
// that holds the record's number) and sets `*doubtful`.
template <std::size_t kItems>
ReadOutcome ReadNamingDoubtful(ByteInput* input, const ReadItem (&items)[kItems],
                               std::int64_t* error_line, const std::int32_t& number,
                               RecordSink& console, bool* doubtful) {
  ItemSource sources[kItems];
  const ReadOutcome outcome = ReadFreeForm(input, items, error_line, sources);
  // Most records are not doubtful: a number on the line of the record's
  // last item. They are passed over here, without a call.
  if (outcome != kReadOk || (!sources[0].null && sources[kItems - 1].line == sources[0].line))
    return outcome;
  if (ReportDoubtfulRecord(sources, number, console)) *doubtful = true;
  return outcome;
}

// A line number as the integer value of a text; a file of more lines than
// that shows the largest.
std::int32_t LineValue(std::int64_t line);

}  // namespace kestravoln

#endif  // KESTRAVOLN_RUN_DOUBTFUL_RECORDS_H_
