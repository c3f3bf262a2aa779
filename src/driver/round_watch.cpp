// driver/round_watch.cpp - the progress line and Ctrl-C during the rounds.
#include "driver/round_watch.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "messages/messages.h"
#include "messages/progress.h"
#include "sim/simulate.h"

namespace korvo::driver {

namespace {

namespace text = msg::driver;

// Static and trivially destructible: a handler may set them at any moment,
// and the drawer may still read them while exit runs.
std::atomic<bool> stopRequested{false};
std::atomic<int64_t> roundsDone{0};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void onInterrupt(int) { stopRequested.store(true, std::memory_order_relaxed); }

// A line appears only once the run has lasted this long, and is then redrawn
// at this pace: short runs, the common case, never see it.
constexpr auto QUIET_START = std::chrono::seconds(2);
constexpr auto REDRAW = std::chrono::milliseconds(500);
constexpr auto POLL = std::chrono::milliseconds(50);

}  // namespace

std::string progressLine(const ProgressState& s) {
  return msg::progressLine(s.roundsDone, s.roundsTotal, msg::progress::rounds, s.roundsDone, s.roundsTotal,
                           s.seconds);
}

void RoundWatch::begin(sim::SimState& battle, int64_t roundsTotal) {
  if (isatty(STDERR_FILENO) != 1) return;
  battle_ = &battle;
  stopRequested.store(false);
  roundsDone.store(0);
  battle.stop = &stopRequested;
  battle.roundsDone = &roundsDone;
  // A second Ctrl-C ends korvo at once, as before: the round under way may be long.
  struct sigaction action = {};
  action.sa_handler = onInterrupt;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);

  const auto start = std::chrono::steady_clock::now();
  drawer_ = std::make_unique<std::thread>([this, start, roundsTotal] {
    auto next = start + QUIET_START;
    while (!ended_.load()) {
      std::this_thread::sleep_for(POLL);
      const auto now = std::chrono::steady_clock::now();
      if (now < next) continue;
      next = now + REDRAW;
      const ProgressState state{roundsDone.load(std::memory_order_relaxed), roundsTotal,
                                std::chrono::duration<double>(now - start).count()};
      std::fputs(progressLine(state).c_str(), stderr);
      std::fflush(stderr);
      drawn_ = true;
    }
  });
}

void RoundWatch::end() {
  if (battle_ == nullptr) return;
  ended_.store(true);
  if (drawer_ != nullptr && drawer_->joinable()) drawer_->join();
  if (drawn_) std::fputs(msg::progress::clear, stderr);
  signal(SIGINT, SIG_DFL);
  battle_->stop = nullptr;
  battle_->roundsDone = nullptr;
  battle_ = nullptr;
}

bool RoundWatch::interrupted() const { return stopRequested.load(); }

}  // namespace korvo::driver
