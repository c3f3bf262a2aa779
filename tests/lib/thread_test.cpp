// The library from many threads at once: warriors shared by every thread,
// one Match per thread, assemblies side by side, and a stop flag and round
// counter touched from another thread. Every result must be the one the same
// call gives alone.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "korvo/korvo.h"

namespace {

const char* const SOURCES[] = {
    ";name Imp\n;assert 1\nmov 0, 1\n",
    ";name Dwarf\n;assert CORESIZE % 4 == 0\nbomb dat #0\nstart add #4, bomb\n mov bomb, @bomb\n jmp start\n end start\n",
    ";name Scan\n;assert 1\nloop add #7, ptr\nptr jmz loop, 100\n mov bomb, @ptr\n jmp loop\nbomb dat #0\n",
    ";name Paper\n;assert 1\nsilk spl 0\n mov.i #0, -1\n mov.i -2, 400\n jmp -3\n",
};

struct Game {
  int first, second;
  int32_t seed;
};

std::vector<Game> schedule() {
  std::vector<Game> games;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (i != j) games.push_back({i, j, 1000 + 17 * i + j});
  return games;
}

korvo::Settings settings() {
  korvo::Settings s;
  s.ROUNDS = 6;
  s.MAXCYCLES = 20000;
  return s;
}

std::vector<korvo::Warrior> assembleAll() {
  std::vector<korvo::Warrior> all;
  for (const char* source : SOURCES) all.push_back(*korvo::assembleString(source, settings()).warrior);
  return all;
}

TEST(LibraryThreads, MatchesOnSeparateObjectsAgreeWithOneThread) {
  const std::vector<korvo::Warrior> warriors = assembleAll();
  const std::vector<Game> games = schedule();
  const korvo::Settings s = settings();
  std::vector<std::vector<std::string>> alone;
  for (const Game& g : games)
    alone.push_back(korvo::playMatch({warriors[g.first], warriors[g.second]}, s, {.seed = g.seed}).kothLines);

  constexpr int THREADS = 8;
  std::vector<std::vector<std::vector<std::string>>> seen(THREADS);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      korvo::Match match;
      // Each thread starts at another game, so different games overlap.
      for (size_t k = 0; k < games.size(); ++k) {
        const Game& g = games[(k + size_t(t)) % games.size()];
        seen[t].push_back(match.play({warriors[g.first], warriors[g.second]}, s, {.seed = g.seed}).kothLines);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < THREADS; ++t)
    for (size_t k = 0; k < games.size(); ++k)
      EXPECT_EQ(seen[t][k], alone[(k + size_t(t)) % games.size()]) << "thread " << t << ", game " << k;
}

TEST(LibraryThreads, AssembliesSideBySideAgreeWithOneThread) {
  std::vector<std::string> listings, diagnostics;
  for (const char* source : SOURCES) {
    const korvo::Assembly a = korvo::assembleString(source, settings(), "w.red");
    listings.push_back(a.warrior->listing());
    diagnostics.push_back(a.diagnostics);
  }
  const std::string broken = "mov 0, 1\nfoo bar\n";
  const std::string brokenText = korvo::assembleString(broken, settings(), "b.red").diagnostics;
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < 20; ++k) {
        const size_t i = size_t(t + k) % 4;
        const korvo::Assembly a = korvo::assembleString(SOURCES[i], settings(), "w.red");
        if (!a.warrior || a.warrior->listing() != listings[i] || a.diagnostics != diagnostics[i]) ++mismatches;
        if (korvo::assembleString(broken, settings(), "b.red").diagnostics != brokenText) ++mismatches;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

// Threads for the rounds of one match change nothing the match returns, with
// two, three and four warriors, and a Match reused across thread counts.
TEST(LibraryThreads, RoundThreadsGiveTheOneThreadResult) {
  korvo::Match match;
  for (int count = 2; count <= 4; ++count) {
    korvo::Settings s = settings();
    s.WARRIORS = count;
    s.ROUNDS = 40;
    s.MAXCYCLES = 4000;
    s.MINDISTANCE = 400;
    std::vector<korvo::Warrior> warriors;
    for (int i = 0; i < count; ++i) warriors.push_back(*korvo::assembleString(SOURCES[i], s).warrior);
    s.roundThreads = 1;
    const korvo::MatchResult alone = match.play(warriors, s, {.seed = 99});
    ASSERT_EQ(alone.status, korvo::STATUS_OK) << alone.error;
    for (int threads : {2, 3, 8, 0}) {
      SCOPED_TRACE(std::to_string(count) + " warriors, " + std::to_string(threads) + " threads");
      s.roundThreads = threads;
      std::atomic<int64_t> done{0};
      const korvo::MatchResult r = match.play(warriors, s, {.seed = 99, .roundsDone = &done});
      EXPECT_EQ(r.score, alone.score);
      EXPECT_EQ(r.kothLines, alone.kothLines);
      EXPECT_EQ(r.resultLines, alone.resultLines);
      EXPECT_EQ(r.roundsPlayed, 40);
      EXPECT_EQ(done.load(), 40);
    }
  }
}

// Another thread watches the counter and then stops the match; whenever the
// stop lands, the result holds whole rounds only.
TEST(LibraryThreads, StopFromAnotherThreadLeavesWholeRounds) {
  korvo::Settings s = settings();
  s.ROUNDS = 100000;
  s.MAXCYCLES = 2000;
  const std::vector<korvo::Warrior> pair = {*korvo::assembleString(SOURCES[0], s).warrior,
                                            *korvo::assembleString(SOURCES[3], s).warrior};
  for (int threads : {1, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    s.roundThreads = threads;
    std::atomic<bool> stop{false};
    std::atomic<int64_t> done{0};
    korvo::MatchResult r;
    std::thread player([&] { r = korvo::playMatch(pair, s, {.seed = 3, .stop = &stop, .roundsDone = &done}); });
    while (done.load(std::memory_order_relaxed) < 5) std::this_thread::yield();
    stop = true;
    player.join();
    ASSERT_EQ(r.status, korvo::STATUS_OK) << r.error;
    EXPECT_GE(r.roundsPlayed, 5);
    EXPECT_EQ(r.interrupted, r.roundsPlayed < s.ROUNDS);
    // Other threads may finish rounds past a gap the stop leaves unplayed.
    if (threads == 1) {
      EXPECT_EQ(done.load(), r.roundsPlayed);
    }
    EXPECT_GE(done.load(), r.roundsPlayed);
    EXPECT_EQ(r.wins(0) + r.wins(1) + r.ties(0), r.roundsPlayed);
    EXPECT_EQ(r.ties(0), r.ties(1));
  }
}

}  // namespace
