// bench/bench_main.cpp - engine speed on fixed battles: executed Redcode
// instructions per second and nanoseconds per instruction, as medians of
// several repetitions. Only instructions the engine actually ran are counted.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "asm/assemble.h"
#include "base/settings.h"
#include "sim/core.h"
#include "sim/match.h"
#include "sim/simulate.h"

namespace {

using korvo::sim::Instruction;
namespace sim = korvo::sim;

// One battle to play: its settings and its state.
struct Game {
  korvo::base::Settings options;
  sim::SimState simState;
};

constexpr int32_t CS = 8000;

Instruction cell(int op, int mod, int aMode, int32_t a, int bMode, int32_t b) {
  return Instruction{uint8_t(op * 8 + mod), 0, uint8_t(aMode), uint8_t(bMode), (a % CS + CS) % CS,
                     (b % CS + CS) % CS};
}

constexpr int I = sim::MODE_IMMEDIATE, D = sim::MODE_DIRECT, N = sim::MODE_INDIRECT,
              P = sim::MODE_PREDECREMENT, AN = sim::MODE_A_INDIRECT, AI = sim::MODE_A_POSTINCREMENT;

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

// Warriors of the extended dialect (played with -x): two that switch strategy
// by what P-space says of the last round, and two that run on the A-field modes.
std::vector<Fighter> extendedFighters() {
  using namespace korvo::sim;
  return {
      // Bombs like the bomber; after a lost round it turns into an imp, and back.
      {"switcher",
       {cell(OP_LDP, MOD_AB, I, 0, D, 8), cell(OP_LDP, MOD_AB, I, 1, D, 8),
        cell(OP_JMN, MOD_B, D, 3, D, 6), cell(OP_ADD, MOD_AB, I, 1, D, 6),
        cell(OP_MOD, MOD_AB, I, 2, D, 5), cell(OP_STP, MOD_B, D, 4, I, 1),
        cell(OP_JMZ, MOD_B, D, 4, D, 3), cell(OP_JMP, MOD_B, D, 7, D, 0),
        cell(OP_DAT, MOD_F, I, 0, I, 0), cell(OP_DAT, MOD_F, I, 0, I, 0),
        cell(OP_ADD, MOD_AB, I, 4, D, 3), cell(OP_MOV, MOD_I, D, 2, N, 2),
        cell(OP_JMP, MOD_B, D, -2, D, 0), cell(OP_DAT, MOD_F, I, 0, I, 0),
        cell(OP_MOV, MOD_I, D, 0, D, 1)},
       0},
      // Counts its rounds in P-space and splits more when it lost the last one.
      {"counter",
       {cell(OP_LDP, MOD_AB, I, 2, D, 7), cell(OP_ADD, MOD_AB, I, 1, D, 6),
        cell(OP_STP, MOD_B, D, 5, I, 2), cell(OP_LDP, MOD_AB, I, 0, D, 5),
        cell(OP_SNE, MOD_AB, I, 0, D, 4), cell(OP_SPL, MOD_B, D, 4, D, 0),
        cell(OP_JMP, MOD_B, D, 4, D, 0), cell(OP_DAT, MOD_F, I, 0, I, 0),
        cell(OP_DAT, MOD_F, I, 0, I, 0), cell(OP_SPL, MOD_B, D, 0, D, 0),
        cell(OP_MOV, MOD_I, D, 0, D, 1)},
       0},
      // Bombs through its pointer's A-number, which '}' counts up.
      {"a-field bomber",
       {cell(OP_DAT, MOD_F, I, 10, I, 0), cell(OP_MOV, MOD_I, D, 3, AI, -1),
        cell(OP_ADD, MOD_A, I, 3, D, -2), cell(OP_JMP, MOD_B, D, -2, D, 0),
        cell(OP_DAT, MOD_F, I, 0, I, 0)},
       1},
      // Looks through '*' for a cell that differs from the empty core, then bombs it.
      {"a-field scanner",
       {cell(OP_DAT, MOD_F, I, 15, I, 0), cell(OP_ADD, MOD_A, I, 7, D, -1),
        cell(OP_SEQ, MOD_I, AN, -2, D, 3), cell(OP_MOV, MOD_I, D, 2, AN, -3),
        cell(OP_JMP, MOD_B, D, -3, D, 0), cell(OP_DAT, MOD_F, D, 0, D, 0)},
       1},
  };
}

std::unique_ptr<Game> setUp(const std::vector<const Fighter*>& battle, int rounds, bool extension) {
  auto game = std::make_unique<Game>();
  korvo::base::Settings& options = game->options;
  sim::SimState& simState = game->simState;
  options.MINDISTANCE = options.MAXLENGTH;
  if (extension) {
    options.extendedDialect = 1;
    options.PSPACESIZE = options.CORESIZE / 16;
  }
  options.WARRIORS = int32_t(battle.size());
  options.ROUNDS = rounds;
  options.fixedSeries = 1;  // the same placements on every repetition
  for (size_t i = 0; i < battle.size(); ++i) {
    sim::Warrior& w = simState.warriors[i];
    w.name = battle[i]->name;
    w.instructions = battle[i]->code;
    w.codeLength = int32_t(w.instructions.size());
    w.offset = battle[i]->offset;
  }
  return game;
}

using Battles = std::vector<std::vector<const Fighter*>>;

// Every warrior against every other and itself.
Battles roundRobin(const std::vector<Fighter>& all) {
  Battles battles;
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i; j < all.size(); ++j) battles.push_back({&all[i], &all[j]});
  return battles;
}

