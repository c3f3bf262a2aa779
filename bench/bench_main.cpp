// bench/bench_main.cpp - engine speed on fixed battles: executed Redcode
// instructions per second and nanoseconds per instruction, as medians of
// several repetitions. Only instructions the engine actually ran are counted.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "driver/options.h"
#include "sim/core.h"
#include "sim/simulate.h"

namespace {

using korvo::driver::options;
using korvo::sim::Instruction;
using korvo::sim::simState;
namespace sim = korvo::sim;

constexpr int32_t CS = 8000;

Instruction cell(int op, int mod, int aMode, int32_t a, int bMode, int32_t b) {
  return Instruction{uint8_t(op * 8 + mod), 0, uint8_t(aMode), uint8_t(bMode), (a % CS + CS) % CS,
                     (b % CS + CS) % CS};
}

constexpr int I = sim::MODE_IMMEDIATE, D = sim::MODE_DIRECT, N = sim::MODE_INDIRECT,
              P = sim::MODE_PREDECREMENT;

struct Fighter {
  const char* name;
  std::vector<Instruction> code;
  int32_t offset;
};

std::vector<Fighter> fighters() {
  using namespace korvo::sim;
  return {
      {"imp", {cell(OP_MOV, MOD_I, D, 0, D, 1)}, 0},
      // Drops a DAT on every fourth cell.
      {"bomber",
       {cell(OP_ADD, MOD_AB, I, 4, D, 3), cell(OP_MOV, MOD_I, D, 2, N, 2),
        cell(OP_JMP, MOD_B, D, -2, D, 0), cell(OP_DAT, MOD_F, I, 0, I, 0)},
       0},
      // Copies its ten cells 1000 further on and splits into the copy, again and again.
      {"replicator",
       {cell(OP_MOV, MOD_AB, I, 3, D, 7), cell(OP_MOV, MOD_AB, I, 1010, D, 7),
        cell(OP_MOV, MOD_AB, I, 10, D, 7), cell(OP_MOV, MOD_I, P, 4, P, 5),
        cell(OP_DJN, MOD_B, D, -1, D, 5), cell(OP_SPL, MOD_B, N, 3, D, 0),
        cell(OP_JMP, MOD_B, D, -6, D, 0), cell(OP_DAT, MOD_F, I, 0, I, 0),
        cell(OP_DAT, MOD_F, I, 0, I, 0), cell(OP_DAT, MOD_F, I, 0, I, 0)},
       0},
      // Steps a pointer through the core and bombs the first non-empty cell it sees.
      {"scanner",
       {cell(OP_ADD, MOD_AB, I, 12, D, 2), cell(OP_JMZ, MOD_F, D, -1, N, 1),
        cell(OP_MOV, MOD_I, D, 3, N, 0), cell(OP_JMP, MOD_B, D, -3, D, 0),
        cell(OP_DAT, MOD_F, I, 0, I, 0), cell(OP_DAT, MOD_F, I, 0, I, 0)},
       0},
  };
}

void setUp(const Fighter& a, const Fighter& b, int rounds) {
  options = korvo::driver::Options{};
  options.MINDISTANCE = options.MAXLENGTH;
  options.WARRIORS = 2;
  options.ROUNDS = rounds;
  options.fixedSeries = 1;  // the same placements on every repetition
  simState = sim::SimState{};
  sim::fillInstruction = Instruction{100, 0, 1, 1, 0, 0};
  const Fighter* pair[2] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    sim::Warrior& w = simState.warriors[i];
    w.name = pair[i]->name;
    w.instructions = pair[i]->code;
    w.codeLength = int32_t(w.instructions.size());
    w.offset = pair[i]->offset;
  }
}

// Plays every pairing given, `rounds` rounds each; reports the instructions run.
void runBattles(benchmark::State& state, const std::vector<std::pair<Fighter, Fighter>>& pairings,
                int rounds) {
  int64_t executed = 0;
  for (auto _ : state) {
    for (const auto& [a, b] : pairings) {
      state.PauseTiming();
      setUp(a, b, rounds);
      state.ResumeTiming();
      sim::simulate();
      executed += simState.instructionsExecuted;
    }
  }
  state.counters["instr/s"] = benchmark::Counter(double(executed), benchmark::Counter::kIsRate);
  state.counters["ns/instr"] = benchmark::Counter(
      double(executed) / 1e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Mirror(benchmark::State& state, int which) {
  const Fighter f = fighters()[which];
  runBattles(state, {{f, f}}, 10);
}

// Every warrior against every other and itself: the target figure is taken here.
void BM_Mix(benchmark::State& state) {
  const std::vector<Fighter> all = fighters();
  std::vector<std::pair<Fighter, Fighter>> pairings;
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i; j < all.size(); ++j) pairings.push_back({all[i], all[j]});
  runBattles(state, pairings, 4);
}

}  // namespace

void BM_Pair(benchmark::State& state, int x, int y) {
  const std::vector<Fighter> all = fighters();
  runBattles(state, {{all[x], all[y]}}, 4);
}
BENCHMARK_CAPTURE(BM_Pair, imp_bomber, 0, 1);
BENCHMARK_CAPTURE(BM_Pair, imp_rep, 0, 2);
BENCHMARK_CAPTURE(BM_Pair, imp_scan, 0, 3);
BENCHMARK_CAPTURE(BM_Pair, bomber_rep, 1, 2);
BENCHMARK_CAPTURE(BM_Pair, bomber_scan, 1, 3);
BENCHMARK_CAPTURE(BM_Pair, rep_scan, 2, 3);
BENCHMARK_CAPTURE(BM_Mirror, imp, 0)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Mirror, bomber, 1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Mirror, replicator, 2)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Mirror, scanner, 3)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Mix)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
