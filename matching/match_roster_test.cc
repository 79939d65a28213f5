#include "matching/match_roster.h"

#include <random>

#include "gtest/gtest.h"
#include "matching/mark_index.h"

namespace kestravoln {
namespace {

// Matching as a nested search over both tables: each roster entry takes the
// first mark record in file order that carries its number now.
void NestedMatch(MarkTable& marks, RosterTable& roster) {
  for (int m = 0; m < roster.count; ++m) {
    roster.slots[m].score = kAbsentScore;
    for (int o = 0; o < marks.count; ++o) {
      if (marks.slots[o].number == roster.slots[m].number) {
        roster.slots[m].score = marks.slots[o].score;
        marks.slots[o].number = kUsedMark;
        break;
      }
    }
  }
}

TEST(MatchRoster, AgreesWithANestedSearch) {
  std::mt19937 random(20261215);
  for (int round = 0; round < 300; ++round) {
    // Few distinct numbers, kUsedMark and 0 among them, so that repeats,
    // duplicates and taken records meet often.
    std::uniform_int_distribution<int> pick(0, 6);
    const std::int32_t pool[] = {0, 1, 2, 3, -1, kUsedMark, 14806};
    MarkTable marks;
    RosterTable roster;
    marks.count = std::uniform_int_distribution<int>(0, 40)(random);
    roster.count = std::uniform_int_distribution<int>(0, 40)(random);
    for (int o = 0; o < marks.count; ++o) {
      marks.slots[o] = {pool[pick(random)], static_cast<float>(o + 1)};
    }
    for (int m = 0; m < roster.count; ++m) roster.slots[m].number = pool[pick(random)];

    MarkTable expected_marks = marks;
    RosterTable expected_roster = roster;
    NestedMatch(expected_marks, expected_roster);

    MarkIndex index;
    index.Build(marks);
    MatchRoster(marks, index, roster);
    for (int m = 0; m < roster.count; ++m) {
      ASSERT_EQ(roster.slots[m].score, expected_roster.slots[m].score)
          << "round " << round << " entry " << m;
    }
    for (int o = 0; o < marks.count; ++o) {
      ASSERT_EQ(marks.slots[o].number, expected_marks.slots[o].number)
          << "round " << round << " record " << o;
    }
  }
}

}  // namespace
}  // namespace kestravoln
