#include "matching/roster_rows.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "layout/recording_sink.h"

namespace kestravoln {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(RosterRow, ScoreDecidesTheRow) {
  const struct {
    float score;
    const char* row;
  } cases[] = {
      {6.30f, "14806,6.300"},
      {11.9f, "14806,11.900"},
      {204.0f, "14806,204.000"},
      // Each threshold belongs to the wider row; just below it, the narrower
      // field cannot hold the rounded score.
      {100.0f, "14806,100.000"},
      {std::nextafter(100.0f, 0.0f), "14806,******"},
      {10.0f, "14806,10.000"},
      {std::nextafter(10.0f, 0.0f), "14806,*****"},
      {0.0f, "14806,0.000"},
      {-0.0f, "14806,-.000"},
      {-std::numeric_limits<float>::denorm_min(), "14806,K"},
      {-0.5f, "14806,K"},
      {kAbsentScore, "14806,K"},
      {1000.0f, "14806,*******"},
      {9.9996f, "14806,*****"},
      {99.9996f, "14806,******"},
      {9.9994f, "14806,9.999"},
      {kInf, "14806,    Inf"},
      {-kInf, "14806,K"},
      {kNaN, "14806,K"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComposeRosterRow({14806, c.score}), c.row) << c.score;
  }
}

TEST(RosterRow, NumberTakesFivePositionsOrAsManyAsItNeeds) {
  EXPECT_EQ(ComposeRosterRow({123, 55.5f}), "  123,55.500");
  EXPECT_EQ(ComposeRosterRow({-999, kAbsentScore}), " -999,K");
  EXPECT_EQ(ComposeRosterRow({123456, 1.0f}), "123456,1.000");
}

TEST(RosterRows, SeparatorThenOneRowPerEntryInRosterOrder) {
  auto roster = std::make_unique<RosterTable>();
  const RosterEntry entries[] = {{14806, 6.3f}, {14807, kAbsentScore}, {123, 204.0f}};
  for (const RosterEntry& entry : entries) roster->slots[roster->count++] = entry;
  std::vector<RecordedLine> log;
  RecordingSink file("file", &log);
  WriteRosterRows(*roster, file);
  EXPECT_EQ(Describe(log), "file: \n"
                           "file: " + std::string(40, '=') + "\n"
                           "file: 14806,6.300\n"
                           "file: 14807,K\n"
                           "file:   123,204.000\n");
  roster->count = 0;
  log.clear();
  WriteRosterRows(*roster, file);
  EXPECT_EQ(Describe(log), "file: \nfile: " + std::string(40, '=') + "\n");
}

}  // namespace
}  // namespace kestravoln
