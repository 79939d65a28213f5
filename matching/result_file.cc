#include "matching/result_file.h"

#include <algorithm>
#include <array>
#include <ctime>

#include "layout/layout.h"
#include "streams/streams.h"
#include "texts/texts_sjis.h"

namespace kestravoln {
namespace {

constexpr std::size_t kDateSlot = 30;
constexpr std::size_t kDateBuffer = 81;

// The local date and time in the form "%c" takes in the locale every process
// starts in, blank padded to the field; all blanks when it does not fit.
void PutDate(NameField& work) {
  work.bytes.fill(' ');
  const std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);
  if (local == nullptr) return;
  std::array<char, kDateBuffer> text;
  const std::size_t length = std::strftime(text.data(), text.size(), "%c", local);
  std::copy_n(text.data(), std::min(length, work.bytes.size()), work.bytes.data());
}

}  // namespace

void WriteResultHeader(std::string_view result_name, NameField& work) {
  static const Layout rule(texts::kHeaderRule);
  WriteFreeForm(kResultUnit, {texts::kIdentification});
  PutDate(work);
  WriteFreeForm(kResultUnit, {texts::kDateLabel, work.view().substr(0, kDateSlot)});
  WriteFreeForm(kResultUnit, {texts::kOutputLabel, result_name});
  WriteLayout(kResultUnit, rule);
}

void MatchRoster(MarkTable& marks, const MarkIndex& index, RosterTable& roster) {
  // How many records of each number's run in the index are taken already.
  static std::array<std::int32_t, kMaxRecords> taken;
  taken.fill(0);
  for (int m = 0; m < roster.count; ++m) {
    RosterEntry& entry = roster.slots[m];
    entry.score = kAbsentScore;
    if (entry.number == kUsedMark) {
      // Records taken before carry this number too: the first record in
      // file order that carries it now, taken or not, is the one.
      for (int o = 0; o < marks.count; ++o) {
        if (marks.slots[o].number == kUsedMark) {
          entry.score = marks.slots[o].score;
          break;
        }
      }
      continue;
    }
    const std::span<const std::int32_t> slots = index.SlotsWith(entry.number);
    if (slots.empty()) continue;
    std::int32_t& used = taken[slots.front()];
    if (used == static_cast<std::int32_t>(slots.size())) continue;
    MarkRecord& record = marks.slots[slots[used++]];
    entry.score = record.score;
    record.number = kUsedMark;
  }
}

void WriteRosterRows(const RosterTable& roster, NameField& work) {
  static const Layout rule(texts::kRowsRule);
  static const Layout wide(texts::kRowWide);
  static const Layout middle(texts::kRowMiddle);
  static const Layout narrow(texts::kRowNarrow);
  static const Layout absent(texts::kRowAbsent);
  static const Layout line(texts::kLineLayout);
  WriteLayout(kResultUnit, rule);
  for (int m = 0; m < roster.count; ++m) {
    const RosterEntry& entry = roster.slots[m];
    const float x = entry.score;
    InMemoryTarget row{&work, 0};
    if (x >= 100.0f) {
      row.length = 13;
      WriteLayout(row, wide, {entry.number, x});
    } else if (x >= 10.0f) {
      row.length = 12;
      WriteLayout(row, middle, {entry.number, x});
    } else if (x >= 0.0f) {
      row.length = 11;
      WriteLayout(row, narrow, {entry.number, x});
    } else {
      row.length = 7;
      WriteLayout(row, absent, {entry.number});
    }
    WriteLayout(kResultUnit, line, {row.record()});
  }
}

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
