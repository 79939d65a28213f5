#include "run/run_sequence.h"

#include <algorithm>

#include "layout/layout_program.h"
#include "layout/statement.h"
#include "matching/duplicates.h"
#include "matching/mark_index.h"
#include "matching/match_roster.h"
#include "matching/result_header.h"
#include "matching/roster_rows.h"
#include "matching/tables.h"
#include "matching/unmatched_marks.h"
#include "run/doubtful_records.h"
#include "run/loading.h"
#include "streams/streams.h"
#include "texts/texts_sjis.h"

namespace kestravoln {
namespace {

// The tables and fields of the run (run_sequence.h), in static storage as
// the fixed tables want, not on the stack, and laid out in the program's
// image (constinit: no code runs for them at start-up); RunSequence empties
// them at its start, so that a process may hold one run after another.
constinit RunTables tables;

void ShowBannerAndFormat(RecordSink& console) {
  static const auto& banner = *new std::array<Layout, 10>{
      Layout(texts::kBannerRule),      Layout(texts::kBannerTitle),
      Layout(texts::kBannerRuleBelow), Layout(texts::kFormatIntro),
      Layout(texts::kFormatExample1),  Layout(texts::kFormatExample2),
      Layout(texts::kFormatExample3),  Layout(texts::kFormatExample4),
      Layout(texts::kFormatEllipsis),  Layout(texts::kFormatColumns),
  };
  for (const Layout& text : banner) WriteLayout(console, text);
}

// No "." in the mark-data name: two lines, one more line read, and the stop.
[[noreturn]] void RefuseNameWithoutDot(RecordSink& console) {
  static const Layout& first = KeptLayout(texts::kNoDotLine1);
  static const Layout& second = KeptLayout(texts::kNoDotLine2);
  WriteLayout(console, first);
  WriteLayout(console, second);
  SkipLine();
  StopRun();
}

void UseDefaultRosterUnlessDotted(NameField& field) {
  if (DotPosition(field) != 0) return;
  field.bytes.fill(' ');
  std::copy(texts::kDefaultRosterName.begin(), texts::kDefaultRosterName.end(),
            field.bytes.begin());
}

}  // namespace

int DotPosition(const NameField& field) {
  const std::size_t at = field.view().find('.');
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string DeriveResultName(NameField& field, int dot) {
  std::string name(field.view().substr(0, static_cast<std::size_t>(dot)));
  name += texts::kResultSuffix;
  if (name.size() <= field.bytes.size()) {
    std::copy(name.begin(), name.end(), field.bytes.begin());
  }
  return name;
}

ExitStatus RunSequence(System& system) {
  static const Layout& mark_prompt = KeptLayout(texts::kMarkDataPrompt);
  static const Layout& announcement = KeptLayout(texts::kResultAnnouncement);
  static const Layout &roster_prompt = KeptLayout(texts::kRosterPrompt), &closing = KeptLayout(texts::kClosing);
  tables.Clear();
  StreamSink console(kConsoleOutput), result(kResultUnit);
  ShowBannerAndFormat(console);
  WriteLayout(console, mark_prompt);
  ReadLine(tables.file_name);
  const int dot = DotPosition(tables.file_name);
  if (dot == 0) RefuseNameWithoutDot(console);

  int named = LoadMarkRecords(tables.file_name, tables.marks, console);  // records named
  const std::string result_name = DeriveResultName(tables.file_name, dot);
  OpenStream(kResultUnit, result_name, OpenStatus::kUnknown);
  WriteLayout(console, announcement, {std::string_view(result_name)});
  WriteResultHeader(ShiftJisOfLastLineRead(result_name), LocalTimeOf(system), result);

  WriteLayout(console, roster_prompt);
  ReadLine(tables.file_name);
  UseDefaultRosterUnlessDotted(tables.file_name);
  named += LoadRoster(tables.file_name, tables.roster, console);

  tables.mark_index.Build(tables.marks);
  ReportDuplicates(tables.marks, tables.mark_index, console, result);
  const int matched = MatchRoster(tables.marks, tables.mark_index, tables.roster);
  WriteRosterRows(tables.roster, result);
  ReportUnmatchedMarks(tables.marks, console, result);
  CloseStream(kResultUnit);
  const bool incomplete = ReportIncompleteResult(
      named, matched == 0 && tables.marks.count > 0 && tables.roster.count > 0, console);
  WriteLayout(console, closing);
  SkipLine();
  return incomplete ? kExitIncomplete : kExitNormal;
}

const std::tm* LocalTimeOf(System& system) {
  static std::tm now;
  return system.LocalTime(&now) ? &now : nullptr;
}

}  // namespace kestravoln
