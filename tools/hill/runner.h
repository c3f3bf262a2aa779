// hill/runner.h - playing the pairs of a hill on a pool of threads. Each pair
// lands in its own slot, so what is played never depends on the threads.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hill/model.h"

namespace korvo::hill {

struct Answer {
  std::optional<Outcome> outcome;  // none when the pair was stopped before its end
  int status = 0;                  // not 0: the engine failed; the run stops
  std::string error;
};

// Called on worker `worker` (0 .. threads - 1) for one pair index.
using PlayPair = std::function<Answer(int worker, std::size_t pair)>;
// Called on the calling thread now and then while pairs run, and once at the end.
using Tick = std::function<void(int64_t pairsDone)>;

struct RunReport {
  int status = 0;
  std::string error;
};

// Under a limit of address space (ulimit -v) each thread's stack and memory
// arena take their share whether they are used or not: how many threads fit with half of what is
// left kept for the battles' memory. 0 when there is no such limit.
int threadsAddressSpaceHolds();

// Plays the pairs of `todo` until all are done or `stop` is set (by a signal,
// or here when a pair fails). No pair starts once stop is set.
RunReport runPairs(const std::vector<std::size_t>& todo, int threads, const PlayPair& play,
                   std::vector<std::optional<Outcome>>& outcomes, std::atomic<bool>& stop, const Tick& tick);

}  // namespace korvo::hill
