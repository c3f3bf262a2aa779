// driver/round_watch.h - a long run at a terminal: a progress line while the
// rounds play, and Ctrl-C ending the run with the rounds finished so far.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "sim/simulate.h"

namespace korvo::driver {

struct ProgressState {
  int64_t roundsDone = 0, roundsTotal = 0;
  double seconds = 0;  // since the rounds started
};
// The line as drawn, from "\r" to the end of the terminal line.
std::string progressLine(const ProgressState& state);

// Watches the rounds only where a person does: standard error is a terminal
// and the debugger is off. A script (standard error a file or a pipe) sees
// neither the line nor a changed Ctrl-C.
class RoundWatch {
 public:
  RoundWatch() = default;
  RoundWatch(const RoundWatch&) = delete;
  RoundWatch& operator=(const RoundWatch&) = delete;
  ~RoundWatch() { end(); }

  // Points the battle's rounds at the stop flag and the counter, takes over
  // Ctrl-C and starts the progress line's thread.
  void begin(sim::SimState& battle, int64_t roundsTotal);
  // Stops the thread, erases the line and gives Ctrl-C back; idempotent.
  void end();
  // True when Ctrl-C stopped the rounds.
  bool interrupted() const;

 private:
  std::unique_ptr<std::thread> drawer_;
  std::atomic<bool> ended_{false};
  bool drawn_ = false;  // by the drawer; read after it has been joined
  sim::SimState* battle_ = nullptr;  // while watching
};

}  // namespace korvo::driver
