// tests/sim/reference.h - a deliberately plain model of one instruction and of
// whole battles, written from the rules without any of the engine's tricks, so
// the engine can be checked against it on random cores and random warriors.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "sim/core.h"
#include "sim/execute.h"
#include "sim/simulate.h"

namespace reference {

struct Machine {
  int32_t coreSize = 8000;
  int32_t maxProcesses = 8000;
  bool moveable = true;
  std::vector<korvo::sim::Instruction> core;
  // The executing warrior's P-space: its group's cells (cell 0 unused) and
  // its last result, which LDP reads for cell 0. None: LDP reads 0.
  std::vector<int32_t>* pspace = nullptr;
  int32_t lastResult = 0;
};

struct StepResult {
  korvo::sim::Outcome outcome = korvo::sim::OUTCOME_NEXT;
  std::vector<int32_t> queued;  // addresses appended to the process queue, in order
  int32_t processCount = 0;     // after the step
};

StepResult step(Machine& m, int32_t pc, int32_t processCount);

// What a battle leaves: every warrior's score counters, per round the last
// result each warrior's P-space cell 0 holds after it, and per warrior its
// group's cells at the end (the P-space lists stay empty without -x).
struct BattleResult {
  std::vector<std::vector<int32_t>> score;
  std::vector<std::vector<std::vector<int32_t>>> scoreAfterRound;  // [round - 1][warrior]
  std::vector<std::vector<int32_t>> lastResults;                   // [round - 1][warrior]
  std::vector<std::vector<int32_t>> pspaces;
};

// Plays options.ROUNDS rounds of simState.warriors[0..WARRIORS-1] with the
// engine's own placement (seedPositions, placeWarriors). The debugger is
// never entered.
BattleResult play(korvo::sim::SimState& simState, const korvo::base::Settings& options);
std::vector<std::vector<int32_t>> battle(korvo::sim::SimState& simState,
                                         const korvo::base::Settings& options);  // play().score

}  // namespace reference
