// hill/progress.cpp - the progress line.
#include "hill/progress.h"

#include "messages/progress.h"

namespace korvo::hill {

std::string progressLine(const ProgressState& s) {
  return msg::progressLine(s.pairsDone, s.pairsTotal, msg::progress::pairs, s.roundsDone, s.roundsTotal, s.seconds);
}

}  // namespace korvo::hill
