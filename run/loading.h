// Loading the mark-data file (stream 1) and the roster file (stream 3) into
// their tables: one free-form read per slot, up to the first read that does
// not end ok, then the count on the console.
#ifndef KESTRAVOLN_RUN_LOADING_H_
#define KESTRAVOLN_RUN_LOADING_H_

#include "layout/statement.h"
#include "matching/tables.h"
#include "base/name_field.h"

namespace kestravoln {

// How a load ended.
enum class Loaded {
  kToTheEnd,              // every record up to the end of the file
  kWithDoubtfulRecords,   // every record, some of them named on the console
                          // as probably not what the file meant
  kToAnUnreadableRecord,  // that record and those after it were left out
};

// Loads the mark table from the file named in `name`; sets marks.count. A
// file of kMaxRecords records or more stops the run with the overflow text.
// The texts (the count, an unreadable record, the overflow) go to `console`,
// and so does a line for each record that holds no number and each mark
// record whose values did not all stand on the line where it began.
Loaded LoadMarkRecords(std::string_view name, MarkTable& marks, RecordSink& console);
// Loads the roster table from the file named in `name`; sets roster.count.
Loaded LoadRoster(std::string_view name, RosterTable& roster, RecordSink& console);

}  // namespace kestravoln

#endif  // KESTRAVOLN_RUN_LOADING_H_
