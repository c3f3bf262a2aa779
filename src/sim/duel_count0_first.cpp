// sim/duel_count0_first.cpp - lane 0 of the two-warrior loop's counting
// bodies, opcode bytes 0-63 (see duel.h).
#include <utility>

#include "sim/duel.h"

#if KORVO_DUEL
namespace korvo::sim {

constinit const std::array<DuelBody, HANDLER_COUNT> duelCountLane0First =
    duel::bodyTable<0, true, 0>(std::make_index_sequence<64>{});

}  // namespace korvo::sim
#endif
