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

// The interval by hand, for a: against b 6 wins, 3 ties and 1 loss in 10
// rounds give points 3, 1 and 0 with mean 2.1 and sample variance
// (6 x 0.9^2 + 3 x 1.1^2 + 1 x 2.1^2) / 9 = 12.9 / 9, so the mean's variance is
// 12.9 / 90 = 0.14333; against c, ties only: 0. The score's standard error is
// sqrt(0.14333) / 2 = 0.18930 points, and 1.96 of them are 37.10 on the
// scale of 300: 155.00 - 37.10 and 155.00 + 37.10.
// b (1 win, 3 ties, 6 losses; then 2, 6, 2; means 0.6 and 1.2):
// (2.4^2 + 3 x 0.4^2 + 6 x 0.6^2) / 9 / 10 = 0.09333 and
// (2 x 1.8^2 + 6 x 0.2^2 + 2 x 1.2^2) / 9 / 10 = 0.10667: 1.96 x sqrt(0.2) / 2
// = 0.43826, so 90.00 -+ 43.83. c: 0 and 0.10667: 1.96 x 0.32660 / 2 =
// 0.32006, so 110.00 -+ 32.01.
TEST(HillStandings, ScoresCarryA95PercentIntervalFromTheirPairs) {
  const Hill hill = hilltest::roundRobin({{"a.red", "A", "x"}, {"b.red", "B", "y"}, {"c.red", "C", "z"}},
                                         {{10, 6, 1, 3}, {10, 0, 0, 10}, {10, 2, 2, 6}});
  std::vector<std::pair<std::string, Interval>> intervals;
  for (const Standing& s : standings(hill))
    intervals.emplace_back(hill.entrants[static_cast<std::size_t>(s.entrant)].file, s.interval);
  EXPECT_EQ(intervals, (std::vector<std::pair<std::string, Interval>>{
                           {"a.red", {11790, 19210}}, {"c.red", {7799, 14201}}, {"b.red", {4617, 13383}}}));
  EXPECT_EQ(intervalText({11790, 19210}), "117.90-192.10");
  EXPECT_EQ(intervalText({0, 30000}), "0.00-300.00");
}

TEST(HillStandings, IntervalsAtTheEdgesAreBoundedAndNeverNaN) {
  struct Case {
    const char* what;
    int32_t rounds;
    Outcome outcome;
    Interval first, second;
  };
  const std::vector<Case> cases = {
      // One round tells nothing of its spread: the widest a round can be (half
      // 3, half 0: a standard deviation of 1.5) stands for it, and the bounds
      // stop at 0 and 300.
      {"one round, a win", 1, {1, 1, 0, 0}, {601, 30000}, {0, 29399}},
      {"one round, a tie", 1, {1, 0, 0, 1}, {0, 30000}, {0, 30000}},
      // Every round alike: nothing varied, the interval is the score.
      {"every round won", 10, {10, 10, 0, 0}, {30000, 30000}, {0, 0}},
      {"every round tied", 10, {10, 0, 0, 10}, {10000, 10000}, {10000, 10000}},
      {"no rounds", 0, {0, 0, 0, 0}, {0, 0}, {0, 0}},
      // Sums of squares beyond 64 bits: 2e9 rounds, half won.
      {"huge counts", 2000000000, {2000000000, 1000000000, 1000000000, 0}, {14999, 15001}, {14999, 15001}},
  };
  for (const Case& c : cases) {
    const Hill hill = hilltest::roundRobin({{"a.red", "A", ""}, {"b.red", "B", ""}}, {c.outcome}, c.rounds);
    for (const Standing& s : standings(hill)) {
      const Interval& want = s.entrant == 0 ? c.first : c.second;
      EXPECT_EQ(s.interval, want) << c.what << ": warrior " << s.entrant << " " << intervalText(s.interval);
      EXPECT_LE(s.interval.low, s.score) << c.what;
      EXPECT_GE(s.interval.high, s.score) << c.what;
    }
  }
  // A warrior that played no pair of a partial run has nothing to be unsure of.
  const Hill partial = hilltest::roundRobin({{"a.red", "A", ""}, {"b.red", "B", ""}, {"c.red", "C", ""}},
                                            {{10, 5, 5, 0}});
  EXPECT_EQ(standings(partial).back().interval, (Interval{0, 0}));
}

TEST(HillStandings, NoRoundsScoreNothing) {
  const Hill hill = hilltest::roundRobin({{"a.red", "A", ""}, {"b.red", "B", ""}}, {{0, 0, 0, 0}}, 0);
  for (const Standing& s : standings(hill)) EXPECT_EQ(s.score, 0);
}

}  // namespace
