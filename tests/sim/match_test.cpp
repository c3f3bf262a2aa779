// The round runner: any number of threads gives the one-thread run's every
// output; rounds that depend on one another, or that the debugger may stop,
// stay in order; extra battles only while memory allows; a stop keeps the
// rounds finished from round 1.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../lib/run_korvo.h"
#include "../shared_warriors.h"
#include "support/scratch.h"
#include "helpers.h"
#include "sim/match.h"

using namespace korvo::sim;
using testing_sim::cell;

namespace {

const std::string hill = std::string(KORVO_SHARED_DIR) + "/warriors/hill88";

bool haveHill() { return access(hill.c_str(), R_OK) == 0; }

// The first n warriors of the hill, in name order.
std::vector<std::string> hillWarriors(size_t n) {
  std::vector<std::string> all;
  for (const auto& entry : std::filesystem::directory_iterator(hill))
    if (entry.path().extension() == ".red") all.push_back(entry.path().string());
  std::sort(all.begin(), all.end());
  all.resize(std::min(n, all.size()));
  return all;
}

// Real warriors through the program, two, three and thirty-six at a time,
// with the outputs that scripts read: plain, KotH, sorted, queried.
TEST(MatchProgram, EveryOutputIsTheOneThreadRuns) {
  if (!haveHill()) GTEST_SKIP() << korvo::testing_shared::warriorsAbsent << hill << " is absent";
  const std::vector<std::string> w = hillWarriors(36);
  ASSERT_EQ(w.size(), 36u);
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  std::vector<Case> cases = {
      {"two, plain with listings", {"-f", "-r", "60", w[1], w[3]}},
      {"two, fixed position, KotH", {"-b", "-k", "-F", "4000", "-r", "50", w[5], w[7]}},
      {"three, sorted", {"-b", "-f", "-o", "-r", "40", "-c", "20000", w[2], w[4], w[6]}},
      {"three, query of the winner", {"-b", "-f", "-Q", "101", "-r", "30", w[8], w[9], w[10]}},
  };
  Case many{"thirty-six, KotH", {"-b", "-k", "-f", "-r", "3", "-c", "2000"}};
  for (const std::string& name : w) many.args.push_back(name);
  cases.push_back(many);
  korvo::testing_lib::Scratch scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> one = {"-j", "1"};
    one.insert(one.end(), c.args.begin(), c.args.end());
    const korvo::testing_lib::Run want = korvo::testing_lib::runKorvo(scratch, one);
    ASSERT_NE(want.out, "");
    for (const char* threads : {"2", "3", "8", "0"}) {
      SCOPED_TRACE(std::string("-j ") + threads);
      std::vector<std::string> args = {"-j", threads};
      args.insert(args.end(), c.args.begin(), c.args.end());
      const korvo::testing_lib::Run got = korvo::testing_lib::runKorvo(scratch, args);
      EXPECT_EQ(got.status, want.status);
      EXPECT_EQ(got.out, want.out);
      EXPECT_EQ(got.err, want.err);
    }
  }
}

class MatchRounds : public testing_sim::SimTest {
 protected:
  void SetUp() override { resetAll(); }

  // Two players' warriors, or two of korvo's own shapes without the hill.
  void setPair() {
    if (haveHill()) {
      options.WARRIORS = 2;
      ASSERT_EQ(assemble(hill + "/dwarf.red", 0), 0);
      ASSERT_EQ(assemble(hill + "/mice.red", 1), 0);
    } else {
      setWarrior(0, {cell("ADD.AB #4, $3"), cell("MOV.I $2, @2"), cell("JMP.B $-2, $0"), cell("DAT.F #0, #0")});
      setWarrior(1, {cell("SPL.B $0, $0"), cell("MOV.I $0, $1")});
    }
    options.MAXCYCLES = 20000;
    simState.seedGiven = true;
    simState.givenSeed = 4711;
  }

  std::vector<std::vector<int32_t>> counters() const {
    std::vector<std::vector<int32_t>> all;
    for (int i = 0; i < options.WARRIORS; ++i)
      all.emplace_back(simState.warriors[i].score, simState.warriors[i].score + SCORE_COUNTERS);
    return all;
  }

