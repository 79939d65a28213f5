#include "matching/tables.h"

#include "gtest/gtest.h"

namespace kestravoln {
namespace {

// A cleared table is a new one: the slots that a run filled, the first and
// the last among them, are as new, and so is the count.
TEST(Tables, ClearGivesANewTable) {
  MarkTable marks;
  RosterTable roster;
  for (int k : {0, 1, kMaxRecords / 2, kMaxRecords - 1}) {
    marks.slots[k] = MarkRecord{k + 1, 50.5f};
    roster.slots[k] = RosterEntry{-k - 1, 12.0f};
  }
  marks.count = kMaxRecords - 1;
  roster.count = 3;
  marks.Clear();
  roster.Clear();
  const MarkTable new_marks;
  const RosterTable new_roster;
  EXPECT_EQ(marks.count, 0);
  EXPECT_EQ(roster.count, 0);
  for (int k = 0; k < kMaxRecords; ++k) {
    ASSERT_EQ(marks.slots[k].number, new_marks.slots[k].number) << k;
    ASSERT_EQ(marks.slots[k].score, new_marks.slots[k].score) << k;
    ASSERT_EQ(roster.slots[k].number, new_roster.slots[k].number) << k;
    ASSERT_EQ(roster.slots[k].score, new_roster.slots[k].score) << k;
  }
}

}  // namespace
}  // namespace kestravoln
