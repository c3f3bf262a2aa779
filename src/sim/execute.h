// sim/execute.h - one instruction of the current process: its effect on the
// core and on the warrior's process queue, and its outcome.
#pragma once
#include <cstdint>

#include "sim/warrior.h"

namespace korvo::base {
struct Settings;
}

namespace korvo::sim {

using base::Settings;

enum Outcome : uint8_t {
  OUTCOME_NEXT = 0, OUTCOME_SKIP = 1, OUTCOME_JUMP = 2, OUTCOME_SPLIT = 3,
  OUTCOME_DIE = 4, OUTCOME_FATAL = 5,
};

struct SimState;

// Executes the cell at pc for warrior w on simState.core, with the process
// already taken off w's queue. Next, skip, jump and split append their
// addresses to w's queue in simState.queueBuffer (split also counts the new
// process in w.processCount); die and fatal append nothing and leave
// processCount to the caller.
Outcome executeInstruction(SimState& simState, const Settings& options, int32_t pc, Warrior& w);

}  // namespace korvo::sim
