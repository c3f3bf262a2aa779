// sim/seats_lane3.cpp - lane 3 of the bodies of the loop for three warriors or more.
#include <utility>

#include "sim/seats.h"

#if KORVO_DUEL && KORVO_SEAT_LANES > 3
namespace korvo::sim {

constinit const std::array<SeatBody, HANDLER_COUNT> seatLane3 =
    seats::bodyTable<3>(std::make_index_sequence<256>{});

}  // namespace korvo::sim
#endif
