// The schedule, the seeds of the pairs and the fixed shares.
#include <gtest/gtest.h>

#include <set>

#include "hill/model.h"

using namespace korvo::hill;

namespace {

// Checks which pairs a hill plays, which share holds each pair and how a pair's seed is made. The
// expected schedules are written out in full as index pairs, and asPairs turns the real ones into
// the same form, keeping their order. Shares and seeds are tested by property instead.
std::vector<std::pair<int, int>> asPairs(const std::vector<Pair>& pairs) {
  std::vector<std::pair<int, int>> out;
  for (const Pair& p : pairs) out.emplace_back(p.a, p.b);
  return out;
}

TEST(HillSchedule, RoundRobinPlaysEveryPairOnceWithTheFirstGivenFirst) {
  EXPECT_EQ(asPairs(schedule(4, 4, false)),
            (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}));
  // A lone warrior has no opponent and must not be paired with itself.
  EXPECT_TRUE(schedule(1, 1, false).empty());
}

TEST(HillSchedule, BenchPlaysEachGivenWarriorAgainstTheWholeSet) {
  EXPECT_EQ(asPairs(schedule(5, 2, true)),
            (std::vector<std::pair<int, int>>{{0, 2}, {0, 3}, {0, 4}, {1, 2}, {1, 3}, {1, 4}}));
}

TEST(HillSchedule, SharesCoverEveryPairExactlyOnce) {
  for (int32_t shards = 1; shards <= 7; ++shards) {
    for (std::size_t pairs : {0u, 1u, 6u, 45u}) {
      std::vector<int> cover(pairs, 0);
      for (int32_t k = 1; k <= shards; ++k)
        for (std::size_t p = 0; p < pairs; ++p) cover[p] += inShard(p, k, shards) ? 1 : 0;
      // A count of 0 is a pair that no share plays, 2 a pair played twice.
      for (std::size_t p = 0; p < pairs; ++p) EXPECT_EQ(cover[p], 1) << shards << " shards, pair " << p;
    }
  }
  for (std::size_t p = 0; p < 10; ++p) EXPECT_TRUE(inShard(p, 0, 0));
}

TEST(HillSeeds, DependOnlyOnTheBaseAndTheTwoNames) {
  const int32_t s = pairSeed(5, "hill/a.red", "hill/b.red");
  EXPECT_EQ(s, pairSeed(5, "hill/a.red", "hill/b.red"));
  EXPECT_GT(s, 0);
  // Order, base and the split between the names all count.
  std::set<int32_t> seeds = {s, pairSeed(5, "hill/b.red", "hill/a.red"), pairSeed(6, "hill/a.red", "hill/b.red"),
                             pairSeed(5, "ab", "c"), pairSeed(5, "a", "bc"), pairSeed(5, "", "")};
  // The set drops equal seeds, so six remain only if all differ; "ab" + "c" and "a" + "bc" would
  // collide if the names were simply joined.
  EXPECT_EQ(seeds.size(), 6u);
  for (int32_t base : {0, 1, 2147483647}) EXPECT_GT(pairSeed(base, "x", "y"), 0);
}

}  // namespace
