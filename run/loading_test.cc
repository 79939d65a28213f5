#include "run/loading.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/shift_jis.h"
#include "gtest/gtest.h"
#include "layout/recording_sink.h"
#include "process/run_end.h"
#include "streams/streams.h"
#include "system/memory_system.h"

namespace kestravoln {
namespace {

// A machine in memory whose console the streams are connected to.
class Loading : public ::testing::Test {
 protected:
  Loading() { ConnectConsole(twin_); }
  // A data file of `bytes` on the machine, and its name as a typed name
  // field.
  NameField File(const std::string& name, const std::string& bytes) {
    twin_.files[name] = bytes;
    NameField field;
    std::copy(name.begin(), name.end(), field.bytes.begin());
    return field;
  }
  MemorySystem twin_;
};

std::string ToSjis(std::string_view utf8) { return ShiftJisOfUtf8(utf8); }

// "→ 全部で" and the count in five positions, as the count texts show it.
std::string CountIn(int n) {
  const std::string digits = std::to_string(n);
  return "\x81\xa8 \x91\x53\x95\x94\x82\xc5" + std::string(5 - digits.size(), ' ') + digits;
}

TEST_F(Loading, TheCountGoesToTheConsole) {
  const NameField data = File("data.txt", "14806, 6.30\r\n14807,204\r\n14808,11.9\r\n");
  auto marks = std::make_unique<MarkTable>();
  std::vector<RecordedLine> log;
  RecordingSink console("console", &log);
  EXPECT_EQ(LoadMarkRecords(data, *marks, console), 0);
  EXPECT_EQ(marks->count, 3);
  ASSERT_EQ(log.size(), 2u) << Describe(log);
  EXPECT_EQ(log[0].bytes, "");
  EXPECT_NE(log[1].bytes.find(CountIn(3)), std::string::npos) << log[1].bytes;

  const NameField roster = File("meibo.txt", "14806\r\n14807\r\n");
  auto entries = std::make_unique<RosterTable>();
  log.clear();
  EXPECT_EQ(LoadRoster(roster, *entries, console), 0);
  EXPECT_EQ(entries->count, 2);
  ASSERT_EQ(log.size(), 2u) << Describe(log);
  EXPECT_NE(log[1].bytes.find(CountIn(2)), std::string::npos) << log[1].bytes;
  for (const RecordedLine& line : log) EXPECT_EQ(line.sink, "console");
}

TEST_F(Loading, AnUnreadableRecordIsNamedBeforeTheCount) {
  const NameField data = File("data.txt", "14806, 6.30\r\n\r\n14807,x\r\n14808,11.9\r\n");
  auto marks = std::make_unique<MarkTable>();
  std::vector<RecordedLine> log;
  RecordingSink console("console", &log);
  EXPECT_EQ(LoadMarkRecords(data, *marks, console), 1);
  EXPECT_EQ(marks->count, 1);
  ASSERT_EQ(log.size(), 4u) << Describe(log);
  EXPECT_EQ(log[1].bytes.substr(0, 13), " Oh No>     3") << log[1].bytes;
  EXPECT_NE(log[3].bytes.find(CountIn(1)), std::string::npos) << log[3].bytes;
}

TEST_F(Loading, DoubtfulRecordsAreNamedAsTheyAreLoaded) {
  // A blank score cell, then an empty row: each named on its own line
  // before the count, every record still counted.
  const NameField data = File("data.txt", "24116,57\r\n24117,\r\n24118,68\r\n,\r\n24119,62\r\n");
  auto marks = std::make_unique<MarkTable>();
  std::vector<RecordedLine> log;
  RecordingSink console("console", &log);
  EXPECT_EQ(LoadMarkRecords(data, *marks, console), 2);
  // 24117 took 24118 as its score, the empty row 24119.
  EXPECT_EQ(marks->count, 3);
  ASSERT_EQ(log.size(), 6u) << Describe(log);
  EXPECT_TRUE(log[1].bytes.starts_with(" Oh No>     2 ")) << log[1].bytes;
  EXPECT_NE(log[1].bytes.find(" 24117 "), std::string::npos) << log[1].bytes;
  EXPECT_NE(log[1].bytes.find(" 3 "), std::string::npos) << log[1].bytes;
  EXPECT_TRUE(log[3].bytes.starts_with(" Oh No>     4 ")) << log[3].bytes;
  EXPECT_NE(log[5].bytes.find(CountIn(3)), std::string::npos) << log[5].bytes;

  // An unreadable record after them is named too.
  const NameField unreadable = File("other.txt", ",\r\n24118,68\r\nx\r\n");
  log.clear();
  EXPECT_EQ(LoadMarkRecords(unreadable, *marks, console), 2);
  EXPECT_EQ(log.size(), 6u) << Describe(log);

  const NameField roster = File("meibo.txt", "24116\r\n,\r\n");
  auto entries = std::make_unique<RosterTable>();
  log.clear();
  EXPECT_EQ(LoadRoster(roster, *entries, console), 1);
  EXPECT_EQ(entries->count, 2);
  ASSERT_EQ(log.size(), 4u) << Describe(log);
  EXPECT_TRUE(log[1].bytes.starts_with(" Oh No>     2 ")) << log[1].bytes;
}

// A last record that the end of the file cut off: not loaded, as the
// format has it, but named with its number and line; an end before any
// number (the normal end, an empty row last) names nothing.
TEST_F(Loading, ALastRecordCutOffByTheEndIsNamed) {
  struct Case {
    const char* bytes;
    const char* kinds;  // "ir" mark data, "i" roster
    int count;
    int named;
    std::string line;  // the named line's start and what it must hold, or ""
  } cases[] = {
      {"24116,57\r\n24117,80,x", "ir", 1, 1, " Oh No>     2 行目の番号 24117 は、行の終わり"},
      {"24116,57\r\n24117,80/", "ir", 1, 1, " Oh No>     2 行目の番号 24117 は、行の終わり"},
      {"24116,57\r\n24119,", "ir", 1, 1, " Oh No>     2 行目の番号 24119 の点数がないまま"},
      {"24116,57\r\n\r\n24119", "ir", 1, 1, " Oh No>     3 行目の番号 24119 の点数がないまま"},
      {"24116,57\r24119,\r", "ir", 1, 1, " Oh No>     2 行目の番号 24119 の点数がないまま"},
      {"24116\r\n24117", "i", 2, 0, ""},
      {"24116 Aoki\r\n24117 Inoue", "i", 1, 1, " Oh No>     2 行目の番号 24117 は、行の終わり"},
      // Nothing of a number before the end.
      {"24116,57\r\n24117,80", "ir", 2, 0, ""},
      {"24116,57\r\n\r\n  \r\n", "ir", 1, 0, ""},
      {"24116,57\r\n,\r\n", "ir", 1, 0, ""},
      {"24116,57\r\n+", "ir", 1, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const NameField name = File("data.txt", c.bytes);
    std::vector<RecordedLine> log;
    RecordingSink console("console", &log);
    int named = -1, count = -1;
    if (std::string_view(c.kinds) == "ir") {
      auto marks = std::make_unique<MarkTable>();
      named = LoadMarkRecords(name, *marks, console);
      count = marks->count;
    } else {
      auto entries = std::make_unique<RosterTable>();
      named = LoadRoster(name, *entries, console);
      count = entries->count;
    }
    EXPECT_EQ(named, c.named);
    EXPECT_EQ(count, c.count);
    const std::string want = ToSjis(c.line);
    ASSERT_EQ(log.size(), c.named == 0 ? 2u : 4u) << Describe(log);
    if (c.named > 0) {
      EXPECT_TRUE(log[1].bytes.starts_with(want)) << log[1].bytes;
    }
    EXPECT_TRUE(twin_.OpenNames().empty());
  }
}

// The first record unreadable: a second line names the kind of file that
// its first bytes tell, and the load counts one record named. A later
// unreadable record names no kind.
TEST_F(Loading, AnUnreadableFirstRecordNamesTheKindOfFile) {
  struct Case {
    std::string bytes;
    std::string kind_line;  // what the second line begins with, or ""
  } cases[] = {
      {std::string("PK\x03\x04\x14\x00\x06\x00", 8), "        → 表計算ソフトのブック"},
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "        → Excel のブック（.xls）"},
      {std::string("\xFF\xFE" "2\x00" "4\x00", 6), "        → Excel の「Unicode テキスト」"},
      {"\xEF\xBB\xBF" "24101,80\r\n", "        → 「CSV UTF-8」"},
      {ToSjis("番号,点数\r\n24101,80\r\n"), "        → 見出しの行"},
      {"\r\n  No.,Score\r\n24101,80\r\n", "        → 見出しの行"},
      {"\"24101\",\"80\"\r\n", "        → 値が「\"」で囲まれています"},
      {ToSjis("２４１０１,８０\r\n"), "        → 数字が全角です"},
      {"24101,x\r\n", ""},
      {"24101,80\r\nScore\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const NameField name = File("data.txt", c.bytes);
    auto marks = std::make_unique<MarkTable>();
    std::vector<RecordedLine> log;
    RecordingSink console("console", &log);
    EXPECT_EQ(LoadMarkRecords(name, *marks, console), 1);
    // An empty line and the unreadable record's; the kind's; an empty line
    // and the count.
    ASSERT_EQ(log.size(), c.kind_line.empty() ? 4u : 5u) << Describe(log);
    EXPECT_TRUE(log[1].bytes.starts_with(" Oh No>")) << log[1].bytes;
    if (!c.kind_line.empty()) {
      EXPECT_TRUE(log[2].bytes.starts_with(ToSjis(c.kind_line))) << log[2].bytes;
    }
  }
}

TEST_F(Loading, AFullTableStopsTheRunAfterItsText) {
  std::string lines;
  for (int i = 0; i < kMaxRecords; ++i) lines += std::to_string(10000 + i) + "\r\n";
  const NameField roster = File("meibo.txt", lines);
  auto entries = std::make_unique<RosterTable>();
  std::vector<RecordedLine> log;
  RecordingSink console("console", &log);
  EXPECT_THROW(LoadRoster(roster, *entries, console), RunStop);
  // The file stays open for the run's end to close.
  EXPECT_EQ(twin_.OpenNames(), std::vector<std::string>{"meibo.txt"});
  EXPECT_FALSE(CloseAllStreams().has_value());
  EXPECT_TRUE(twin_.OpenNames().empty());
  ASSERT_EQ(log.size(), 3u) << Describe(log);
  EXPECT_TRUE(log[2].bytes.ends_with(": 2000")) << log[2].bytes;
}

// The loading gives each slot that a free-form read reaches its first
// state, number 0 and no score, before it reads, whatever the slot held:
// a null value leaves that, not what an earlier load put there. The plain
// records fill every item of their slots.
TEST_F(Loading, ASlotTakesItsFirstStateWhenTheLoadingReachesIt) {
  const NameField data =
      File("data.txt", "14806, 6.30\r\n24105,,\r\n,6.5\r\n14807/\r\n14808, 7\r\n");
  auto marks = std::make_unique<MarkTable>();
  marks->slots.fill(MarkRecord{777, 55.5f});
  marks->count = 40;
  marks->DropRecords();
  std::vector<RecordedLine> log;
  RecordingSink console("console", &log);
  LoadMarkRecords(data, *marks, console);
  ASSERT_EQ(marks->count, 5);
  const MarkRecord want[] = {{14806, 6.3f}, {24105, kAbsentScore}, {0, 6.5f},
                             {14807, kAbsentScore}, {14808, 7.0f}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(marks->slots[i].number, want[i].number) << "slot " << i + 1;
    EXPECT_EQ(marks->slots[i].score, want[i].score) << "slot " << i + 1;
  }
  const NameField roster = File("meibo.txt", "14806\r\n,\r\n14807 x\r\n");
  auto entries = std::make_unique<RosterTable>();
  entries->slots.fill(RosterEntry{777, 55.5f});
  entries->DropRecords();
  LoadRoster(roster, *entries, console);
  ASSERT_EQ(entries->count, 3);
  EXPECT_EQ(entries->slots[0].number, 14806);
  EXPECT_EQ(entries->slots[1].number, 0);
  EXPECT_EQ(entries->slots[2].number, 14807);
}

}  // namespace
}  // namespace kestravoln
