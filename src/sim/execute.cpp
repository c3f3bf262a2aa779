// sim/execute.cpp - instruction semantics. (Skeleton.)
#include "sim/execute.h"

namespace korvo::sim {

Outcome executeInstruction(int32_t, Warrior&, int32_t*) { return OUTCOME_FATAL; }

}  // namespace korvo::sim
