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

// Names a read that the end of the file ended after its `number` (the
// first item) was read, whose reached items came from `sources`: a last
// line with more behind its values and no line end (every item reached),
// or a last record whose score the end of the file left out. The record is
// not loaded. Returns whether it named one; an end before a number (the
// normal end, an empty row at the end) names nothing.
bool ReportRecordCutByEnd(std::span<const ItemSource> sources, std::int32_t number,
                          RecordSink& console);

// Names the unreadable record on `line`; where the first record of the file
// is the unreadable one, `first_record_input` is the file's input, and a
// second line names the kind of file its first bytes tell, if they tell
// one. Returns 1, the records named.
int ReportUnreadableRecord(std::int64_t line, const ByteInput* first_record_input,
                           RecordSink& console);

// Before the closing text: when `no_number_matched` (no roster number
// found a mark record, though both files held some), a line naming the
// usual causes; then, when `named` records were named above or that line
// was written, a line saying that the result is not to be used as it is.
// Returns whether it wrote anything: the result is then incomplete.
bool ReportIncompleteResult(int named, bool no_number_matched, RecordSink& console);

// One free-form read into `items`, as ReadFreeForm reads; when it ends ok
// and the record is doubtful, or the end of the file cut it off, names it
// on `console` (`number` is the item that holds the record's number) and
// counts it in `*named`.
template <std::size_t kItems>
ReadOutcome ReadNamingDoubtful(ByteInput* input, const ReadItem (&items)[kItems],
                               std::int64_t* error_line, const std::int32_t& number,
                               RecordSink& console, int* named) {
  ItemSource sources[kItems];
  const ReadOutcome outcome = ReadFreeForm(input, items, error_line, sources);
  if (outcome == kReadOk) {
    // Most records are not doubtful: a number on the line of the record's
    // last item. They are passed over here, without a call.
    if (!sources[0].null && sources[kItems - 1].line == sources[0].line) return outcome;
    if (ReportDoubtfulRecord(sources, number, console)) ++*named;
  } else if (outcome == kReadEnd) {
    if (ReportRecordCutByEnd(sources, number, console)) ++*named;
  }
  return outcome;
}

// A line number as the integer value of a text; a file of more lines than
// that shows the largest.
std::int32_t LineValue(std::int64_t line);

}  // namespace kestravoln

#endif  // KESTRAVOLN_RUN_DOUBTFUL_RECORDS_H_
