// hill/progress.h - the one-line progress bar on a terminal.
#pragma once
#include <cstdint>
#include <string>

namespace korvo::hill {

struct ProgressState {
  int64_t pairsDone = 0, pairsTotal = 0;
  int64_t roundsDone = 0, roundsTotal = 0;
  double seconds = 0;  // since the start
};

// The line as drawn, from "\r" to the end of the terminal line.
std::string progressLine(const ProgressState& state);

}  // namespace korvo::hill
