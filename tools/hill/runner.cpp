// hill/runner.cpp - the pool of threads over pairs.
#include "hill/runner.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace korvo::hill {

int threadsAddressSpaceHolds() {
  rlimit space{}, stack{};
  if (::getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur == RLIM_INFINITY) return 0;
  long long pages = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%lld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  const long long mapped = pages * ::sysconf(_SC_PAGESIZE);
  const long long room = static_cast<long long>(space.rlim_cur) - mapped;
  // A thread's stack is as large as the limit of the main one, 8 MiB unless set.
  long long stackSize = 8LL << 20;
  if (::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY && stack.rlim_cur > 0)
    stackSize = static_cast<long long>(stack.rlim_cur);
  // A thread that allocates gets an arena of its own from the C library,
  // which reserves 64 MiB of address space at once.
  const long long perThread = stackSize + (64LL << 20);
  return static_cast<int>(std::clamp<long long>(room / 2 / perThread, 1, 1 << 20));
}

RunReport runPairs(const std::vector<std::size_t>& todo, int threads, const PlayPair& play,
                   std::vector<std::optional<Outcome>>& outcomes, std::atomic<bool>& stop, const Tick& tick) {
  RunReport report;
  std::atomic<std::size_t> next{0};
  std::atomic<int64_t> done{0};
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;  // threads started and not yet done

  auto work = [&](int worker) {
    while (!stop.load()) {
      const std::size_t i = next.fetch_add(1);
      if (i >= todo.size()) break;
      Answer answer = play(worker, todo[i]);
      if (answer.status != 0) {
        std::lock_guard<std::mutex> lock(mutex);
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
  // A thread the system refuses (its limits, its memory) is one fewer: the
  // pairs are taken by those that start, and by this one when none does.
  for (int t = 0; t < threads; ++t) {
    std::unique_lock<std::mutex> lock(mutex);
    ++running;
    lock.unlock();
    try {
      pool.emplace_back(work, t);
    } catch (const std::system_error&) {
      lock.lock();
      --running;
      break;
    }
  }
  if (pool.empty()) {
    ++running;
    work(0);
  }
  {
    std::unique_lock<std::mutex> lock(mutex);
    while (running > 0) {
      changed.wait_for(lock, std::chrono::milliseconds(200));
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
