// sim/simulate.cpp - rounds and process queues. (Skeleton.)
#include "sim/simulate.h"

namespace korvo::sim {

SimState simState;

void simulate() {}

}  // namespace korvo::sim
