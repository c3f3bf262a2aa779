// sim/duel_count1_first.cpp - lane 1 of the two-warrior loop's counting
// bodies, opcode bytes 0-63 (see duel.h).
#include <utility>

#include "sim/duel.h"

#if KORVO_DUEL
namespace korvo::sim {

constinit const std::array<DuelBody, HANDLER_COUNT> duelCountLane1First =
    duel::bodyTable<1, true, 0>(std::make_index_sequence<64>{});

}  // namespace korvo::sim
#endif
