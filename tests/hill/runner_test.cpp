// The pool of threads: every pair lands in its own slot whatever the threads,
// a stop lets no new pair start, and an engine failure stops the run.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

#include "hill/progress.h"
#include "hill/runner.h"
#include "support/process.h"
#include "support/sanitizer.h"

using namespace korvo::hill;

namespace {

// Drives runPairs with made-up pair functions instead of battles, so that the results, a stop and
// a failure can be checked exactly. outcomeOf gives each pair a fixed result of 10 rounds: pair 9
// has 2 wins, 7 losses and 1 tie. The stop flag is shared by the test and the pool, and either may
// raise it. The progress line is tested apart, from plain numbers.
Outcome outcomeOf(std::size_t pair) {
  const int32_t w = static_cast<int32_t>(pair % 7);
  return {10, w, 10 - w - static_cast<int32_t>(pair % 2), static_cast<int32_t>(pair % 2)};
}

TEST(HillRunner, OutcomesDoNotDependOnTheThreads) {
  std::vector<std::size_t> todo;
  for (std::size_t p = 0; p < 200; p += 2) todo.push_back(p);
  std::vector<std::optional<Outcome>> expected(200);
  for (std::size_t p : todo) expected[p] = outcomeOf(p);
  for (int threads : {1, 2, 5, 16}) {
    std::vector<std::optional<Outcome>> outcomes(200);
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::set<int> workers;
    int64_t lastTick = -1;
    const RunReport report = runPairs(
        todo, threads,
        [&](int worker, std::size_t pair) {
          {
            // The workers call this at the same time, and std::set does not allow unguarded
            // inserts.
            std::lock_guard<std::mutex> lock(mutex);
            workers.insert(worker);
          }
          std::this_thread::yield();
          return Answer{outcomeOf(pair), 0, ""};
        },
        outcomes, stop, [&](int64_t done) { lastTick = done; });
    EXPECT_EQ(report.status, 0);
    EXPECT_EQ(outcomes, expected) << threads << " threads";
    // Progress counts the 100 pairs to do, not the 200 slots.
    EXPECT_EQ(lastTick, 100);
    for (int w : workers) EXPECT_TRUE(w >= 0 && w < threads);
  }
}

TEST(HillRunner, NoPairStartsAfterAStop) {
  std::vector<std::size_t> todo(50);
  for (std::size_t p = 0; p < todo.size(); ++p) todo[p] = p;
  std::vector<std::optional<Outcome>> outcomes(50);
  std::atomic<bool> stop{false};
  std::atomic<int> started{0};
  const RunReport report = runPairs(
      todo, 4,
      [&](int, std::size_t pair) {
        // The tenth pair and any that started before its stop was seen stop
        // too: otherwise a pair could read the flag between the tenth's count
        // and its store, and the count of outcomes would depend on timing.
        if (started.fetch_add(1) >= 9) stop.store(true);
        Answer a;
        if (!stop.load()) a.outcome = outcomeOf(pair);  // a pair cut short brings nothing back
        return a;
      },
      outcomes, stop, [](int64_t) {});
  EXPECT_EQ(report.status, 0);
  EXPECT_LE(started.load(), 10 + 3);  // the stopper, and at most one in flight on each other thread
  std::size_t played = 0;
  for (const auto& o : outcomes) played += o.has_value() ? 1 : 0;
  EXPECT_LT(played, 10u);
}

TEST(HillRunner, AFailureStopsTheRunWithItsStatus) {
  std::vector<std::size_t> todo(30);
  for (std::size_t p = 0; p < todo.size(); ++p) todo[p] = p;
  std::vector<std::optional<Outcome>> outcomes(30);
  std::atomic<bool> stop{false};
  const RunReport report = runPairs(
      todo, 3,
      [&](int, std::size_t pair) {
        // Both the status and the text must come back unchanged in the report.
        if (pair == 5) return Answer{std::nullopt, -2, "Out of memory"};
        return Answer{outcomeOf(pair), 0, ""};
      },
      outcomes, stop, [](int64_t) {});
  EXPECT_EQ(report.status, -2);
  EXPECT_EQ(report.error, "Out of memory");
  // The failure raises the caller's own flag, which keeps the other threads from taking new pairs.
  EXPECT_TRUE(stop.load());
}

// Threads the system will not start (here: no address space for their
// stacks) are done without; with none at all the calling thread plays.
TEST(HillRunner, ThreadsThatCannotStartAreDoneWithout) {
  if (korvo::support::shadowMemory) GTEST_SKIP() << "the sanitizers' shadow memory needs an unlimited address space";
  for (const long long room : {24LL << 20, 1LL << 20}) {
    SCOPED_TRACE(room);
    const pid_t child = fork();
    if (child == 0) {
      long long pages = 0;
      std::FILE* statm = std::fopen("/proc/self/statm", "r");
      if (statm == nullptr || std::fscanf(statm, "%lld", &pages) != 1) _exit(3);
      std::fclose(statm);
      std::vector<std::size_t> todo(300);
      for (std::size_t p = 0; p < todo.size(); ++p) todo[p] = p;
      std::vector<std::optional<Outcome>> outcomes(todo.size());
      std::atomic<bool> stop{false};
      std::atomic<int> highestWorker{-1};
      const rlimit space{static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE) + room),
                         static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE) + room)};
      if (setrlimit(RLIMIT_AS, &space) != 0) _exit(3);
      const RunReport report = runPairs(
          todo, 64,
          [&](int worker, std::size_t pair) {
            int seen = highestWorker.load();
            while (worker > seen && !highestWorker.compare_exchange_weak(seen, worker)) {
            }
            return Answer{outcomeOf(pair), 0, ""};
          },
          outcomes, stop, [](int64_t) {});
      bool all = report.status == 0;
      for (std::size_t p = 0; p < todo.size(); ++p) all = all && outcomes[p] == outcomeOf(p);
      _exit(!all ? 1 : highestWorker.load() >= 63 ? 2 : 0);
    }
    ASSERT_GE(child, 0);
    bool hung = false;
    const int status = korvo::support::waitBounded(child, korvo::support::TIME_LIMIT, hung);
    ASSERT_FALSE(hung);
    ASSERT_NE(status, -1);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: outcomes missing, 2: every thread started after all";
  }
}

TEST(HillProgress, LineShowsPairsRateAndTimeLeft) {
  ProgressState s;
  s.pairsDone = 10;
  s.pairsTotal = 40;
  s.roundsDone = 1000;
  s.roundsTotal = 4000;
  s.seconds = 2;
  EXPECT_EQ(progressLine(s), "\r10/40 pairs  500 rounds/s  0:00:06 left \033[K");
  s.seconds = 0;
  s.pairsDone = s.roundsDone = 0;
  EXPECT_EQ(progressLine(s), "\r0/40 pairs  0 rounds/s  ? left \033[K");
}

}  // namespace
