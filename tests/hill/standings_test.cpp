// Scores and ranks: (3 x wins + ties) x 100 / rounds per pair, the mean over
// opponents, sorted by score then file, equal scores sharing a rank.
#include <gtest/gtest.h>

#include "hill/standings.h"
#include "hill_fixture.h"

using namespace korvo::hill;

namespace {

std::vector<std::pair<std::string, int64_t>> fileAndScore(const Hill& hill) {
  std::vector<std::pair<std::string, int64_t>> out;
  for (const Standing& s : standings(hill))
    out.emplace_back(hill.entrants[static_cast<std::size_t>(s.entrant)].file, s.score);
  return out;
}

TEST(HillStandings, ScoresAreMeansOverOpponents) {
  // Pairs in order: a-b, a-c, b-c; 10 rounds each.
  const Hill hill = hilltest::roundRobin({{"a.red", "A", "x"}, {"b.red", "B", "y"}, {"c.red", "C", "z"}},
                                         {{10, 6, 1, 3}, {10, 0, 0, 10}, {10, 2, 2, 6}});
  const std::vector<Standing> table = standings(hill);
  ASSERT_EQ(table.size(), 3u);
  // a: (18 + 3) x 10 = 210 and 100 -> 155.00; b: 60 and 120 -> 90.00; c: 100 and 120 -> 110.00
  EXPECT_EQ(fileAndScore(hill), (std::vector<std::pair<std::string, int64_t>>{
                                    {"a.red", 15500}, {"c.red", 11000}, {"b.red", 9000}}));
  EXPECT_EQ(table[0].wins, 6);
  EXPECT_EQ(table[0].losses, 1);
  EXPECT_EQ(table[0].ties, 13);
  EXPECT_EQ(table[0].rounds, 20);
  EXPECT_EQ(table[2].losses, 8);
  EXPECT_EQ(pairScore(Outcome{10, 6, 1, 3}, true), 21000);
  EXPECT_EQ(pairScore(Outcome{10, 6, 1, 3}, false), 6000);
}

TEST(HillStandings, EqualScoresShareTheRankOfTheFirstAndSortByFile) {
  // Everything tied: every warrior scores 100.
  const Hill hill = hilltest::roundRobin({{"z.red", "Z", ""}, {"m.red", "M", ""}, {"a.red", "A", ""}, {"q.red", "Q", ""}},
                                         {{4, 0, 0, 4}, {4, 0, 0, 4}, {4, 4, 0, 0}, {4, 0, 0, 4}, {4, 0, 0, 4}, {4, 0, 0, 4}}, 4);
  // z beats q outright: z 166.67, q 66.67, m and a 100.
  const std::vector<Standing> table = standings(hill);
  std::vector<std::pair<std::string, int>> ranks;
  for (const Standing& s : table) ranks.emplace_back(hill.entrants[static_cast<std::size_t>(s.entrant)].file, s.rank);
  EXPECT_EQ(ranks, (std::vector<std::pair<std::string, int>>{{"z.red", 1}, {"a.red", 2}, {"m.red", 2}, {"q.red", 4}}));
  EXPECT_EQ(table[0].score, 16667);
  EXPECT_EQ(table[3].score, 6667);
}

TEST(HillStandings, RanksCompareExactScoresNotRoundedOnes) {
  // 100.002 and 99.999 both show as 100.00, yet z is ahead, whatever the names.
  const Hill hill = hilltest::roundRobin({{"z.red", "Z", ""}, {"b.red", "B", ""}}, {{100000, 1, 0, 99999}}, 100000);
  const std::vector<Standing> table = standings(hill);
  EXPECT_EQ(fileAndScore(hill), (std::vector<std::pair<std::string, int64_t>>{{"z.red", 10000}, {"b.red", 10000}}));
  EXPECT_EQ(table[1].rank, 2);
}

TEST(HillStandings, PartialHillsRankOnThePairsPlayed) {
  Hill hill = hilltest::roundRobin({{"a.red", "A", ""}, {"b.red", "B", ""}, {"c.red", "C", ""}},
                                   {{10, 10, 0, 0}});
  EXPECT_TRUE(isPartial(hill));
  EXPECT_EQ(playedPairs(hill), 1);
  const std::vector<Standing> table = standings(hill);
  EXPECT_EQ(table[0].score, 30000);
  EXPECT_EQ(table[0].opponents, 1);
  // c played nothing: score 0, after b's 0 only by file name.
  EXPECT_EQ(fileAndScore(hill), (std::vector<std::pair<std::string, int64_t>>{
                                    {"a.red", 30000}, {"b.red", 0}, {"c.red", 0}}));
  EXPECT_EQ(table[2].rank, 2);
}

TEST(HillStandings, BenchRanksOnlyTheGivenWarriors) {
  Hill hill;
  hill.settings.ROUNDS = 2;
  hill.bench = true;
  hill.entrants = {{"new.red", "N", ""}, {"set/1.red", "S1", ""}, {"set/2.red", "S2", ""}};
  hill.ranked = 1;
  hill.pairs = schedule(3, 1, true);
  hill.outcomes = {Outcome{2, 2, 0, 0}, Outcome{2, 0, 1, 1}};
  const std::vector<Standing> table = standings(hill);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].score, 17500);  // 300 and 50
  EXPECT_EQ(table[0].rounds, 4);
}

TEST(HillStandings, NoRoundsScoreNothing) {
  const Hill hill = hilltest::roundRobin({{"a.red", "A", ""}, {"b.red", "B", ""}}, {{0, 0, 0, 0}}, 0);
  for (const Standing& s : standings(hill)) EXPECT_EQ(s.score, 0);
}

}  // namespace
