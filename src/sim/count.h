// sim/count.h - rounds played with their behaviour numbers counted: how long
// each warrior lived, the most processes it held, the cells it wrote and the
// cells it executed. Such rounds run through a handler table of their own, as
// recorded rounds do, and two warriors through counting copies of the duel
// bodies (duel.h), so the quiet loop and its bodies carry none of it and a
// battle that counts nothing pays nothing.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "sim/engine.h"

namespace korvo::sim {

// The engine as the counting handlers see it: the cells the current warrior
// has written are marked in `written`, a bit per cell.
struct CountingEngine : Engine {
  uint64_t* written = nullptr;
};

// The two parts of the counting table (opcode bytes 0-63 and 64-255), in
// files of their own: the whole table in one compiles as slowly as a lane of
// the quiet loop's, each part in about half that. Put together on first use.
extern const std::array<Handler, HANDLER_COUNT> countingHandlersFirst;
extern const std::array<Handler, HANDLER_COUNT> countingHandlersSecond;
const std::array<Handler, HANDLER_COUNT>& countingHandlers();

// One warrior in one counted round.
struct RoundCount {
  int32_t survived = 0;   // 1: it had a process at the round's end
  // Cycles it lived, a cycle being one turn of every warrior alive at its
  // start: the cycle it lost its last process in, or for a survivor the
  // round's cycles (the last one counted even when the round ended inside it).
  int32_t cycles = 0;
  int32_t processes = 0;  // the most it held at once
  int32_t written = 0;    // distinct cells its instructions wrote
  int32_t executed = 0;   // distinct cells its processes executed
};

// A battle's counting (SimState::counting). Every round played while it is
// set is played to its last turn through the counting code (never cut
// short by a certain tie, so the numbers are the whole round's) and leaves
// its numbers in rounds.
struct Counting {
  // [(round - 1) * WARRIORS + warrior]; the caller sizes it to the rounds
  // and warriors, and a round beyond it is played but not kept.
  std::vector<RoundCount> rounds;
  // Per warrior, the bit sets of cells written and executed; reused.
  std::vector<uint64_t> cells;
};

}  // namespace korvo::sim
