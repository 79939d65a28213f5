/*
 * Filters the filled part of the mark table by number; one test decides both whether the title
 * appears and which records follow it.
 */
#include "matching/unmatched_marks.h"

#include <algorithm>
#include <span>

#include "layout/layout_program.h"
#include "layout/statement.h"
#include "texts/texts_sjis.h"

namespace kestravoln {

// Each line is one statement, on `result` first, then on `console`.
void ReportUnmatchedMarks(const MarkTable& marks, RecordSink& console, RecordSink& result) {
  static const Layout& title = KeptLayout(texts::kUnmatchedTitle);
  static const Layout& file_line = KeptLayout(texts::kUnmatchedFileLine);
  static const Layout& console_line = KeptLayout(texts::kUnmatchedConsoleLine);
  // Needs a count from 0 to the number of slots; slots beyond it are never read.
  const auto records = std::span(marks.slots).first(marks.count);
  const auto above_zero = [](const MarkRecord& r) { return r.number > 0; };
  // An empty range passes too, so a count of 0 returns before either title.
  if (std::none_of(records.begin(), records.end(), above_zero)) return;
  WriteLayout(result, title);
  WriteLayout(console, title);
  for (const MarkRecord& record : records) {
    if (!above_zero(record)) continue;
    const IdentityNumber number{record.number};
    // Number 14809 with score 3.5 gives "14809,  3.500" here and "  14809,   3.5" on the console.
    WriteLayout(result, file_line, {number, record.score});
    WriteLayout(console, console_line, {number, record.score});
  }
}

}  // namespace kestravoln
