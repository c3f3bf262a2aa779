// hill/runner.cpp - the pool of threads over pairs.
#include "hill/runner.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace korvo::hill {

RunReport runPairs(const std::vector<std::size_t>& todo, int threads, const PlayPair& play,
                   std::vector<std::optional<Outcome>>& outcomes, std::atomic<bool>& stop, const Tick& tick) {
  RunReport report;
  std::atomic<std::size_t> next{0};
  std::atomic<int64_t> done{0};
  std::mutex mutex;
  std::condition_variable changed;
  int running = threads;

  auto work = [&](int worker) {
    while (!stop.load()) {
      const std::size_t i = next.fetch_add(1);
      if (i >= todo.size()) break;
      Answer answer = play(worker, todo[i]);
      if (answer.status != 0) {
        std::lock_guard<std::mutex> lock(mutex);
        // Only the first failure is kept; pairs already being played elsewhere still finish.
        if (report.status == 0) {
          report.status = answer.status;
          report.error = std::move(answer.error);
        }
        stop.store(true);
        break;
      }
      if (answer.outcome) {
        outcomes[todo[i]] = answer.outcome;
        done.fetch_add(1);
      }
    }
    std::lock_guard<std::mutex> lock(mutex);
    --running;
    changed.notify_all();
  };

  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(threads));
  for (int t = 0; t < threads; ++t) pool.emplace_back(work, t);
  {
    std::unique_lock<std::mutex> lock(mutex);
    while (running > 0) {
      changed.wait_for(lock, std::chrono::milliseconds(200));
      // Released during tick so that a slow report doesn't hold up workers that are finishing.
      lock.unlock();
      tick(done.load());
      lock.lock();
    }
  }
  for (std::thread& t : pool) t.join();
  tick(done.load());
  return report;
}

}  // namespace korvo::hill
