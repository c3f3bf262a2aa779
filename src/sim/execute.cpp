// sim/execute.cpp - the engine's bound state and the first lane of handlers.
// Every opcode, modifier and A/B mode pair gets a handler of its own, stamped
// out from the templates in semantics.h, so the mode tests and the modifier
// choice vanish from the executed code.
#include "sim/execute.h"

#include <utility>

#include "driver/options.h"
#include "sim/engine.h"
#include "sim/handlers.h"
#include "sim/simulate.h"

namespace korvo::sim {

Engine engine;

void bindEngine() {
  engine.core = simState.core.data();
  engine.coreSize = driver::options.CORESIZE;
  engine.queue = simState.queueBuffer.data();
  engine.queueSize = uint32_t(simState.queueSize > 0 ? simState.queueSize : 1);
  engine.maxProcesses = driver::options.MAXPROCESSES;
  engine.pspaceSize = driver::options.PSPACESIZE > 0 ? driver::options.PSPACESIZE : 1;
}

constinit const std::array<Handler, HANDLER_COUNT> handlers =
    lanes::handlerTable<0>(std::make_index_sequence<256>{});

Outcome executeInstruction(int32_t pc, Warrior& w) {
  bindEngine();
  return runHandler(handlers, pc, w);
}

}  // namespace korvo::sim
