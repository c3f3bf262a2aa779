// sim/execute.cpp - the engine's binding to a battle, and one instruction run
// through lane 0. The tables themselves are in handlers_lane*.cpp, which see
// neither the battle nor the settings, so that editing those rebuilds no table.
#include "sim/execute.h"

#include "sim/engine.h"
#include "sim/simulate.h"

namespace korvo::sim {

void bindEngine(SimState& simState, const Settings& options) {
  Engine& engine = simState.engine;
  engine.core = simState.core.data();
  engine.coreSize = options.CORESIZE;
  engine.queue = simState.queueBuffer.data();
  engine.queueSize = uint32_t(simState.queueSize > 0 ? simState.queueSize : 1);
  engine.maxProcesses = options.MAXPROCESSES;
  engine.pspaceSize = options.PSPACESIZE > 0 ? options.PSPACESIZE : 1;
  engine.moveable = simState.moveable;
  engine.writeLog = &simState.writeLog;
}

Outcome executeInstruction(SimState& simState, const Settings& options, int32_t pc, Warrior& w) {
  bindEngine(simState, options);
  return runHandler(simState.engine, handlers, pc, w);
}

}  // namespace korvo::sim
