// sim/handlers_odd.cpp - the second lane of handlers, for odd turns of the
// quiet loop; its own file so the two tables build in parallel.
#include <utility>

#include "sim/engine.h"
#include "sim/handlers.h"

namespace korvo::sim {

constinit const std::array<Handler, HANDLER_COUNT> handlersOddTurns =
    lanes::handlerTable<1>(std::make_index_sequence<256>{});

}  // namespace korvo::sim
