// What a value that the data leaves null comes to: the tables' first
// contents, read into as the loading reads into them, then matched and
// written as a row.
#include <string>
#include <string_view>

#include "freeform/free_form_reader.h"
#include "gtest/gtest.h"
#include "matching/mark_index.h"
#include "matching/match_roster.h"
#include "matching/roster_rows.h"
#include "matching/tables.h"
#include "streams/byte_input.h"

namespace kestravoln {
namespace {

// The first mark record of `data`, read into slot 1 of a fresh table as the
// loading reads it: the number, then the score.
MarkTable FirstRecordOf(std::string_view data) {
  MarkTable marks;
  ByteInput input(data);
  MarkRecord& slot = marks.slots[0];
  const ReadItem items[] = {ReadItem::Integer(&slot.number), ReadItem::Real(&slot.score)};
  EXPECT_EQ(ReadFreeForm(&input, items), kReadOk);
  marks.count = 1;
  return marks;
}

// The row of roster number `number` matched against `marks`.
std::string RowFor(std::int32_t number, MarkTable marks) {
  RosterTable roster;
  roster.slots[0].number = number;
  roster.count = 1;
  MarkIndex index;
  index.Build(marks);
  MatchRoster(marks, index, roster);
  return std::string(ComposeRosterRow(roster.slots[0]));
}

TEST(NullValues, TablesStartWithNumberZeroAndNoScore) {
  const MarkTable marks;
  for (const MarkRecord& slot : marks.slots) {
    ASSERT_EQ(slot.number, 0);
    ASSERT_EQ(slot.score, kAbsentScore);
  }
  const RosterTable roster;
  for (const RosterEntry& slot : roster.slots) {
    ASSERT_EQ(slot.number, 0);
    ASSERT_EQ(slot.score, kAbsentScore);
  }
  // A table kept as long as the process starts the same. (The run's own
  // tables start zero-filled, and the loading gives each slot this state as
  // it reaches it: loading_test.cc.)
  static const MarkTable kept_marks;
  EXPECT_EQ(kept_marks.slots[kMaxRecords - 1].number, 0);
  EXPECT_EQ(kept_marks.slots[kMaxRecords - 1].score, kAbsentScore);
}

TEST(NullValues, ABlankScoreGivesK) {
  const struct {
    const char* what;
    std::string data;
  } cases[] = {
      {"an empty cell before a name", "24105,,\x89\x93\x93\xa1\x81\x40\x97\x7a\x8d\xd8\r\n"},
      {"an empty cell at the end of a three-column line", "24105,,\r\n"},
      {"semicolons", "24105;;\r\n"},
      {"a slash after the number", "24105/\r\n"},
      {"a slash in the score's cell", "24105,/93\r\n"},
      {"a slash after a blank", "24105 / 93\r\n"},
      {"a repeated null", "24105,1*,93\r\n"},
      {"a comma at a line's end and at the next line's start", "24105,\r\n,93\r\n"},
      {"LF line ends", "24105,,\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const MarkTable marks = FirstRecordOf(c.data);
    EXPECT_EQ(marks.slots[0].number, 24105);
    EXPECT_EQ(marks.slots[0].score, kAbsentScore);
    EXPECT_EQ(RowFor(24105, marks), "24105,K");
  }
}

TEST(NullValues, ABlankCellAtTheEndOfATwoColumnLineTakesTheNextValue) {
  // Values run over lines: the score is the next line's number.
  const MarkTable marks = FirstRecordOf("24105,\r\n24106,93\r\n");
  EXPECT_EQ(marks.slots[0].score, 24106.0f);
  EXPECT_EQ(RowFor(24105, marks), "24105,*******");
}

TEST(NullValues, ALineOfOnlyACommaIsRosterNumberZero) {
  RosterTable roster;
  ByteInput input(",\r\n");
  const ReadItem items[] = {ReadItem::Integer(&roster.slots[0].number)};
  EXPECT_EQ(ReadFreeForm(&input, items), kReadOk);
  roster.count = 1;
  MarkTable marks = FirstRecordOf("24105,93\r\n");
  MarkIndex index;
  index.Build(marks);
  MatchRoster(marks, index, roster);
  EXPECT_EQ(ComposeRosterRow(roster.slots[0]), "    0,K");
}

}  // namespace
}  // namespace kestravoln
