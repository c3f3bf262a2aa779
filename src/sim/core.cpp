// sim/core.cpp - the placement generator and the rules that give every
// warrior its load position each round.
#include "sim/core.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <ctime>
#include <utility>

#include "sim/simulate.h"

namespace korvo::sim {

// The result is never negative, even for a negative x, so callers can apply % to it directly. For
// x = 127773, hi is 1 and lo is 0, so r is -2836 and becomes 2147480811. Zero maps to itself.
int32_t nextRandom(int32_t x) {
  // Schrage's decomposition keeps 16807 * x mod (2^31 - 1) inside 32 bits.
  int32_t hi = x / 127773;
  int32_t lo = x % 127773;
  int32_t r = 16807 * lo - 2836 * hi;
  if (r < 0) r += 2147483647;
  return r;
}

int32_t warriorChecksum(const SimState& simState, const Settings& options) {
  // Unsigned so the running sum wraps instead of overflowing.
  uint32_t sum = 0, k = 0;
  const int count = options.WARRIORS;
  // k runs on across warriors, so the sum depends on their order as well as on their code.
  for (int i = 0; i < count; ++i) {
    const Warrior& w = simState.warriors[i];
    for (int32_t j = 0; j < w.codeLength; ++j) {
      const Instruction& c = w.instructions[j];
      sum += uint32_t(c.opcode) ^ k;
      sum += uint32_t(c.aMode) ^ (k + 1);
      sum += uint32_t(c.bMode) ^ (k + 2);
      sum += uint32_t(c.aValue) ^ (k + 3);
      sum += uint32_t(c.bValue) ^ (k + 4);
      k += 5;
    }
  }
  return int32_t(sum);
}

void seedPositions(SimState& simState, const Settings& options) {
  const Settings& o = options;
  if (o.fixedPosition != 0) {
    // Undoes the two-warrior formula in placeWarriors. With CORESIZE 8000, MINDISTANCE 100 and
    // position 4000 the seed is 3900, and 3900 % 7801 + 100 is 4000 again.
    simState.seed = o.fixedPosition - o.MINDISTANCE;
    return;
  }
  int32_t v = o.fixedSeries         ? warriorChecksum(simState, options)
              : simState.seedGiven ? simState.givenSeed
                                   : int32_t(std::time(nullptr));
  simState.seed = nextRandom(v);
}

bool placeRandomly(SimState& simState, const Settings& options) {
  const Settings& o = options;
  const int32_t md = o.MINDISTANCE;
  // Positions run from md to CORESIZE - md, which keeps them clear of address 0 on both sides of
  // the wrap, so a plain difference is enough between two of them.
  const int32_t span = o.CORESIZE - 2 * md + 1;
  int32_t& seed = simState.seed;
  auto& ws = simState.warriors;
  int i = 1, retries = 20, backtracks = 4;
  while (i < o.WARRIORS) {
    seed = nextRandom(seed);
    const int32_t x = md + seed % span;
    ws[i].position = x;
    int j = 1;
    while (j < i && std::abs(x - ws[j].position) >= md) ++j;
    if (j == i) {
      ++i;
      continue;
    }
    if (backtracks == 0) return false;
    if (retries == 0) {
      --backtracks;
      // j is the first warrior the draw clashed with; it and all later ones are drawn again. After
      // the fourth such step the next clash gives up.
      i = j;
      retries = 20;
    } else {
      --retries;
    }
  }
  return true;
}

// Needs no retries: it draws sorted offsets, then widens every gap by md. With CORESIZE 8000,
// three warriors and md 100, offsets 50 and 50 become 150 and 250. n * md must not exceed
// CORESIZE.
void placeSpread(SimState& simState, const Settings& options) {
  const Settings& o = options;
  const int n = o.WARRIORS;
  const int32_t md = o.MINDISTANCE;
  const uint32_t span = uint32_t(o.CORESIZE - n * md + 1);
  int32_t& seed = simState.seed;
  auto& ws = simState.warriors;
  for (int i = 1; i < n; ++i) {
    seed = nextRandom(seed);
    const int32_t r = int32_t(uint32_t(seed) % span);
    int k = i;
    while (k > 1 && ws[k - 1].position >= r) {
      ws[k].position = ws[k - 1].position;
      --k;
    }
    ws[k].position = r;
  }
  for (int k = 1; k < n; ++k) ws[k].position += k * md;
  // Shuffles the positions, which would otherwise rise with the warrior index.
  for (int i = 1; i < n; ++i) {
    seed = nextRandom(seed);
    const int k = i + seed % (n - i);
    std::swap(ws[i].position, ws[k].position);
  }
}

void placeWarriors(SimState& simState, const Settings& options) {
  const Settings& o = options;
  if (o.WARRIORS < 2) return;
  if (o.WARRIORS == 2) {
    const int32_t md = o.MINDISTANCE;
    // The seed is used before it advances, so a fixed position takes effect on the first
    // placement.
    simState.warriors[1].position = simState.seed % (o.CORESIZE - 2 * md + 1) + md;
    simState.seed = nextRandom(simState.seed);
    return;
  }
  if (!placeRandomly(simState, options)) placeSpread(simState, options);
}

namespace {
// The fill is stored cell by cell into a block of 3 KB, which then is copied
// on block by block: the library's copy stores up to 64 bytes at a time where
// the loop over 12-byte cells stored 16. (Measured, medians of three alternating runs:
// six pairs in a core of 800 000 cells 7.3-7.6 -> 6.7-6.8 ms, bridge against
// bravo in short rounds 17.2-18.1 -> 16.7-17.0 ms.)
constexpr int32_t FILL_BLOCK = 256;
}  // namespace

void fillCore(SimState& simState, const Settings& options, int32_t first) {
  Instruction* core = simState.core.data();
  const int32_t size = options.CORESIZE;
  const Instruction fill = simState.fillInstruction;
  if (first >= size) return;
  Instruction* const start = core + first;
  const int32_t count = size - first;
  const int32_t block = std::min(count, FILL_BLOCK);
  for (int32_t i = 0; i < block; ++i) start[i] = fill;
  for (int32_t done = block; done < count; done += block)
    std::memcpy(start + done, start, size_t(std::min(block, count - done)) * sizeof(Instruction));
}

// Addresses do not wrap here: position + codeLength must stay within the core.
void loadWarrior(SimState& simState, const Warrior& w) {
  Instruction* core = simState.core.data();
  for (int32_t i = 0; i < w.codeLength; ++i) core[w.position + i] = w.instructions[i];
}

}  // namespace korvo::sim
