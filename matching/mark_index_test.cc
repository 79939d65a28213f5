#include "matching/mark_index.h"

#include <vector>

#include "gtest/gtest.h"

namespace kestravoln {
namespace {

TEST(MarkIndex, FindsRecordsAndPairsByNumber) {
  MarkTable marks;
  const std::int32_t numbers[] = {7, 3, 7, 0, 7, 3};
  for (std::int32_t n : numbers) marks.slots[marks.count++].number = n;
  MarkIndex index;
  index.Build(marks);
  const auto sevens = index.SlotsWith(7);
  EXPECT_EQ(std::vector<std::int32_t>(sevens.begin(), sevens.end()),
            (std::vector<std::int32_t>{0, 2, 4}));
  EXPECT_TRUE(index.SlotsWith(5).empty());
  EXPECT_EQ(index.NextWithSameNumber(0), 2);
  EXPECT_EQ(index.NextWithSameNumber(2), 4);
  EXPECT_EQ(index.NextWithSameNumber(4), MarkIndex::kNone);
  EXPECT_EQ(index.NextWithSameNumber(3), MarkIndex::kNone);
  EXPECT_EQ(index.PairCount(), 3 + 1);
}

}  // namespace
}  // namespace kestravoln
