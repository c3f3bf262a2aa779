// sim/match.h - the rounds of one run played on as many battles as there are
// threads for them, with every output the one-thread run gives.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/simulate.h"

namespace korvo::sim {

// The memory the system reports available for new allocations, in bytes
// (MemAvailable, else the free pages), and no more than what the control
// groups this process is in leave it (a container's memory.max of cgroup v2
// or memory.limit_in_bytes of v1, less what the group uses); -1 when nothing
// reports anything.
int64_t systemMemoryAvailable();
// The same as the system under root sees it: root + "/proc/meminfo",
// root + "/proc/self/cgroup", root + "/sys/fs/cgroup/...". "" is the real one.
int64_t memoryAvailableUnder(const std::string& root);

// Rounds drawn and handed out together; a run of 2^31 - 1 rounds holds the
// positions of this many at a time.
inline constexpr int32_t MATCH_BATCH = 1024;

class Match {
 public:
  // Plays options.ROUNDS rounds of first's warriors, as simulate plays them
  // on first alone, and returns simulate's status. Rounds run in order on
  // first whenever the debugger can be entered (-e), rounds share state
  // (roundsShareState), a round is recorded or counted, the loaded code could reach a
  // fatal cell, or only one thread is asked for (roundThreads 1, or one
  // round). Otherwise options.roundThreads threads (0: the machine's
  // hardware threads) play them, each on a battle of its own: the placement
  // series is drawn in round order, a batch at a time, and each round's
  // outcome is added to first's counters in round order. A battle beyond
  // first is taken only while its core and queue fit in half the memory the
  // system reports available, and fewer threads play when one cannot be had.
  //
  // first.stop and first.roundsDone work as for simulate: once stop is set no
  // new round starts, and the counters hold rounds 1 .. first.roundsPlayed.
  int play(SimState& first, const Settings& options);

  // Threads that played the last play's rounds.
  int threadsUsed() const { return threadsUsed_; }
  // Where the memory rule reads the memory available; tests set their own.
  std::function<int64_t()> memoryAvailable = systemMemoryAvailable;

 private:
  int playRounds(SimState& first, const Settings& options, int threads);

  // The battles beyond first, kept with their buffers for the next play.
  std::vector<std::unique_ptr<SimState>> helpers_;
  int threadsUsed_ = 0;
};

}  // namespace korvo::sim
