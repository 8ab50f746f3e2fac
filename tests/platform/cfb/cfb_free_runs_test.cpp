// The free lists of sectors, mini sectors and directory slots: numbers go in
// singly and as ranges (a FAT growth, a new directory sector), come out
// lowest first, each once, and the count that decides when the FAT grows
// stays true. The changed-sector sets of a transaction likewise read as
// sets of numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/cfb/free_runs.h"

using cfb::detail::FreeRuns;

namespace {

struct Range {
  std::uint32_t from;
  std::uint64_t to;
};

std::vector<std::uint32_t> drain(FreeRuns& f) {
  std::vector<std::uint32_t> out;
  while (!f.empty()) out.push_back(f.takeLowest());
  return out;
}

}  // namespace

TEST(CfbFreeRuns, RangesJoinOverlapAndFillGapsLikeASetOfNumbers) {
  struct Case {
    std::string what;
    std::vector<Range> ranges;
  };
  const std::vector<Case> cases = {
      {"disjoint, in order", {{2, 5}, {10, 12}}},
      {"disjoint, out of order", {{10, 12}, {2, 5}, {7, 8}}},
      {"adjoining on either side", {{5, 8}, {8, 10}, {3, 5}}},
      {"overlapping the front and the back", {{5, 10}, {3, 6}, {9, 14}}},
      {"one range swallowing several", {{2, 3}, {5, 6}, {8, 9}, {1, 12}}},
      {"inside an existing run", {{0, 100}, {40, 50}, {99, 100}, {0, 1}}},
      {"single numbers bridging a gap", {{0, 4}, {6, 9}, {5, 6}, {4, 5}}},
      {"empty and reversed ranges add nothing", {{3, 3}, {7, 5}, {1, 2}}},
      {"the top of the number range", {{0xFFFFFFF0u, 0x100000000ull}, {0xFFFFFFE0u, 0xFFFFFFF0u}, {0, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FreeRuns f;
    std::set<std::uint32_t> expected;
    for (const auto& r : c.ranges) {
      f.insert(r.from, r.to);
      for (std::uint64_t n = r.from; n < r.to; ++n) expected.insert(std::uint32_t(n));
      EXPECT_EQ(f.size(), expected.size());
    }
    EXPECT_EQ(f.empty(), expected.empty());
    EXPECT_EQ(drain(f), std::vector<std::uint32_t>(expected.begin(), expected.end()));
    EXPECT_EQ(f.size(), 0u);
  }
}

// Numbers taken out and given back in any order, as transactions free
// sectors and take them again: never one handed out twice, none lost.
TEST(CfbFreeRuns, TakingAndGivingBackKeepsEveryNumberOnce) {
  FreeRuns f;
  std::set<std::uint32_t> expected;
  f.insert(0, 2000);
  for (std::uint32_t n = 0; n < 2000; ++n) expected.insert(n);
  std::uint32_t seed = 12345;
  auto rnd = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  std::vector<std::uint32_t> held;
  for (int step = 0; step < 20000; ++step) {
    if (!f.empty() && (held.empty() || rnd() % 3 != 0)) {
      const std::uint32_t n = f.takeLowest();
      ASSERT_EQ(n, *expected.begin()) << "step " << step;
      expected.erase(expected.begin());
      held.push_back(n);
    } else {
      const std::size_t k = rnd() % held.size();
      const std::uint32_t n = held[k];
      held[k] = held.back();
      held.pop_back();
      f.insert(n);
      expected.insert(n);
    }
    ASSERT_EQ(f.size(), expected.size()) << "step " << step;
  }
  for (std::uint32_t n : held) {
    f.insert(n);
    expected.insert(n);
  }
  f.insert(1000, 3000);  // partly free already
  for (std::uint32_t n = 1000; n < 3000; ++n) expected.insert(n);
  EXPECT_EQ(f.size(), expected.size());
  EXPECT_EQ(drain(f), std::vector<std::uint32_t>(expected.begin(), expected.end()));
  // An open rebuilds the lists from a clear start.
  f.insert(4, 9);
  f.clear();
  EXPECT_TRUE(f.empty());
  EXPECT_EQ(f.size(), 0u);
}

// The changed-sector sets of a transaction read in order and each number
// once, whatever order the numbers came in and however often, also while
// numbers keep coming after a read and after a clear.
TEST(CfbSortedNumbers, ReadLikeASetOfNumbers) {
  struct Case {
    std::string what;
    std::vector<std::uint32_t> numbers;
  };
  std::vector<std::uint32_t> rewrite;  // a stream rewritten in place: old and new sectors' FAT sectors by turns
  for (std::uint32_t i = 0; i < 3000; ++i) {
    rewrite.push_back(5000 + i);
    rewrite.push_back(i / 3);
  }
  const std::vector<Case> cases = {
      {"in order", {1, 2, 3, 7, 9}},
      {"again", {4, 4, 4, 2, 2, 4}},
      {"below the first", {10, 11, 3, 0}},
      {"between", {10, 20, 15, 12, 18}},
      {"one already between", {10, 15, 20, 15, 10, 20}},
      {"by turns", rewrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cfb::detail::SortedNumbers numbers;
    std::set<std::uint32_t> expected;
    for (std::size_t i = 0; i < c.numbers.size(); ++i) {
      numbers.insert(c.numbers[i]);
      expected.insert(c.numbers[i]);
      // Read half way too: what comes after a read must keep the order.
      if (i == c.numbers.size() / 2) {
        EXPECT_EQ(std::vector<std::uint32_t>(numbers.begin(), numbers.end()),
                  std::vector<std::uint32_t>(expected.begin(), expected.end()));
      }
    }
    EXPECT_EQ(numbers.size(), expected.size());
    EXPECT_EQ(std::vector<std::uint32_t>(numbers.begin(), numbers.end()),
              std::vector<std::uint32_t>(expected.begin(), expected.end()));
    numbers.clear();
    EXPECT_TRUE(numbers.empty());
    numbers.insert(c.numbers.rbegin(), c.numbers.rend());
    EXPECT_EQ(std::vector<std::uint32_t>(numbers.begin(), numbers.end()),
              std::vector<std::uint32_t>(expected.begin(), expected.end()));
  }
}
