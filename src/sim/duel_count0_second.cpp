// sim/duel_count0_second.cpp - lane 0 of the two-warrior loop's counting
// bodies, opcode bytes 64-255 (see duel.h).
#include <utility>

#include "sim/duel.h"

#if KORVO_DUEL
namespace korvo::sim {

constinit const std::array<DuelBody, HANDLER_COUNT> duelCountLane0Second =
    duel::bodyTable<0, true, 64>(std::make_index_sequence<192>{});

}  // namespace korvo::sim
#endif
