// Loading the mark-data file (stream 1) and the roster file (stream 3) into
// their tables: one free-form read per slot, up to the first read that does
// not end ok, then the count on the console.
#ifndef KESTRAVOLN_RUN_LOADING_H_
#define KESTRAVOLN_RUN_LOADING_H_

#include "layout/statement.h"
#include "matching/tables.h"
#include "base/name_field.h"

namespace kestravoln {

// Loads the mark table from the file named in `name`; sets marks.count. A
// file of kMaxRecords records or more stops the run with the overflow text.
// The texts (the count, the overflow) go to `console`, and so does a line
// for each record that the result may not show as the file meant: an
// unreadable record (then the kind of file, when it is the first record),
// a record that holds no number, a mark record whose values did not all
// stand on the line where it began, a last record that the end of the file
// cut off. Returns how many records it named.
int LoadMarkRecords(std::string_view name, MarkTable& marks, RecordSink& console);
// Loads the roster table from the file named in `name`; sets roster.count.
int LoadRoster(std::string_view name, RosterTable& roster, RecordSink& console);

}  // namespace kestravoln

#endif  // KESTRAVOLN_RUN_LOADING_H_
