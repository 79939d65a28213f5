// The first four lines of the result file (stream 2): the program's
// identification, the date and time, the file's own name and a separator.
#ifndef KESTRAVOLN_MATCHING_RESULT_HEADER_H_
#define KESTRAVOLN_MATCHING_RESULT_HEADER_H_

#include <ctime>
#include <string_view>

#include "layout/statement.h"

namespace kestravoln {

// Writes the four lines to `result`, the date as the local time `now` (all
// blanks when null: the system could not tell), and
// `result_name` as the file is to show it (Shift_JIS, as the rest of the
// file). The first line is the file's first output statement: an older
// file of the same name is cut behind it, and a file that may only be read
// fails there.
void WriteResultHeader(std::string_view result_name, const std::tm* now, RecordSink& result);

}  // namespace kestravoln

#endif  // KESTRAVOLN_MATCHING_RESULT_HEADER_H_
