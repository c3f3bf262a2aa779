// sim/execute.h - one instruction of the current process, and its outcome for
// the process queue.
#pragma once
#include <cstdint>

#include "sim/core.h"

namespace korvo::sim {

enum Outcome : uint8_t {
  OUTCOME_NEXT = 0, OUTCOME_SKIP = 1, OUTCOME_JUMP = 2, OUTCOME_SPLIT = 3,
  OUTCOME_DIE = 4, OUTCOME_FATAL = 5,
};

// Executes the cell at pc for warrior w on simState.core. For a jump or split
// the target is stored in *target. For split, w.processCount is updated.
Outcome executeInstruction(int32_t pc, Warrior& w, int32_t* target);

}  // namespace korvo::sim
