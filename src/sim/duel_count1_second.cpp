// sim/duel_count1_second.cpp - lane 1 of the two-warrior loop's counting
// bodies, opcode bytes 64-255 (see duel.h).
#include <utility>

#include "sim/duel.h"

#if KORVO_DUEL
namespace korvo::sim {

constinit const std::array<DuelBody, HANDLER_COUNT> duelCountLane1Second =
    duel::bodyTable<1, true, 64>(std::make_index_sequence<192>{});

}  // namespace korvo::sim
#endif
