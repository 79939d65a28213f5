#include "run/run_sequence.h"

#include <string>
#include <string_view>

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

// No "." in the last part of the mark-data name: two lines, and a third
// when that part holds a full-width dot (the input method was left on);
// one more line read, and the stop.
[[noreturn]] void RefuseNameWithoutDot(RecordSink& console, std::string_view name,
                                       NameRules rules) {
  static const Layout& first = KeptLayout(texts::kNoDotLine1);
  static const Layout& second = KeptLayout(texts::kNoDotLine2);
  static const Layout& full_width = KeptLayout(texts::kNoDotFullWidth);
  WriteLayout(console, first);
  WriteLayout(console, second);
  if (HoldsFullWidthDot(name.substr(LastPartStart(name, rules)), rules.utf8)) {
    WriteLayout(console, full_width);
  }
  SkipLine();
  StopRun();
}

// The roster's name as given, or the default name when it holds no ".".
std::string RosterNameOrDefault(std::string name) {
  if (name.find('.') == std::string::npos) return std::string(texts::kDefaultRosterName);
  return name;
}

}  // namespace

ExitStatus RunSequence(System& system) {
  static const Layout& mark_prompt = KeptLayout(texts::kMarkDataPrompt);
  static const Layout& announcement = KeptLayout(texts::kResultAnnouncement);
  static const Layout &roster_prompt = KeptLayout(texts::kRosterPrompt), &closing = KeptLayout(texts::kClosing);
  tables.Clear();
  StreamSink console(kConsoleOutput), result(kResultUnit);
  ShowBannerAndFormat(console);
  WriteLayout(console, mark_prompt);
  ReadLine(tables.file_name, tables.typed_line);
  // The name as given (a dragged file's name stands for its file) is the
  // name of every step after it: the load, the result name, the reports.
  const std::string data_name = GivenNameOfLastLine(tables.typed_line, tables.file_name);
  const NameRules rules = RulesOfLastLineRead();
  const int dot = DotPosition(data_name, rules);
  if (dot == 0) RefuseNameWithoutDot(console, data_name, rules);

  int named = LoadMarkRecords(data_name, tables.marks, console);  // records named
  const std::string result_name = DeriveResultName(data_name, dot);
  OpenStream(kResultUnit, result_name, OpenStatus::kUnknown);
  WriteLayout(console, announcement, {std::string_view(result_name)});
  WriteResultHeader(ShiftJisOfLastLineRead(result_name), LocalTimeOf(system), result);

  WriteLayout(console, roster_prompt);
  ReadLine(tables.file_name, tables.typed_line);
  // The roster's name as given too (a dragged roster file is found as the
  // mark data is), meibo.txt when it holds no ".".
  const std::string roster_name =
      RosterNameOrDefault(GivenNameOfLastLine(tables.typed_line, tables.file_name));
  named += LoadRoster(roster_name, tables.roster, console);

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

int DotPosition(std::string_view name, NameRules rules) {
  const std::size_t at = name.find('.', LastPartStart(name, rules));
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string DeriveResultName(std::string_view name, int dot) {
  std::string result(name.substr(0, static_cast<std::size_t>(dot)));
  result += texts::kResultSuffix;
  return result;
}

const std::tm* LocalTimeOf(System& system) {
  static std::tm now;
  return system.LocalTime(&now) ? &now : nullptr;
}

}  // namespace kestravoln