// Plays every battle, `rounds` rounds each, timing simulate alone; reports
// the instructions the engine ran per second and the time each took.
void runBattles(benchmark::State& state, const Battles& battles, int rounds, bool extension = false) {
  int64_t executed = 0;
  double seconds = 0;
  for (auto _ : state) {
    double elapsed = 0;
    for (const auto& battle : battles) {
      const std::unique_ptr<Game> game = setUp(battle, rounds, extension);
      const auto start = std::chrono::steady_clock::now();
      sim::simulate(game->simState, game->options);
      elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      executed += game->simState.instructionsExecuted;
    }
    state.SetIterationTime(elapsed);
    seconds += elapsed;
  }
  state.counters["Minstr/s"] = double(executed) / seconds / 1e6;
  state.counters["ns/instr"] = seconds * 1e9 / double(executed);
}

// The players' warriors named here, assembled once; empty when the folder is
// absent or none of them assembles.
std::vector<Fighter> realWarriors(const std::vector<const char*>& names, bool extension,
                                  int32_t coreSize = 8000) {
  std::vector<Fighter> found;
  const std::string folder = std::string(KORVO_SHARED_DIR) + "/warriors/";
  // The assembler's warnings would drown the figures.
  std::fflush(stderr);
  const int savedStderr = dup(2);
  const int quiet = open("/dev/null", O_WRONLY);
  dup2(quiet, 2);
  for (const char* name : names) {
    const std::string path = folder + name;
    if (access(path.c_str(), R_OK) != 0) continue;
    Game game;
    game.options.MINDISTANCE = game.options.MAXLENGTH;
    game.options.WARRIORS = 1;
    game.options.CORESIZE = coreSize;
    if (extension) {
      game.options.extendedDialect = 1;
      game.options.PSPACESIZE = game.options.CORESIZE / 16;
    }
    korvo::assembler::Registers registers;
    korvo::assembler::Assembler assembler(game.options, registers, game.simState.warriors.data());
    if (assembler.assembleFile(path.c_str(), 0) != 0) continue;
    const sim::Warrior& w = game.simState.warriors[0];
    found.push_back({name, w.instructions, w.offset});
  }
  std::fflush(stderr);
  dup2(savedStderr, 2);
  close(quiet);
  close(savedStderr);
  return found;
}

template <class... Args>
void add(const char* name, void (*body)(benchmark::State&, Args...), Args... args) {
  benchmark::RegisterBenchmark(name, body, args...)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Repetitions(7)
      ->ReportAggregatesOnly(true);
}

const std::vector<Fighter>& builtIn() {
  static const std::vector<Fighter> all = fighters();
  return all;
}

void mirror(benchmark::State& state, int which) {
  const Fighter* f = &builtIn()[which];
  runBattles(state, {{f, f}}, 10);
}

// The target figure is taken here: the four built-in warriors in one battle.
void mix(benchmark::State& state) {
  const std::vector<Fighter>& all = builtIn();
  runBattles(state, {{&all[0], &all[1], &all[2], &all[3]}}, 10);
}

void pairs(benchmark::State& state, const std::vector<Fighter>* warriors, int rounds) {
  runBattles(state, roundRobin(*warriors), rounds);
}

const std::vector<Fighter>& extendedBuiltIn() {
  static const std::vector<Fighter> all = extendedFighters();
  return all;
}

// Rounds of P-space warriors depend on each other and are played in order.
void pspaceBattle(benchmark::State& state) {
  const std::vector<Fighter>& all = extendedBuiltIn();
  runBattles(state, {{&all[0], &all[1]}, {&all[0], &all[0]}, {&all[1], &all[1]}}, 20, true);
}

