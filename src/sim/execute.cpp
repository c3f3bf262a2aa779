// sim/execute.cpp - the engine's bound state and the first lane of handlers.
// Every opcode, modifier and A/B mode pair gets a handler of its own, stamped
// out from the templates in semantics.h, so the mode tests and the modifier
// choice vanish from the executed code.
#include "sim/execute.h"

#include <utility>

#include "sim/engine.h"
#include "sim/handlers.h"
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

constinit const std::array<Handler, HANDLER_COUNT> handlers =
    lanes::handlerTable<0>(std::make_index_sequence<256>{});

Outcome executeInstruction(SimState& simState, const Settings& options, int32_t pc, Warrior& w) {
  bindEngine(simState, options);
  return runHandler(simState.engine, handlers, pc, w);
}

}  // namespace korvo::sim
