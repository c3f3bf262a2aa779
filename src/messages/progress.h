// messages/progress.h - the progress line korvo and its tools draw alike.
#pragma once

#include <cstdio>
#include <string>

#include "messages/messages.h"

namespace korvo::msg {

// done of total in unit (msg::progress::rounds, ::pairs), with the rate and
// the time left from the rounds: the rounds are what takes the time in every
// tool, whatever it counts for the reader. From "\r" to the end of the line.
inline std::string progressLine(long long done, long long total, const char* unit, long long roundsDone,
                                long long roundsTotal, double seconds) {
  const double rate = seconds > 0 ? static_cast<double>(roundsDone) / seconds : 0;
  char left[48];
  if (rate > 0) {
    const auto remaining = static_cast<long long>(static_cast<double>(roundsTotal - roundsDone) / rate + 0.5);
    std::snprintf(left, sizeof left, progress::timeLeft, remaining / 3600, remaining / 60 % 60, remaining % 60);
  } else {
    std::snprintf(left, sizeof left, "%s", progress::timeUnknown);
  }
  char line[192];
  std::snprintf(line, sizeof line, progress::line, done, total, unit, rate, left);
  return line;
}

}  // namespace korvo::msg
