// sim/handlers_lane0.cpp - lane 0 of the handlers: executeInstruction's, and
// the quiet loop's first. Every opcode, modifier and A/B mode pair gets a
// handler of its own, stamped out from the templates in semantics.h, so the
// mode tests and the modifier choice vanish from the executed code.
#include <utility>

#include "sim/engine.h"
#include "sim/handlers.h"

namespace korvo::sim {

constinit const std::array<Handler, HANDLER_COUNT> handlers =
    lanes::handlerTable<0>(std::make_index_sequence<256>{});

}  // namespace korvo::sim
