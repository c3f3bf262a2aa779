// sim/seats_lane0.cpp - lane 0 of the bodies of the loop for three warriors or
// more. Each lane has a file of its own so the tables build in parallel.
#include <utility>

#include "sim/seats.h"

#if KORVO_DUEL
namespace korvo::sim {

constinit const std::array<SeatBody, HANDLER_COUNT> seatLane0 =
    seats::bodyTable<0>(std::make_index_sequence<256>{});

}  // namespace korvo::sim
#endif
