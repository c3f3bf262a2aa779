// sim/duel_count.cpp - the counting duel bodies' tables put together from
// their parts.
#include "sim/duel.h"

#if KORVO_DUEL
namespace korvo::sim {

std::array<DuelBody, HANDLER_COUNT> duelCountLane0{};
std::array<DuelBody, HANDLER_COUNT> duelCountLane1{};

void prepareCountingDuel() {
  static const bool ready = [] {
    for (size_t i = 0; i < size_t(HANDLER_COUNT); ++i) {
      duelCountLane0[i] = duelCountLane0First[i] != nullptr ? duelCountLane0First[i] : duelCountLane0Second[i];
      duelCountLane1[i] = duelCountLane1First[i] != nullptr ? duelCountLane1First[i] : duelCountLane1Second[i];
    }
    return true;
  }();
  (void)ready;
}

}  // namespace korvo::sim
#endif
