// hill/model.h - a hill as values: its warriors, its schedule of pairs and
// what the pairs gave. Everything korvo-hill prints or writes is made from one.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "korvo/korvo.h"

namespace korvo::hill {

struct Entrant {
  std::string file;  // as given
  std::string name, author;
};

struct Pair {
  int a = 0, b = 0;  // entrants; a plays as korvo's first warrior
};

// A pair's counters as `korvo -k a b` gives them.
struct Outcome {
  int32_t rounds = 0, aWins = 0, bWins = 0, ties = 0;
  bool operator==(const Outcome&) const = default;
};

struct Hill {
  Settings settings;            // settled by checkSettings
  std::optional<int32_t> seed;  // the base seed; none with a fixed series
  bool bench = false;
  int ranked = 0;  // entrants [0, ranked) are ranked; with bench the rest are the set
  std::vector<Entrant> entrants;
  std::vector<Pair> pairs;  // the whole schedule, in its fixed order
  int32_t shard = 0, shards = 0;  // which share this run plays; 0/0: all
  std::vector<std::optional<Outcome>> outcomes;  // per pair: set once played
};

// Every pair of the first `ranked` entrants, or (bench) each of them against
// each of the rest, in a fixed order.
std::vector<Pair> schedule(int entrants, int ranked, bool bench);

// The seed a pair is played with: a function of the base seed and the two file
// names alone, so no other warrior and no thread can change it.
int32_t pairSeed(int32_t base, const std::string& first, const std::string& second);

// Share k of n (1-based) holds the pairs whose index is k - 1 modulo n: fixed
// for a schedule, and the long first rows are spread over all shares.
bool inShard(std::size_t pairIndex, int32_t shard, int32_t shards);

int64_t playedPairs(const Hill& hill);
bool isPartial(const Hill& hill);  // not every pair of the schedule is played

}  // namespace korvo::hill
