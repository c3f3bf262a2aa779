// hill/standings.h - scores and ranks as hills report them.
#pragma once
#include <cstdint>
#include <vector>

#include "hill/model.h"

namespace korvo::hill {

struct Standing {
  int entrant = 0;
  int rank = 0;
  int64_t points = 0;     // over its played pairs: 3 x wins + ties
  int64_t opponents = 0;  // played pairs
  int64_t rounds = 0, wins = 0, losses = 0, ties = 0;
  int64_t score = 0;  // hundredths: the mean over opponents of points x 100 / rounds
};

// The ranked entrants by score (exactly, not as rounded), then file name.
// Equal scores share the rank of the first of them.
std::vector<Standing> standings(const Hill& hill);

// A pair's score for one side, in hundredths (0..30000).
int64_t pairScore(const Outcome& outcome, bool first);

}  // namespace korvo::hill