void aFieldModes(benchmark::State& state) {
  const std::vector<Fighter>& all = extendedBuiltIn();
  runBattles(state, {{&all[2], &all[3]}, {&all[2], &all[2]}, {&all[3], &all[3]}}, 10, true);
}

void extendedPairs(benchmark::State& state, const std::vector<Fighter>* warriors, int rounds) {
  runBattles(state, roundRobin(*warriors), rounds, true);
}

// 100 rounds of one pair of players' warriors through the round runner on
// `threads` threads; held against threads = 1 it gives the speed-up.
void rounds(benchmark::State& state, const std::vector<Fighter>* warriors, int threads) {
  const std::vector<const Fighter*> pair = {&(*warriors)[2], &(*warriors)[7]};  // mice, vampire
  int64_t executed = 0;
  double seconds = 0;
  for (auto _ : state) {
    const std::unique_ptr<Game> game = setUp(pair, 100, false);
    game->options.roundThreads = threads;
    sim::Match match;
    const auto start = std::chrono::steady_clock::now();
    match.play(game->simState, game->options);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(elapsed);
    seconds += elapsed;
    executed += game->simState.instructionsExecuted;
  }
  state.counters["Minstr/s"] = double(executed) / seconds / 1e6;
}

// The least one turn of an imp can cost: pop the program counter from the
// warrior's circular queue, fetch its cell, make the one store an imp makes
// (the cell copied to the next one) and push the next address. The two
// warriors' turns are written out one after the other so that each has a
// code path of its own, as the engine's lanes give them. The queue buffer is
// laid out as the engine lays out its own. Returns the turns it ran.
int64_t floorRound(std::vector<Instruction>& core, std::vector<int32_t>& queue, int32_t processes,
                   int32_t startA, int32_t startB, int64_t turns) {
  const uint32_t coreSize = uint32_t(core.size());
  const uint32_t queueSize = uint32_t(queue.size());
  Instruction* cells = core.data();
  int32_t* slots = queue.data();
  uint32_t headA = uint32_t(processes), tailA = headA + 1;
  uint32_t headB = 0, tailB = 1;
  slots[headA] = startA;
  slots[headB] = startB;
  benchmark::DoNotOptimize(cells);
  benchmark::DoNotOptimize(slots);
  int64_t ran = 0;
  for (; ran + 2 <= turns; ran += 2) {
    const uint32_t pcA = uint32_t(slots[headA]);
    if (++headA == queueSize) headA = 0;
    const Instruction cellA = cells[pcA];
    uint32_t nextA = pcA + 1;
    if (nextA == coreSize) nextA = 0;
    cells[nextA] = cellA;
    slots[tailA] = int32_t(nextA);
    if (++tailA == queueSize) tailA = 0;

    const uint32_t pcB = uint32_t(slots[headB]);
    if (++headB == queueSize) headB = 0;
    const Instruction cellB = cells[pcB];
    uint32_t nextB = pcB + 1;
    if (nextB == coreSize) nextB = 0;
    cells[nextB] = cellB;
    slots[tailB] = int32_t(nextB);
    if (++tailB == queueSize) tailB = 0;
    // Every fetch and store is made, in order, as the engine makes them.
    benchmark::ClobberMemory();
  }
  benchmark::ClobberMemory();
  return ran;
}

