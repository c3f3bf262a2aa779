// sim/count.cpp - the counting table put together from its halves.
#include "sim/count.h"

namespace korvo::sim {

const std::array<Handler, HANDLER_COUNT>& countingHandlers() {
  static const std::array<Handler, HANDLER_COUNT> whole = [] {
    std::array<Handler, HANDLER_COUNT> t{};
    for (int i = 0; i < HANDLER_COUNT; ++i)
      t[size_t(i)] = countingHandlersFirst[size_t(i)] != nullptr ? countingHandlersFirst[size_t(i)]
                                                               : countingHandlersSecond[size_t(i)];
    return t;
  }();
  return whole;
}

}  // namespace korvo::sim
