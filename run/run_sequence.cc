#include "run/run_sequence.h"

#include <algorithm>

#include "layout/layout.h"
#include "layout/statement.h"
#include "matching/duplicates.h"
#include "matching/mark_index.h"
#include "matching/match_roster.h"
#include "matching/result_header.h"
#include "matching/roster_rows.h"
#include "matching/tables.h"
#include "matching/unmatched_marks.h"
#include "run/loading.h"
#include "streams/streams.h"
#include "texts/texts_sjis.h"

namespace kestravoln {
namespace {

// The tables and fields of the run; they live as long as the process.
MarkTable marks;
RosterTable roster;
MarkIndex mark_index;
NameField file_name;

void ShowBannerAndFormat(RecordSink& console) {
  static const Layout banner[] = {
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
  static const Layout first(texts::kNoDotLine1);
  static const Layout second(texts::kNoDotLine2);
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

ExitStatus RunSequence() {
  static const Layout mark_prompt(texts::kMarkDataPrompt);
  static const Layout announcement(texts::kResultAnnouncement);
  static const Layout roster_prompt(texts::kRosterPrompt);
  static const Layout closing(texts::kClosing);
  StreamSink console(kConsoleOutput), result(kResultUnit);
  ShowBannerAndFormat(console);
  WriteLayout(console, mark_prompt);
  ReadLine(file_name);
  const int dot = DotPosition(file_name);
  if (dot == 0) RefuseNameWithoutDot(console);

  bool incomplete = LoadMarkRecords(file_name, marks, console) != Loaded::kToTheEnd;
  const std::string result_name = DeriveResultName(file_name, dot);
  OpenStream(kResultUnit, result_name, OpenStatus::kUnknown);
  WriteLayout(console, announcement, {std::string_view(result_name)});
  WriteResultHeader(ShiftJisOfLastLineRead(result_name), result);

  WriteLayout(console, roster_prompt);
  ReadLine(file_name);
  UseDefaultRosterUnlessDotted(file_name);
  incomplete |= LoadRoster(file_name, roster, console) != Loaded::kToTheEnd;

  mark_index.Build(marks);
  ReportDuplicates(marks, mark_index, console, result);
  MatchRoster(marks, mark_index, roster);
  WriteRosterRows(roster, result);
  ReportUnmatchedMarks(marks, console, result);
  CloseStream(kResultUnit);

  WriteLayout(console, closing);
  SkipLine();
  return incomplete ? kExitIncomplete : kExitNormal;
}

}  // namespace kestravoln
