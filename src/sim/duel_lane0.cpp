// sim/duel_lane0.cpp - lane 0 of the two-warrior loop's bodies. Each lane has a
// file of its own so the tables build in parallel.
#include <utility>

#include "sim/duel.h"

#if KORVO_DUEL
namespace korvo::sim {

constinit const std::array<DuelBody, HANDLER_COUNT> duelLane0 =
    duel::bodyTable<0, false, 0>(std::make_index_sequence<256>{});

}  // namespace korvo::sim
#endif
