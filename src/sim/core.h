// sim/core.h - the cells every subsystem shares, how they are numbered, and
// the warriors, with the rules that place them. Inside the core every field is
// already reduced into 0..CORESIZE-1.
#pragma once
#include <cstdint>

#include "base/settings.h"
#include "sim/instruction.h"
#include "sim/opcodes.h"
#include "sim/warrior.h"

namespace korvo::sim {

struct SimState;
using base::Settings;

int32_t nextRandom(int32_t x);
int32_t warriorChecksum(const SimState& simState, const Settings& options);
void seedPositions(SimState& simState, const Settings& options);
void placeWarriors(SimState& simState, const Settings& options);
bool placeRandomly(SimState& simState, const Settings& options);
void placeSpread(SimState& simState, const Settings& options);
void fillCore(SimState& simState, const Settings& options, int32_t first);
void loadWarrior(SimState& simState, const Warrior& w);

}  // namespace korvo::sim