  // The same battle in a fresh state, rounds in order on one thread.
  std::vector<std::vector<int32_t>> oneThread(int32_t rounds) {
    auto again = std::make_unique<SimState>();
    for (int i = 0; i < options.WARRIORS; ++i) {
      again->warriors[i] = simState.warriors[i];
      std::fill(std::begin(again->warriors[i].score), std::end(again->warriors[i].score), 0);
    }
    again->seedGiven = simState.seedGiven;
    again->givenSeed = simState.givenSeed;
    korvo::base::Settings settings = options;
    settings.ROUNDS = rounds;
    EXPECT_EQ(simulate(*again, settings), 0);
    std::vector<std::vector<int32_t>> all;
    for (int i = 0; i < options.WARRIORS; ++i)
      all.emplace_back(again->warriors[i].score, again->warriors[i].score + SCORE_COUNTERS);
    return all;
  }
};

TEST_F(MatchRounds, ThreadsAddUpAsOneThreadInRoundOrder) {
  setPair();
  options.ROUNDS = 2 * MATCH_BATCH + 37;  // batches, and a short last one
  options.MAXCYCLES = 2000;
  const auto want = oneThread(options.ROUNDS);
  for (int32_t threads : {2, 3, 8}) {
    SCOPED_TRACE(threads);
    for (int i = 0; i < options.WARRIORS; ++i) std::fill(std::begin(simState.warriors[i].score), std::end(simState.warriors[i].score), 0);
    options.roundThreads = threads;
    std::atomic<int64_t> done{0};
    simState.roundsDone = &done;
    Match match;
    EXPECT_EQ(match.play(simState, options), 0);
    EXPECT_EQ(match.threadsUsed(), threads);
    EXPECT_EQ(counters(), want);
    EXPECT_EQ(simState.roundsPlayed, options.ROUNDS);
    EXPECT_EQ(done.load(), options.ROUNDS);
    EXPECT_FALSE(simState.buffersAllocated);
  }
}

// Once stop is set no round starts; the counters are those of the rounds
// finished from round 1, whichever threads were still playing.
TEST_F(MatchRounds, StopKeepsTheRoundsFinishedFromRoundOne) {
  setPair();
  options.ROUNDS = 100000;
  options.roundThreads = 4;
  std::atomic<bool> stop{false};
  std::atomic<int64_t> done{0};
  simState.stop = &stop;
  simState.roundsDone = &done;
  std::thread stopper([&] {
    while (done.load() < 300) std::this_thread::yield();
    stop = true;
  });
  Match match;
  EXPECT_EQ(match.play(simState, options), 0);
  stopper.join();
  const int32_t played = simState.roundsPlayed;
  EXPECT_GE(played, 300);
  EXPECT_LT(played, options.ROUNDS);
  EXPECT_EQ(counters(), oneThread(played));

  // Set before the first round: nothing is played.
  resetAll();
  setPair();
  options.ROUNDS = 50;
  options.roundThreads = 4;
  simState.stop = &stop;
  EXPECT_EQ(match.play(simState, options), 0);
  EXPECT_EQ(simState.roundsPlayed, 0);
  EXPECT_EQ(counters(), oneThread(0));
}

// An extra battle is taken only while it fits in half of what the system
// reports available; fewer battles play the same rounds.
TEST_F(MatchRounds, MemoryRuleTakesFewerBattles) {
  setPair();
  options.ROUNDS = 200;
  options.roundThreads = 4;
  const auto want = oneThread(options.ROUNDS);
  const int64_t need = int64_t(options.CORESIZE) * 12 + queueSlots(options) * 4;
  struct Case {
    const char* what;
    std::vector<int64_t> reports;  // one per battle asked for, the last repeats
    int threads;
  };
  const Case cases[] = {
      {"nothing to spare", {0}, 1},
      {"just short of twice a battle", {2 * need - 2}, 1},
      {"twice a battle each time", {2 * need}, 4},
      {"room for two more, then none", {1 << 30, 1 << 30, 2 * need - 2}, 3},
      {"the system says nothing", {-1}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < options.WARRIORS; ++i) std::fill(std::begin(simState.warriors[i].score), std::end(simState.warriors[i].score), 0);
    Match match;
    size_t asked = 0;
    match.memoryAvailable = [&] { return c.reports[std::min(asked++, c.reports.size() - 1)]; };
    EXPECT_EQ(match.play(simState, options), 0);
    EXPECT_EQ(match.threadsUsed(), c.threads);
    EXPECT_EQ(counters(), want);
  }
}

