#include "matching/mark_index.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace kestravoln {
namespace {

// The slots with `number`, in the index's order: the first not taken, then
// the next of each.
std::vector<std::int32_t> SlotsWith(const MarkIndex& index, std::int32_t number) {
  std::vector<std::int32_t> slots;
  for (int s = index.FirstWith(number); s != MarkIndex::kNone; s = index.NextWithSameNumber(s)) {
    slots.push_back(s);
  }
  return slots;
}

TEST(MarkIndex, FindsRecordsAndPairsByNumber) {
  MarkTable marks;
  const std::int32_t numbers[] = {7, 3, 7, 0, 7, 3};
  for (std::int32_t n : numbers) marks.slots[marks.count++].number = n;
  MarkIndex index;
  index.Build(marks);
  EXPECT_EQ(SlotsWith(index, 7), (std::vector<std::int32_t>{0, 2, 4}));
  EXPECT_TRUE(SlotsWith(index, 5).empty());
  EXPECT_EQ(index.NextWithSameNumber(0), 2);
  EXPECT_EQ(index.NextWithSameNumber(2), 4);
  EXPECT_EQ(index.NextWithSameNumber(4), MarkIndex::kNone);
  EXPECT_EQ(index.NextWithSameNumber(3), MarkIndex::kNone);
  EXPECT_EQ(index.PairCount(), 3 + 1);
  // Taken as matching takes them: in file order, each once.
  EXPECT_EQ(index.TakeFirst(7), 0);
  marks.slots[0].number = kUsedMark;
  EXPECT_EQ(index.FirstWith(7), 2);
  EXPECT_EQ(index.TakeFirst(7), 2);
  marks.slots[2].number = kUsedMark;
  EXPECT_EQ(index.TakeFirst(3), 1);
  marks.slots[1].number = kUsedMark;
  EXPECT_EQ(index.TakeFirst(7), 4);
  marks.slots[4].number = kUsedMark;
  EXPECT_EQ(index.TakeFirst(7), MarkIndex::kNone);
  EXPECT_EQ(index.FirstWith(7), MarkIndex::kNone);
  EXPECT_EQ(index.TakeFirst(0), 3);
  EXPECT_EQ(index.TakeFirst(3), 5);
  EXPECT_EQ(index.TakeFirst(3), MarkIndex::kNone);
  EXPECT_EQ(index.TakeFirst(5), MarkIndex::kNone);
  // The pairs and the next slots stay as built.
  EXPECT_EQ(index.NextWithSameNumber(0), 2);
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
  EXPECT_TRUE(SlotsWith(index, 7).empty());
  EXPECT_TRUE(SlotsWith(index, 9).empty());
  EXPECT_EQ(index.TakeFirst(7), MarkIndex::kNone);
  EXPECT_EQ(index.PairCount(), 0);
  MarkTable fewer;
  for (std::int32_t n : {3, 3}) fewer.slots[fewer.count++].number = n;
  index.Build(fewer);
  EXPECT_TRUE(SlotsWith(index, 7).empty());
  EXPECT_TRUE(SlotsWith(index, 9).empty());
  EXPECT_EQ(SlotsWith(index, 3), (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(index.PairCount(), 1);
  // Built again after records were taken, it has them all again.
  EXPECT_EQ(index.TakeFirst(3), 0);
  index.Build(fewer);
  EXPECT_EQ(SlotsWith(index, 3), (std::vector<std::int32_t>{0, 1}));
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
      ASSERT_EQ(SlotsWith(index, number),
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
        EXPECT_TRUE(SlotsWith(index, absent).empty()) << "round " << round;
      }
    }
  }
}

// A table of `count` records whose numbers are of the kind `kind` (0 to 6):
// a class's numbers (consecutive and a few missing), long runs, a cluster
// and a far outlier, the extremes of the numbers, numbers of 32 random
// bits, and numbers within spans of 2047 and of 2048.
MarkTable TableOfKind(int kind, int count, std::mt19937& random) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  MarkTable marks;
  marks.count = count;
  for (int o = 0; o < marks.count; ++o) {
    std::int32_t n;
    switch (kind) {
      case 0: n = 10000 + static_cast<std::int32_t>(random() % 2000); break;  // a class
      case 1: n = static_cast<std::int32_t>(random() % 40); break;            // long runs
      case 2: n = o == 0 ? kMax : static_cast<std::int32_t>(random() % 3000); break;
      case 3: n = o % 2 == 0 ? kMin + static_cast<std::int32_t>(random() % 5)
                             : kMax - static_cast<std::int32_t>(random() % 5); break;
      case 4: n = static_cast<std::int32_t>(random()); break;
      default: {
        const std::int32_t span = kind == 5 ? 2047 : 2048;
        n = o == 0   ? -1000
            : o == 1 ? -1000 + span
                     : -1000 + static_cast<std::int32_t>(random() % (span + 1));
        break;
      }
    }
    marks.slots[o].number = n;
  }
  return marks;
}

