#include "matching/unmatched_marks.h"

#include <algorithm>
#include <span>

#include "layout/layout.h"
#include "layout/statement.h"
#include "streams/streams.h"
#include "texts/texts_sjis.h"

namespace kestravoln {

void ReportUnmatchedMarks(const MarkTable& marks) {
  static const Layout title(texts::kUnmatchedTitle);
  static const Layout file_line(texts::kUnmatchedFileLine);
  static const Layout console_line(texts::kUnmatchedConsoleLine);
  const auto records = std::span(marks.slots).first(marks.count);
  const auto above_zero = [](const MarkRecord& r) { return r.number > 0; };
  if (std::none_of(records.begin(), records.end(), above_zero)) return;
  WriteLayout(kResultUnit, title);
  WriteLayout(kConsoleOutput, title);
  for (const MarkRecord& record : records) {
    if (!above_zero(record)) continue;
    WriteLayout(kResultUnit, file_line, {record.number, record.score});
    WriteLayout(kConsoleOutput, console_line, {record.number, record.score});
  }
}

}  // namespace kestravoln
