// sim/seats_lane2.cpp - lane 2 of the bodies of the loop for three warriors or more.
#include <utility>

#include "sim/seats.h"

#if KORVO_DUEL && KORVO_SEAT_LANES > 2
namespace korvo::sim {

constinit const std::array<SeatBody, HANDLER_COUNT> seatLane2 =
    seats::bodyTable<2>(std::make_index_sequence<256>{});

}  // namespace korvo::sim
#endif