// Imp against imp through simulate, each repetition also timing the floor
// loop over as many turns as the engine ran, so both are measured under the
// same load. The engine's time includes what simulate does around the turns
// (placing, filling the core), as in the other battles here.
void impFloor(benchmark::State& state) {
  const Fighter* imp = &builtIn()[0];
  constexpr int rounds = 10;
  int64_t executed = 0, floorTurns = 0;
  double seconds = 0, floorSeconds = 0;
  for (auto _ : state) {
    const std::unique_ptr<Game> game = setUp({imp, imp}, rounds, false);
    korvo::base::Settings& options = game->options;
    options.fixedSeries = 0;
    options.fixedPosition = options.CORESIZE / 2;
    auto start = std::chrono::steady_clock::now();
    sim::simulate(game->simState, options);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int64_t ran = game->simState.instructionsExecuted;
    // Imps never die: every round runs its whole budget.
    const int64_t perRound = int64_t(options.WARRIORS) * options.MAXCYCLES;
    if (ran != perRound * rounds) {
      state.SkipWithError("imp vs imp did not run its whole budget");
      return;
    }
    std::vector<Instruction> core(size_t(options.CORESIZE));
    std::vector<int32_t> queue(size_t(sim::queueSlots(options)));
    const int32_t startA = 0, startB = options.fixedPosition;
    double floorElapsed = 0;
    int64_t floorRan = 0;
    for (int r = 0; r < rounds; ++r) {
      std::fill(core.begin(), core.end(), sim::fillInstruction);
      core[size_t(startA)] = imp->code[0];
      core[size_t(startB)] = imp->code[0];
      start = std::chrono::steady_clock::now();
      floorRan += floorRound(core, queue, options.MAXPROCESSES, startA, startB, perRound);
      floorElapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    benchmark::DoNotOptimize(core.data());
    state.SetIterationTime(elapsed);
    executed += ran;
    seconds += elapsed;
    floorTurns += floorRan;
    floorSeconds += floorElapsed;
  }
  const double engineNs = seconds * 1e9 / double(executed);
  const double floorNs = floorSeconds * 1e9 / double(floorTurns);
  state.counters["ns/instr"] = engineNs;
  state.counters["floor ns/instr"] = floorNs;
  state.counters["engine/floor"] = engineNs / floorNs;
}


// The cases the engine's speed targets are set on: real pairs of the 88 hill
// one battle after another on one thread, a 36-warrior melee, the same pairs
// in a core of 800 000 cells and under a limit of 64 processes, and one pair
// whose rounds end after some ten thousand instructions.
struct Target {
  std::vector<Fighter> warriors;  // assembled for the case's core
  Battles battles;
  int rounds;
  int32_t coreSize;
  int32_t maxProcesses;
  bool duelLoop = true;  // false: the handler tables play the quiet turns of two warriors too
};

const char* const targetPairs[][2] = {
    {"hill88/acme.red", "hill88/acidrain.red"},     {"hill88/88test4.red", "hill88/agonykiller.red"},
    {"hill88/alien22.red", "hill88/acme.red"},      {"hill88/bscanlive.red", "hill88/bubbles.red"},
    {"hill88/bridge.red", "hill88/bravo.red"},      {"hill88/breadman.red", "hill88/brazen.red"},
    {"hill88/bombfinder.red", "hill88/boring2.red"}, {"hill88/bpp.red", "hill88/bownarrow.red"},
};

// The pairs above whose warriors both assemble for coreSize (two of them
// assert a core of 8000).
Target pairTarget(int rounds, int32_t coreSize, int32_t maxProcesses) {
  Target t{{}, {}, rounds, coreSize, maxProcesses};
  t.warriors.reserve(2 * std::size(targetPairs));
  for (const auto& pair : targetPairs) {
    std::vector<Fighter> both = realWarriors({pair[0], pair[1]}, false, coreSize);
    if (both.size() == 2) t.warriors.insert(t.warriors.end(), both.begin(), both.end());
  }
  for (size_t i = 0; i + 1 < t.warriors.size(); i += 2) t.battles.push_back({&t.warriors[i], &t.warriors[i + 1]});
  return t;
}

Target meleeTarget() {
  static const char* const names[] = {
      "hill88/88test4.red", "hill88/acidrain.red", "hill88/acme.red", "hill88/agonykiller.red",
      "hill88/alien22.red", "hill88/alpha.red", "hill88/amoeba.red", "hill88/annoying.red",
      "hill88/antigate.red", "hill88/antivamp.red", "hill88/appleseed.red", "hill88/artagel.red",
      "hill88/asianflu.red", "hill88/asir.red", "hill88/auto.red", "hill88/b2.red",
      "hill88/backfire.red", "hill88/backimp.red", "hill88/bacteria.red", "hill88/bananasplit.red",
      "hill88/banzai2.red", "hill88/bibombs.red", "hill88/bigraidar.red", "hill88/binarybomb.red",
      "hill88/blanket.red", "hill88/blur88.red", "hill88/bodysnatch.red", "hill88/bomber.red",
      "hill88/bombfinder.red", "hill88/boring2.red", "hill88/bownarrow.red", "hill88/bpp.red",
      "hill88/bravo.red", "hill88/brazen.red", "hill88/breadman.red", "hill88/bridge.red"};
  Target t{realWarriors({std::begin(names), std::end(names)}, false), {}, 10, 8000, 8000};
  if (t.warriors.size() != std::size(names)) return {};
  std::vector<const Fighter*> all;
  for (const Fighter& f : t.warriors) all.push_back(&f);
  t.battles.push_back(all);
  return t;
}

Target shortRoundsTarget() {
  Target t{realWarriors({"hill88/bridge.red", "hill88/bravo.red"}, false), {}, 400, 8000, 8000};
  if (t.warriors.size() != 2) return {};
  t.battles.push_back({&t.warriors[0], &t.warriors[1]});
  return t;
}

void target(benchmark::State& state, const Target* t) {
  int64_t executed = 0;
  double seconds = 0;
  for (auto _ : state) {
    double elapsed = 0;
    for (const auto& battle : t->battles) {
      const std::unique_ptr<Game> game = setUp(battle, t->rounds, false);
      game->options.CORESIZE = t->coreSize;
      game->options.MAXPROCESSES = t->maxProcesses;
      // The standard distance, which 36 warriors of up to 100 cells leave room for.
      game->options.MINDISTANCE = game->options.MAXLENGTH;
      game->simState.duelLoop = t->duelLoop;
      const auto start = std::chrono::steady_clock::now();
      sim::simulate(game->simState, game->options);
      elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      executed += game->simState.instructionsExecuted;
    }
    state.SetIterationTime(elapsed);
    seconds += elapsed;
  }
  state.counters["Minstr/s"] = double(executed) / seconds / 1e6;
  state.counters["ns/instr"] = seconds * 1e9 / double(executed);
  state.counters["instr"] = double(executed) / double(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  add("imp", mirror, 0);
  add("imp vs floor", impFloor);
  add("bomber", mirror, 1);
  add("replicator", mirror, 2);
  add("scanner", mirror, 3);
  add("mix", mix);
  add("round robin", pairs, &builtIn(), 4);
  add("p-space", pspaceBattle);
  add("a-field modes", aFieldModes);
  // Players' warriors, every pair of them, when the shared folder is there.
  static const std::vector<Fighter> real = realWarriors(
      {"hill88/imp.red", "hill88/dwarf.red", "hill88/mice.red", "hill88/impring.red",
       "hill88/flashpaper.red", "hill88/stone88.red", "hill88/blur88.red", "hill88/vampire.red",
       "hill88/quickfreeze.red", "hill88/emerald.red"},
      false);
  static const std::string hillName = "real warriors x" + std::to_string(real.size());
  if (!real.empty()) add(hillName.c_str(), pairs, &real, 2);
  // The extended dialect's players: P-space strategies and the A-field modes.
  static const std::vector<Fighter> modern = realWarriors(
      {"outside-dialect/sunset.red", "outside-dialect/pattelsvirus.red", "outside-dialect/yggdrasil.red",
       "outside-dialect/recycledbits.red", "outside-dialect/firestorm.red", "outside-dialect/toxic.red",
       "outside-dialect/nanobroda.red", "outside-dialect/blacken.red"},
      true);
  static const std::string modernName = "extended warriors x" + std::to_string(modern.size());
  if (!modern.empty()) add(modernName.c_str(), extendedPairs, &modern, 4);
  static const char* const threadNames[] = {"rounds -j 1", "rounds -j 2", "rounds -j 4", "rounds -j 8"};
  if (real.size() >= 8)
    for (int k = 0; k < 4; ++k) add(threadNames[k], rounds, &real, 1 << k);
  static const Target eightPairs = pairTarget(20, 8000, 8000);
  static const Target melee = meleeTarget();
  static const Target largeCore = pairTarget(2, 800000, 8000);
  static const Target fewProcesses = pairTarget(20, 8000, 64);
  static const Target shortRounds = shortRoundsTarget();
  const std::pair<const char*, const Target*> targets[] = {
      {"target: eight pairs", &eightPairs}, {"target: melee x36", &melee},
      {"target: core 800000 (6 pairs)", &largeCore}, {"target: -p 64", &fewProcesses},
      {"target: short rounds", &shortRounds}};
  for (const auto& [name, t] : targets)
    if (!t->battles.empty()) add(name, target, t);
  // The eight pairs one by one, with 8000 and with 64 processes, through the
  // duel loop and through the handler tables: where a change of the loop
  // gains or loses, pair by pair.
  const auto shortName = [](std::string name) {
    name.erase(0, name.rfind('/') + 1);
    return name.substr(0, name.rfind('.'));
  };
  static std::vector<Target> singlePairs;
  static std::vector<std::string> singleNames;
  for (const Target* whole : {&eightPairs, &fewProcesses})
    for (const bool duel : {true, false})
      for (const auto& battle : whole->battles) {
        Target one{{}, {battle}, whole->rounds, whole->coreSize, whole->maxProcesses, duel};
        singlePairs.push_back(std::move(one));
        singleNames.push_back(std::string("pair -p ") + std::to_string(whole->maxProcesses) +
                              (duel ? " duel: " : " tables: ") + shortName(battle[0]->name) + " vs " +
                              shortName(battle[1]->name));
      }
  for (size_t i = 0; i < singlePairs.size(); ++i)
    add(singleNames[i].c_str(), target, static_cast<const Target*>(&singlePairs[i]));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
