// sim/seats_lane1.cpp - lane 1 of the bodies of the loop for three warriors or more.
#include <utility>

#include "sim/seats.h"

#if KORVO_DUEL
namespace korvo::sim {

constinit const std::array<SeatBody, HANDLER_COUNT> seatLane1 =
    seats::bodyTable<1>(std::make_index_sequence<256>{});

}  // namespace korvo::sim
#endif