// The slots of each number as a search over the whole table sorted by
// number (and slot) finds them.
std::vector<std::int32_t> SearchedSlotsWith(
    const std::vector<std::pair<std::int32_t, std::int32_t>>& sorted, std::int32_t number) {
  std::vector<std::int32_t> slots;
  const auto from = std::lower_bound(sorted.begin(), sorted.end(),
                                     std::pair(number, std::numeric_limits<std::int32_t>::min()));
  for (auto it = from; it != sorted.end() && it->first == number; ++it) slots.push_back(it->second);
  return slots;
}

std::vector<std::pair<std::int32_t, std::int32_t>> SortedTable(const MarkTable& marks) {
  std::vector<std::pair<std::int32_t, std::int32_t>> sorted;  // number, slot
  for (int o = 0; o < marks.count; ++o) sorted.emplace_back(marks.slots[o].number, o);
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

// The index of `marks` against a search of the whole sorted table: the next
// slot of each number, the pairs, and the slots of the numbers present,
// their neighbours, numbers outside the table's range and random ones.
void ExpectLooksUpAsASearch(const MarkTable& marks, const MarkIndex& index, std::mt19937& random,
                            const std::string& where) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const auto sorted = SortedTable(marks);
  std::int64_t pairs = 0;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const bool same = i + 1 < sorted.size() && sorted[i + 1].first == sorted[i].first;
    ASSERT_EQ(index.NextWithSameNumber(sorted[i].second),
              same ? sorted[i + 1].second : MarkIndex::kNone)
        << where << " slot " << sorted[i].second;
    for (std::size_t j = i + 1; j < sorted.size() && sorted[j].first == sorted[i].first; ++j) {
      ++pairs;
    }
  }
  ASSERT_EQ(index.PairCount(), pairs) << where;
  std::vector<std::int64_t> asked = {kMin, kMax, 0, -1, 1};
  for (int o = 0; o < marks.count; ++o) {
    for (int d = -2; d <= 2; ++d) asked.push_back(std::int64_t{marks.slots[o].number} + d);
  }
  for (int i = 0; i < 200; ++i) asked.push_back(static_cast<std::int32_t>(random()));
  for (const std::int64_t wide : asked) {
    if (wide < kMin || wide > kMax) continue;
    const auto number = static_cast<std::int32_t>(wide);
    ASSERT_EQ(SlotsWith(index, number), SearchedSlotsWith(sorted, number))
        << where << " number " << number;
  }
}

// Every lookup as a search over the whole sorted table finds it: numbers
// present, their neighbours and numbers outside the table's range (and the
// next slot of each number and the pairs), on tables of every kind above
// and of several sizes, the full one among them.
TEST(MarkIndex, LooksUpAsASearchOfTheWholeTable) {
  std::mt19937 random(161226);
  for (int round = 0; round < 120; ++round) {
    const int count = round < 6 ? std::vector<int>{0, 1, 2, 9, 17, kMaxRecords - 1}[round]
                                : std::uniform_int_distribution<int>(1, kMaxRecords - 1)(random);
    const MarkTable marks = TableOfKind(round % 7, count, random);
    MarkIndex index;
    index.Build(marks);
    ExpectLooksUpAsASearch(marks, index, random, "round " + std::to_string(round));
  }
}

