// hill/model.cpp - the schedule and the seeds of its pairs.
#include "hill/model.h"

namespace korvo::hill {

std::vector<Pair> schedule(int entrants, int ranked, bool bench) {
  std::vector<Pair> pairs;
  if (bench) {
    for (int a = 0; a < ranked; ++a)
      for (int b = ranked; b < entrants; ++b) pairs.push_back({a, b});
  } else {
    for (int a = 0; a < ranked; ++a)
      for (int b = a + 1; b < ranked; ++b) pairs.push_back({a, b});
  }
  return pairs;
}

int32_t pairSeed(int32_t base, const std::string& first, const std::string& second) {
  // 64-bit FNV-1a over the base and both names, each name closed by a zero
  // byte so ("ab", "c") and ("a", "bc") differ; then a final mix.
  uint64_t h = 14695981039346656037ull;
  auto mix = [&h](unsigned char byte) {
    h ^= byte;
    h *= 1099511628211ull;
  };
  for (int shift = 0; shift < 32; shift += 8) mix(static_cast<unsigned char>(static_cast<uint32_t>(base) >> shift));
  for (char c : first) mix(static_cast<unsigned char>(c));
  mix(0);
  for (char c : second) mix(static_cast<unsigned char>(c));
  mix(0);
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return static_cast<int32_t>(h % 2147483647u) + 1;
}

bool inShard(std::size_t pairIndex, int32_t shard, int32_t shards) {
  if (shards <= 0) return true;
  return pairIndex % static_cast<std::size_t>(shards) == static_cast<std::size_t>(shard - 1);
}

int64_t playedPairs(const Hill& hill) {
  int64_t played = 0;
  for (const auto& o : hill.outcomes) played += o.has_value() ? 1 : 0;
  return played;
}

bool isPartial(const Hill& hill) { return playedPairs(hill) != static_cast<int64_t>(hill.pairs.size()); }

}  // namespace korvo::hill
