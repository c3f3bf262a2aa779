// sim/handlers_lane1.cpp - lane 1 of the handlers for the quiet loop.
// Each lane has a file of its own so the tables build in parallel.
#include <utility>

#include "sim/engine.h"
#include "sim/handlers.h"

namespace korvo::sim {

constinit const std::array<Handler, HANDLER_COUNT> handlersLane1 =
    lanes::handlerTable<1>(std::make_index_sequence<256>{});

}  // namespace korvo::sim
