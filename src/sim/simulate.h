// sim/simulate.h - the simulation state the debugger reads and changes between
// instructions, and the loop that plays all rounds.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "sim/core.h"

namespace korvo::sim {

struct SimState {
  std::array<Warrior, WARRIOR_LIMIT> warriors;  // WARRIORS of them in use
  std::vector<Instruction> core;                // CORESIZE cells during simulate
  std::vector<int32_t> queueBuffer;             // queueSize slots, zeroed when allocated
  int64_t queueSize = 0;                        // MAXPROCESSES * WARRIORS + 1
  bool buffersAllocated = false;
  // The P-spaces of all groups, PSPACESIZE cells each; empty unless a warrior
  // can use them (see roundsShareState). Kept after simulate, until the next
  // one starts, so the cells stay readable; Warrior::pspace points in here.
  std::vector<int32_t> pspaceCells;
  Warrior* currentWarrior = nullptr;
  Warrior* previousWarrior = nullptr;  // the one before currentWarrior in the circle
  int32_t currentPc = 0;
  int32_t aliveCount = 0;
  // Turns left in this round. 64 bits: WARRIORS * MAXCYCLES can pass 2^31.
  int64_t cyclesRemaining = 0;
  int32_t currentRound = 0;
  int32_t debugMode = 0;  // 0 never enter cdb, 1 at marks and events, 2 every instruction
  int32_t moveable = 1;   // MOV.I carries the flags byte along
  int32_t seed = 0;       // placement generator state
  // Instructions executed by simulate since the state was reset; read by the
  // benchmark. A round ended early counts only what it ran.
  int64_t instructionsExecuted = 0;
  // A library play: the seed that takes the place of the time of day, a flag
  // that keeps further rounds from starting, and a counter of rounds played.
  bool seedGiven = false;
  int32_t givenSeed = 0;
  const std::atomic<bool>* stop = nullptr;
  std::atomic<int64_t>* roundsDone = nullptr;
  int32_t roundsPlayed = 0;  // by the last simulate
};
extern SimState simState;

void simulate();

// Whether a round can change what a later round does: a warrior whose code
// holds an LDP or STP cell reads or writes P-space, which outlives the round.
// Rounds that share no state may be played in any order, even at once.
bool roundsShareState(const Warrior* warriors, int count);

}  // namespace korvo::sim
