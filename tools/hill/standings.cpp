// hill/standings.cpp - scores and ranks.
#include "hill/standings.h"

#include <algorithm>
#include <cmath>

#include "hill/text.h"
#include "messages/messages.h"

namespace korvo::hill {

namespace {

// Every played pair has the same number of rounds, so comparing points per
// opponent compares scores, without rounding.
bool higher(const Standing& x, const Standing& y) {
  // Cross-multiplying avoids a division: 7 points over 2 opponents against 10 over 3 compares 21
  // with 20, so the first is higher. The floor of 1 matters for an entrant with no played pair:
  // with a factor of 0 both products would be 0, it would tie with everybody, and the sort would
  // lose its consistent order.
  const __int128 left = static_cast<__int128>(x.points) * std::max<int64_t>(y.opponents, 1);
  const __int128 right = static_cast<__int128>(y.points) * std::max<int64_t>(x.opponents, 1);
  return left > right;
}

}  // namespace

void Spread::add(int64_t rounds, int64_t wins, int64_t ties) {
  if (rounds <= 0) return;
  if (rounds == 1) {
    // One round tells nothing of its spread: take the largest a round's
    // points can have (half 3, half 0), so a one-round score is never sure.
    variance_ += 9.0 / 4.0;
    return;
  }
  // The sample variance of the round points over n, exact in integers up to
  // the last division: n(sum of squares) - (sum)^2 is never negative.
  const __int128 sum = 3 * __int128{wins} + ties, squares = 9 * __int128{wins} + ties;
  const __int128 spread = rounds * squares - sum * sum;
  const double n = static_cast<double>(rounds);
  variance_ += static_cast<double>(spread) / (n * n * (n - 1));
}

Interval Spread::around(int64_t points, int64_t roundsPerPair, int64_t opponents) const {
  if (opponents <= 0 || roundsPerPair <= 0) return {};
  // In hundredths of a score: points per round x 100 x 100.
  const double centre = static_cast<double>(points) * 10000.0 / (static_cast<double>(roundsPerPair) * opponents);
  const double half = 1.959964 * std::sqrt(variance_) / static_cast<double>(opponents) * 10000.0;
  const auto bounded = [](double v) {
    return std::clamp<int64_t>(static_cast<int64_t>(std::floor(v + 0.5)), 0, 30000);
  };
  return {bounded(centre - half), bounded(centre + half)};
}

std::string intervalText(const Interval& i) {
  return format(msg::hill::interval, fixedPoint(i.low, 2).c_str(), fixedPoint(i.high, 2).c_str());
}

int64_t pairScore(const Outcome& o, bool first) {
  // With 40 wins and 20 ties in 100 rounds this is 140 points, and the result is 14000, meaning
  // 140.00.
  const int64_t points = 3 * int64_t{first ? o.aWins : o.bWins} + o.ties;
  return hundredths(points * 100, o.rounds);
}

std::vector<Standing> standings(const Hill& hill) {
  std::vector<Standing> table(static_cast<std::size_t>(hill.ranked));
  for (int i = 0; i < hill.ranked; ++i) table[static_cast<std::size_t>(i)].entrant = i;
  auto add = [&](int entrant, int32_t rounds, int32_t wins, int32_t losses, int32_t ties) {
    if (entrant >= hill.ranked) return;  // a warrior of the benchmark set
    Standing& s = table[static_cast<std::size_t>(entrant)];
    s.points += 3 * int64_t{wins} + ties;
    s.opponents += 1;
    s.rounds += rounds;
    s.wins += wins;
    s.losses += losses;
    s.ties += ties;
    s.spread.add(rounds, wins, ties);
  };
  for (std::size_t p = 0; p < hill.pairs.size(); ++p) {
    if (!hill.outcomes[p]) continue;
    const Outcome& o = *hill.outcomes[p];
    add(hill.pairs[p].a, o.rounds, o.aWins, o.bWins, o.ties);
    add(hill.pairs[p].b, o.rounds, o.bWins, o.aWins, o.ties);
  }
  const int64_t rounds = hill.settings.ROUNDS;
  for (Standing& s : table) {
    s.score = hundredths(s.points * 100, rounds * s.opponents);
    s.interval = s.spread.around(s.points, rounds, s.opponents);
  }
  std::sort(table.begin(), table.end(), [&](const Standing& x, const Standing& y) {
    if (higher(x, y)) return true;
    if (higher(y, x)) return false;
    const std::string& fx = hill.entrants[static_cast<std::size_t>(x.entrant)].file;
    const std::string& fy = hill.entrants[static_cast<std::size_t>(y.entrant)].file;
    if (fx != fy) return fx < fy;
    return x.entrant < y.entrant;
  });
  for (std::size_t i = 0; i < table.size(); ++i) {
    const bool sameAsAbove = i > 0 && !higher(table[i - 1], table[i]);
    table[i].rank = sameAsAbove ? table[i - 1].rank : static_cast<int>(i) + 1;
  }
  return table;
}

}  // namespace korvo::hill
