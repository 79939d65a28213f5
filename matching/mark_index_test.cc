#include "matching/mark_index.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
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

// A cleared index finds nothing; built again, it finds what the new table
// holds and nothing of the old one.
TEST(MarkIndex, ClearedAndBuiltAgain) {
  MarkTable marks;
  for (std::int32_t n : {7, 3, 7, 9, 9}) marks.slots[marks.count++].number = n;
  MarkIndex index;
  index.Build(marks);
  index.Clear();
  EXPECT_TRUE(index.SlotsWith(7).empty());
  EXPECT_TRUE(index.SlotsWith(9).empty());
  EXPECT_EQ(index.PairCount(), 0);
  MarkTable fewer;
  for (std::int32_t n : {3, 3}) fewer.slots[fewer.count++].number = n;
  index.Build(fewer);
  EXPECT_TRUE(index.SlotsWith(7).empty());
  EXPECT_TRUE(index.SlotsWith(9).empty());
  const auto threes = index.SlotsWith(3);
  EXPECT_EQ(std::vector<std::int32_t>(threes.begin(), threes.end()),
            (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(index.PairCount(), 1);
}

TEST(MarkIndex, AgreesWithAStableSortOfTheTable) {
  std::mt19937 random(20261216);
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  // Numbers that differ in every byte and in the sign, the extremes, and
  // runs short and long.
  const std::int32_t pool[] = {kMin, kMin + 1, -65536, -256, -1, 0, 1, 255, 256,
                               65535, 65536, 16777216, kUsedMark, 14806, kMax - 1, kMax};
  for (int round = 0; round < 200; ++round) {
    MarkTable marks;
    marks.count = round == 0 ? kMaxRecords - 1
                             : std::uniform_int_distribution<int>(0, round < 100 ? 60 : 1999)(random);
    const bool from_pool = round % 2 == 0;
    for (int o = 0; o < marks.count; ++o) {
      marks.slots[o].number =
          from_pool ? pool[random() % std::size(pool)] : static_cast<std::int32_t>(random());
    }
    MarkIndex index;
    index.Build(marks);

    std::vector<int> order(static_cast<std::size_t>(marks.count));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return marks.slots[a].number < marks.slots[b].number;
    });
    std::int64_t pairs = 0;
    for (std::size_t k = 0; k < order.size();) {
      const std::int32_t number = marks.slots[order[k]].number;
      std::size_t end = k;
      while (end < order.size() && marks.slots[order[end]].number == number) ++end;
      const auto found = index.SlotsWith(number);
      ASSERT_EQ(std::vector<std::int32_t>(found.begin(), found.end()),
                std::vector<std::int32_t>(order.begin() + k, order.begin() + end))
          << "round " << round << " number " << number;
      for (std::size_t i = k; i < end; ++i) {
        ASSERT_EQ(index.NextWithSameNumber(order[i]),
                  i + 1 < end ? order[i + 1] : MarkIndex::kNone)
            << "round " << round << " slot " << order[i];
      }
      const auto run = static_cast<std::int64_t>(end - k);
      pairs += run * (run - 1) / 2;
      k = end;
    }
    EXPECT_EQ(index.PairCount(), pairs) << "round " << round;
    for (std::int32_t absent : {kMin, -2, 2, kMax}) {
      if (std::none_of(marks.slots.begin(), marks.slots.begin() + marks.count,
                       [&](const MarkRecord& r) { return r.number == absent; })) {
        EXPECT_TRUE(index.SlotsWith(absent).empty()) << "round " << round;
      }
    }
  }
}

// Every lookup as a search over the whole sorted table finds it: numbers
// present, their neighbours and numbers outside the table's range (and the
// next slot of each number and the pairs), on
// tables whose buckets hold one place each, many places (a cluster and a
// far outlier), long runs, the extremes of the numbers, and numbers that
// span 2047 and 2048, the widest that takes a bucket for each number and
// one more.
TEST(MarkIndex, LooksUpAsASearchOfTheWholeTable) {
  std::mt19937 random(161226);
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  for (int round = 0; round < 120; ++round) {
    MarkTable marks;
    marks.count = round < 6 ? std::vector<int>{0, 1, 2, 9, 17, kMaxRecords - 1}[round]
                            : std::uniform_int_distribution<int>(1, kMaxRecords - 1)(random);
    for (int o = 0; o < marks.count; ++o) {
      std::int32_t n;
      switch (round % 7) {
        case 0: n = 10000 + static_cast<std::int32_t>(random() % 2000); break;  // a class
        case 1: n = static_cast<std::int32_t>(random() % 40); break;            // long runs
        case 2: n = o == 0 ? kMax : static_cast<std::int32_t>(random() % 3000); break;
        case 3: n = o % 2 == 0 ? kMin + static_cast<std::int32_t>(random() % 5)
                               : kMax - static_cast<std::int32_t>(random() % 5); break;
        case 4: n = static_cast<std::int32_t>(random()); break;
        default: {
          const std::int32_t span = round % 7 == 5 ? 2047 : 2048;
          n = o == 0   ? -1000
              : o == 1 ? -1000 + span
                       : -1000 + static_cast<std::int32_t>(random() % (span + 1));
          break;
        }
      }
      marks.slots[o].number = n;
    }
    MarkIndex index;
    index.Build(marks);
    std::vector<std::pair<std::int32_t, std::int32_t>> sorted;  // number, slot
    for (int o = 0; o < marks.count; ++o) sorted.emplace_back(marks.slots[o].number, o);
    std::sort(sorted.begin(), sorted.end());
    // The next slot of the same number and the pairs, from the sorted table.
    std::int64_t pairs = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      const bool same = i + 1 < sorted.size() && sorted[i + 1].first == sorted[i].first;
      ASSERT_EQ(index.NextWithSameNumber(sorted[i].second),
                same ? sorted[i + 1].second : MarkIndex::kNone)
          << "round " << round << " slot " << sorted[i].second;
      for (std::size_t j = i + 1; j < sorted.size() && sorted[j].first == sorted[i].first; ++j) {
        ++pairs;
      }
    }
    ASSERT_EQ(index.PairCount(), pairs) << "round " << round;
    std::vector<std::int64_t> asked = {kMin, kMax, 0, -1, 1};
    for (int o = 0; o < marks.count; ++o) {
      for (int d = -2; d <= 2; ++d) asked.push_back(std::int64_t{marks.slots[o].number} + d);
    }
    for (int i = 0; i < 200; ++i) asked.push_back(static_cast<std::int32_t>(random()));
    for (const std::int64_t wide : asked) {
      if (wide < kMin || wide > kMax) continue;
      const auto number = static_cast<std::int32_t>(wide);
      std::vector<std::int32_t> expected;
      const auto from = std::lower_bound(sorted.begin(), sorted.end(), std::pair(number, kMin));
      for (auto it = from; it != sorted.end() && it->first == number; ++it) {
        expected.push_back(it->second);
      }
      const auto found = index.SlotsWith(number);
      ASSERT_EQ(std::vector<std::int32_t>(found.begin(), found.end()), expected)
          << "round " << round << " number " << number;
    }
  }
}

}  // namespace
}  // namespace kestravoln