// Numbers that all land on one place of the index, the first or the last
// (where the search for a free place goes on from the first): every lookup
// passes over the others, and finds what a search of the whole table finds.
// The numbers are those whose product with the index's constant is below
// 2^20, or just below 2^32: the multiples of its inverse modulo 2^32.
TEST(MarkIndex, NumbersOnOnePlaceAsASearchOfTheWholeTable) {
  constexpr std::uint32_t kConstant = 0x9E3779B1u;
  std::uint32_t inverse = kConstant;  // Newton's steps: each doubles the bits that hold
  for (int i = 0; i < 5; ++i) inverse *= 2 - kConstant * inverse;
  ASSERT_EQ(kConstant * inverse, 1u);
  std::mt19937 random(20270103);
  for (const bool last_place : {false, true}) {
    for (const int count : {2, 100, kMaxRecords - 1}) {
      MarkTable marks;
      marks.count = count;
      for (int o = 0; o < count; ++o) {
        // Some numbers twice, so that runs meet the others at the place.
        const std::uint32_t k = static_cast<std::uint32_t>(o % 3 == 2 ? o - 1 : o);
        const std::uint32_t product = last_place ? ~k : k;
        marks.slots[o].number = static_cast<std::int32_t>(product * inverse);
      }
      MarkIndex index;
      index.Build(marks);
      ExpectLooksUpAsASearch(marks, index, random,
                             (last_place ? "last place, " : "first place, ") +
                                 std::to_string(count) + " records");
    }
  }
}

// Records taken as matching takes them, each given kUsedMark once taken, in
// a random order of numbers present, absent and taken before: each number's
// slots come in file order, each once, as from a search of the whole table
// that notes what it gave; a number all taken gives none, and the others
// are still found.
TEST(MarkIndex, TakesAsMatchingTakes) {
  std::mt19937 random(3012027);
  for (int round = 0; round < 70; ++round) {
    const int count = round < 7 ? 1 + round : std::uniform_int_distribution<int>(1, 600)(random);
    MarkTable marks = TableOfKind(round % 7, count, random);
    const MarkTable as_read = marks;
    const auto sorted = SortedTable(as_read);
    MarkIndex index;
    index.Build(marks);
    std::vector<std::int32_t> asked;
    for (int o = 0; o < count; ++o) {
      asked.push_back(as_read.slots[o].number);
      asked.push_back(as_read.slots[random() % count].number);
      const auto number = static_cast<std::uint32_t>(as_read.slots[o].number);
      asked.push_back(static_cast<std::int32_t>(number + 1));  // wrapping at the largest
    }
    std::shuffle(asked.begin(), asked.end(), random);
    std::map<std::int32_t, std::size_t> given;  // how many of each number taken
    for (const std::int32_t number : asked) {
      if (number == kUsedMark) continue;  // matching looks it up by no index
      const std::vector<std::int32_t> slots = SearchedSlotsWith(sorted, number);
      std::size_t& taken = given[number];
      const int want = taken < slots.size() ? slots[taken] : MarkIndex::kNone;
      ASSERT_EQ(index.FirstWith(number), want) << "round " << round << " number " << number;
      ASSERT_EQ(index.TakeFirst(number), want) << "round " << round << " number " << number;
      if (want != MarkIndex::kNone) {
        ++taken;
        marks.slots[want].number = kUsedMark;
      }
    }
    for (const auto& [number, taken] : given) {
      const std::vector<std::int32_t> slots = SearchedSlotsWith(sorted, number);
      EXPECT_EQ(SlotsWith(index, number),
                std::vector<std::int32_t>(slots.begin() + static_cast<std::ptrdiff_t>(taken),
                                          slots.end()))
          << "round " << round << " number " << number;
    }
  }
}

}  // namespace
}  // namespace kestravoln
