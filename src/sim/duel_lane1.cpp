// sim/duel_lane1.cpp - lane 1 of the two-warrior loop's bodies. Each lane has a
// file of its own so the tables build in parallel.
#include <utility>

#include "sim/duel.h"

#if KORVO_DUEL
namespace korvo::sim {

constinit const std::array<DuelBody, HANDLER_COUNT> duelLane1 =
    duel::bodyTable<1, false, 0>(std::make_index_sequence<256>{});

}  // namespace korvo::sim
#endif
