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
};

struct StepResult {
  korvo::sim::Outcome outcome = korvo::sim::OUTCOME_NEXT;
  std::vector<int32_t> queued;  // addresses appended to the process queue, in order
  int32_t processCount = 0;     // after the step
};

StepResult step(Machine& m, int32_t pc, int32_t processCount);

// Plays options.ROUNDS rounds of simState.warriors[0..WARRIORS-1] with the
// engine's own placement (seedPositions, placeWarriors) and returns every
// warrior's score counters. The debugger is never entered.
std::vector<std::vector<int32_t>> battle(korvo::sim::SimState& simState, const korvo::base::Settings& options);

}  // namespace reference