// In a container the group's limit, less what the group already uses (its
// page cache given back first), is what there is: the smallest of it, of
// every group above, and of the machine's MemAvailable.
TEST(MemoryAvailable, ControlGroupLimitsCountUnderAFakeRoot) {
  constexpr int64_t MIB = 1 << 20;
  struct Case {
    const char* what;
    const char* groups;  // proc/self/cgroup
    std::vector<std::pair<std::string, std::string>> files;  // under sys/fs/cgroup
    int64_t available;
  };
  const std::string eightGib = std::to_string(8LL << 30);
  const Case cases[] = {
      {"no control groups", nullptr, {}, 4096 * MIB},
      {"v2 without a limit", "0::/box\n", {{"box/memory.max", "max\n"}, {"box/memory.current", "100\n"}}, 4096 * MIB},
      {"v2: the limit less what is used, less the cache it gives back", "0::/box\n",
       {{"box/memory.max", std::to_string(1024 * MIB)},
        {"box/memory.current", std::to_string(600 * MIB)},
        {"box/memory.stat", "anon 1\ninactive_file " + std::to_string(100 * MIB) + "\nactive_file 5\n"}},
       524 * MIB},
      {"v2: a parent's limit binds a child without one", "0::/a/b\n",
       {{"a/memory.max", std::to_string(300 * MIB)}, {"a/memory.current", std::to_string(100 * MIB)},
        {"a/b/memory.max", "max"}, {"a/b/memory.current", "0"}},
       200 * MIB},
      {"v2: the container's own group is the mount's top", "0::/\n",
       {{"memory.max", std::to_string(64 * MIB)}, {"memory.current", std::to_string(16 * MIB)}}, 48 * MIB},
      {"v2: used beyond the limit leaves nothing", "0::/box\n",
       {{"box/memory.max", std::to_string(10 * MIB)}, {"box/memory.current", std::to_string(20 * MIB)}}, 0},
      {"v2: a limit above the machine's memory", "0::/box\n",
       {{"box/memory.max", eightGib}, {"box/memory.current", "0"}}, 4096 * MIB},
      {"v1: the memory line among others; the path of the host is not mounted", "5:cpu,cpuacct:/docker/x\n"
       "4:memory:/docker/x\n0::/\n",
       {{"memory/memory.limit_in_bytes", std::to_string(256 * MIB)},
        {"memory/memory.usage_in_bytes", std::to_string(80 * MIB)},
        {"memory/memory.stat", "cache 9\ntotal_inactive_file " + std::to_string(24 * MIB) + "\n"}},
       200 * MIB},
      {"v1 without a limit", "4:memory:/\n",
       {{"memory/memory.limit_in_bytes", "9223372036854771712"}, {"memory/memory.usage_in_bytes", "5"}},
       4096 * MIB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    korvo::support::Scratch scratch;
    ASSERT_TRUE(scratch.ready());
    const std::filesystem::path root = scratch.dir();
    auto put = [](const std::filesystem::path& path, const std::string& text) {
      std::filesystem::create_directories(path.parent_path());
      std::FILE* f = std::fopen(path.c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fputs(text.c_str(), f);
      std::fclose(f);
    };
    put(root / "proc/meminfo", "MemTotal: 16777216 kB\nMemFree: 1000 kB\nMemAvailable: 4194304 kB\n");
    if (c.groups != nullptr) put(root / "proc/self/cgroup", c.groups);
    for (const auto& [name, text] : c.files) put(root / "sys/fs/cgroup" / name, text);
    EXPECT_EQ(memoryAvailableUnder(root.string()), c.available);
  }
}

// The one-thread loop whenever rounds depend on one another, may be stopped
// by the debugger or may end in the fatal error.
TEST_F(MatchRounds, OrderedWhenRoundsAreNotIndependent) {
  struct Case {
    const char* what;
    std::vector<Instruction> code;
    bool debugger;
    int status;
  };
  const Instruction loop = cell("JMP.B $0, $0");
  const Case cases[] = {
      {"a P-space read", {loop, Instruction{uint8_t(OP_LDP * 8 + MOD_AB), 0, MODE_IMMEDIATE, MODE_DIRECT, 0, 1}}, false, 0},
      {"a P-space write", {loop, Instruction{uint8_t(OP_STP * 8 + MOD_B), 0, MODE_IMMEDIATE, MODE_DIRECT, 0, 1}}, false, 0},
      {"the debugger asked for", {loop}, true, 0},
      {"an undefined cell", {Instruction{7, 0, 1, 1, 0, 0}}, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetAll();
    options.extendedDialect = 1;
    options.enterDebugger = c.debugger ? 1 : 0;
    options.ROUNDS = 20;
    options.MAXCYCLES = 50;
    options.roundThreads = 8;
    setWarrior(0, c.code);
    setWarrior(1, {cell("JMP.B $0, $0")});
    Match match;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(match.play(simState, options), c.status);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(match.threadsUsed(), 1);
    EXPECT_EQ(err, c.status == 0 ? "" : "Fatal error in simulator. Please report this error.\n");
  }
}

// Only the first battle's buffers failing is "Out of memory", said once.
TEST_F(MatchRounds, OutOfMemoryOnlyForTheFirstBattle) {
  setWarrior(0, {cell("MOV.I $0, $1")});
  setWarrior(1, {cell("MOV.I $0, $1")});
  options.MAXPROCESSES = 2147483647;
  options.ROUNDS = 10;
  options.roundThreads = 8;
  Match match;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(match.play(simState, options), -2);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Out of memory\n");
}

// Many matches at once, each on objects of its own and each on threads of
// its own, agree with the same matches played one after another.
TEST(MatchThreads, SeparateMatchesAtOnceAgreeWithOneAfterAnother) {
  if (!haveHill()) GTEST_SKIP() << korvo::testing_shared::warriorsAbsent << hill << " is absent";
  const std::vector<std::string> w = hillWarriors(12);
  struct Game {
    korvo::base::Settings options;
    std::unique_ptr<SimState> battle = std::make_unique<SimState>();
    Match match;
    std::vector<int32_t> counters;
  };
  auto setUp = [&](Game& g, size_t k) {
    g.options.MINDISTANCE = g.options.MAXLENGTH;
    g.options.WARRIORS = 2;
    g.options.ROUNDS = 40;
    g.options.MAXCYCLES = 10000;
    g.options.roundThreads = 2;
    korvo::assembler::Registers registers;
    korvo::assembler::Assembler assembler(g.options, registers, g.battle->warriors.data());
    ::testing::internal::CaptureStderr();
    const bool assembled = assembler.assembleFile(w[k].c_str(), 0) == 0 &&
                           assembler.assembleFile(w[(k + 5) % w.size()].c_str(), 1) == 0;
    ::testing::internal::GetCapturedStderr();
    g.battle->seedGiven = true;
    g.battle->givenSeed = int32_t(1000 + k);
    return assembled;
  };
  auto play = [](Game& g) {
    g.match.play(*g.battle, g.options);
    for (int i = 0; i < 2; ++i)
      g.counters.insert(g.counters.end(), g.battle->warriors[i].score, g.battle->warriors[i].score + 4);
  };
  const size_t n = 8;
  std::vector<Game> alone(n), together(n);
  for (size_t k = 0; k < n; ++k) {
    ASSERT_TRUE(setUp(alone[k], k));
    ASSERT_TRUE(setUp(together[k], k));
    play(alone[k]);
  }
  std::vector<std::thread> threads;
  for (size_t k = 0; k < n; ++k) threads.emplace_back([&, k] { play(together[k]); });
  for (std::thread& t : threads) t.join();
  for (size_t k = 0; k < n; ++k) EXPECT_EQ(together[k].counters, alone[k].counters) << w[k];
}

}  // namespace
