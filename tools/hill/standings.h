// hill/standings.h - scores and ranks as hills report them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "hill/model.h"

namespace korvo::hill {

// A score's 95 % confidence interval, in hundredths as the score is.
struct Interval {
  int64_t low = 0, high = 0;
  bool operator==(const Interval&) const = default;
};

// The uncertainty of a score from its pairs' counters. Each pair's rounds are
// a sample of the points a round gives (3 a win, 1 a tie, 0 a loss); the score
// is the mean over the pairs of their mean points, so its variance is the sum
// of the pair means' variances over the number of pairs squared. The
// opponents are given, not drawn: only the rounds are chance.
class Spread {
 public:
  // One pair as the scored warrior saw it.
  void add(int64_t rounds, int64_t wins, int64_t ties);
  // 1.96 standard errors on either side of the score, points x 100 over
  // `roundsPerPair` x `opponents` rounds, kept within 0..300.
  Interval around(int64_t points, int64_t roundsPerPair, int64_t opponents) const;

 private:
  double variance_ = 0;  // the sum over the pairs of their means' variances
};

// "low-high", as the tables show it.
std::string intervalText(const Interval& interval);

struct Standing {
  int entrant = 0;
  int rank = 0;
  int64_t points = 0;     // over its played pairs: 3 x wins + ties
  int64_t opponents = 0;  // played pairs
  int64_t rounds = 0, wins = 0, losses = 0, ties = 0;
  int64_t score = 0;  // hundredths: the mean over opponents of points x 100 / rounds
  Spread spread;
  Interval interval;  // of the score
};

// The ranked entrants by score (exactly, not as rounded), then file name.
// Equal scores share the rank of the first of them.
std::vector<Standing> standings(const Hill& hill);

// A pair's score for one side, in hundredths (0..30000).
int64_t pairScore(const Outcome& outcome, bool first);

}  // namespace korvo::hill
