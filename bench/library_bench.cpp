// bench/library_bench.cpp - what a one-round battle costs a hill or an
// evolver: in-process through the library (assembly done once beforehand;
// what the library adds beyond the round the engine plays),
// and as a process of its own (`korvo -b -k -r 1 a b`), the program as built
// against the same program linked the default way (position-independent, with
// the shared C++ runtime). Each figure is the median of many single timings.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "korvo/korvo.h"
#include "lib/warrior_data.h"
#include "sim/simulate.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

korvo::Warrior assembled(const std::string& text) {
  korvo::Settings settings;
  korvo::Assembly a = korvo::assembleString(text, settings);
  if (!a.warrior) {
    std::fputs(a.diagnostics.c_str(), stderr);
    std::exit(1);
  }
  return *a.warrior;
}

// Two warriors that die at their first instruction: the round itself costs
// two instructions, so the time of a play is what the library adds to a round.
void emptyRound(benchmark::State& state) {
  const std::vector<korvo::Warrior> pair = {assembled(";assert 1\ndat 0, 0\n"),
                                            assembled(";assert 1\ndat 1, 1\n")};
  const korvo::Settings settings;
  korvo::Match match;
  std::vector<double> times;
  int32_t seed = 1;
  for (auto _ : state) {
    const auto start = Clock::now();
    const korvo::MatchResult r = match.play(pair, settings, {.seed = seed++});
    times.push_back(since(start));
    benchmark::DoNotOptimize(r.score.data());
  }
  state.counters["median us"] = median(times) * 1e6;
}

// A real pair's round: each play is timed beside the same round played by
// the engine alone on a battle state of its own (placement, core fill and the
// round, buffers kept), and the median of the differences is what the
// library adds to the round.
void realRound(benchmark::State& state) {
  const std::vector<korvo::Warrior> pair = {
      assembled(";assert 1\nbomb dat #0\nstart add #4, bomb\n mov bomb, @bomb\n jmp start\n end start\n"),
      assembled(";assert 1\nmov 0, 1\n")};
  const korvo::Settings settings;
  korvo::Match match;
  korvo::base::Settings options;
  options.WARRIORS = 2;
  options.MINDISTANCE = options.MAXLENGTH;
  korvo::sim::SimState engine;
  engine.keepBuffers = true;
  for (int i = 0; i < 2; ++i) {
    const korvo::Warrior::Data& d = pair[size_t(i)].data();
    engine.warriors[size_t(i)].instructions = d.instructions;
    engine.warriors[size_t(i)].codeLength = d.codeLength;
    engine.warriors[size_t(i)].offset = d.offset;
  }
  std::vector<double> plays, rounds, added;
  int32_t seed = 1;
  for (auto _ : state) {
    auto start = Clock::now();
    const korvo::MatchResult r = match.play(pair, settings, {.seed = seed});
    const double play = since(start);
    benchmark::DoNotOptimize(r.score.data());
    engine.seedGiven = true;
    engine.givenSeed = seed++;
    start = Clock::now();
    korvo::sim::simulate(engine, options);
    const double round = since(start);
    plays.push_back(play);
    rounds.push_back(round);
    added.push_back(play - round);
  }
  state.counters["play us"] = median(plays) * 1e6;
  state.counters["engine us"] = median(rounds) * 1e6;
  state.counters["added us"] = median(added) * 1e6;
}

// One run of a program, its output thrown away; seconds, or -1 on failure.
double spawnOnce(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t child = 0;
  const int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (failed != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return since(start);
}

// The program as built and the default-linked one, alternately, on the same battle.
void processRound(benchmark::State& state) {
  const std::string folder = std::string(KORVO_SHARED_DIR) + "/warriors/hill88/";
  const std::vector<std::string> args = {"-b", "-k", "-r", "1", folder + "dwarf.red", folder + "vampire.red"};
  if (access(args[4].c_str(), R_OK) != 0) {
    state.SkipWithError("the players' warriors are not in ../shared/warriors");
    return;
  }
  std::vector<double> built, baseline;
  for (auto _ : state) {
    const double a = spawnOnce(KORVO_BINARY, args), b = spawnOnce(KORVO_BASELINE_BINARY, args);
    if (a < 0 || b < 0) {
      state.SkipWithError("a korvo run failed");
      return;
    }
    built.push_back(a);
    baseline.push_back(b);
  }
  state.counters["korvo ms"] = median(built) * 1e3;
  state.counters["default-linked ms"] = median(baseline) * 1e3;
  state.counters["ratio"] = median(built) / median(baseline);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("library: 1-round battle, empty round", emptyRound)->Iterations(20000);
  benchmark::RegisterBenchmark("library: 1-round battle, dwarf vs imp", realRound)->Iterations(2000);
  benchmark::RegisterBenchmark("process: korvo -b -k -r 1", processRound)->Iterations(300);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
