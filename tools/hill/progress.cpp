// hill/progress.cpp - the progress line.
#include "hill/progress.h"

#include "hill/text.h"
#include "messages/messages.h"

namespace korvo::hill {

// Turns the counters of a run into one line: a bar of 30 cells filled by pairs done, with rate and
// time left worked out from rounds.
std::string progressLine(const ProgressState& s) {
  constexpr int WIDTH = 30;
  const int64_t filled = s.pairsTotal > 0 ? s.pairsDone * WIDTH / s.pairsTotal : WIDTH;
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar += std::string(static_cast<std::size_t>(WIDTH - filled), '.');
  const double rate = s.seconds > 0 ? static_cast<double>(s.roundsDone) / s.seconds : 0;
  std::string left = msg::hill::timeUnknown;
  if (rate > 0) {
    // Adding 0.5 rounds to the nearest second: 500 rounds left at 8 per second is 62.5, so 63,
    // passed on as 1 and 3.
    const auto remaining = static_cast<long long>(static_cast<double>(s.roundsTotal - s.roundsDone) / rate + 0.5);
    left = format(msg::hill::timeLeft, remaining / 60, remaining % 60);
  }
  return format(msg::hill::progress, bar.c_str(), static_cast<long long>(s.pairsDone),
                static_cast<long long>(s.pairsTotal), rate, left.c_str());
}

}  // namespace korvo::hill
