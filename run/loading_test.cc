#include "run/loading.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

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
  EXPECT_EQ(LoadMarkRecords(data, *marks, console), Loaded::kToTheEnd);
  EXPECT_EQ(marks->count, 3);
  ASSERT_EQ(log.size(), 2u) << Describe(log);
  EXPECT_EQ(log[0].bytes, "");
  EXPECT_NE(log[1].bytes.find(CountIn(3)), std::string::npos) << log[1].bytes;

  const NameField roster = File("meibo.txt", "14806\r\n14807\r\n");
  auto entries = std::make_unique<RosterTable>();
  log.clear();
  EXPECT_EQ(LoadRoster(roster, *entries, console), Loaded::kToTheEnd);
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
  EXPECT_EQ(LoadMarkRecords(data, *marks, console), Loaded::kToAnUnreadableRecord);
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
  EXPECT_EQ(LoadMarkRecords(data, *marks, console), Loaded::kWithDoubtfulRecords);
  // 24117 took 24118 as its score, the empty row 24119.
  EXPECT_EQ(marks->count, 3);
  ASSERT_EQ(log.size(), 6u) << Describe(log);
  EXPECT_TRUE(log[1].bytes.starts_with(" Oh No>     2 ")) << log[1].bytes;
  EXPECT_NE(log[1].bytes.find(" 24117 "), std::string::npos) << log[1].bytes;
  EXPECT_NE(log[1].bytes.find(" 3 "), std::string::npos) << log[1].bytes;
  EXPECT_TRUE(log[3].bytes.starts_with(" Oh No>     4 ")) << log[3].bytes;
  EXPECT_NE(log[5].bytes.find(CountIn(3)), std::string::npos) << log[5].bytes;

  // An unreadable record after them decides how the load ended.
  const NameField unreadable = File("other.txt", ",\r\n24118,68\r\nx\r\n");
  log.clear();
  EXPECT_EQ(LoadMarkRecords(unreadable, *marks, console),
            Loaded::kToAnUnreadableRecord);
  EXPECT_EQ(log.size(), 6u) << Describe(log);

  const NameField roster = File("meibo.txt", "24116\r\n,\r\n");
  auto entries = std::make_unique<RosterTable>();
  log.clear();
  EXPECT_EQ(LoadRoster(roster, *entries, console), Loaded::kWithDoubtfulRecords);
  EXPECT_EQ(entries->count, 2);
  ASSERT_EQ(log.size(), 4u) << Describe(log);
  EXPECT_TRUE(log[1].bytes.starts_with(" Oh No>     2 ")) << log[1].bytes;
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

}  // namespace
}  // namespace kestravoln
