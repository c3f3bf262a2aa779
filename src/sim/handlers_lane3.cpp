// sim/handlers_lane3.cpp - lane 3 of the handlers for the quiet loop.
// Each lane has a file of its own so the tables build in parallel.
#include <utility>

#include "sim/engine.h"
#include "sim/handlers.h"

namespace korvo::sim {

constinit const std::array<Handler, HANDLER_COUNT> handlersLane3 =
    lanes::handlerTable<3>(std::make_index_sequence<256>{});

}  // namespace korvo::sim
