// bench/batch_bench.cpp - an evolver's population in one call: evaluatePairs
// of 1 000 candidates against 20 opponents, at 1 round and at 100 rounds,
// on 1, 2, 4, 8 and every hardware thread, in battles per second and as a
// share of N times the one-thread rate; beside it the same battles played
// one after the other by a loop of Match::play, the floor a batch call is
// held against (bench/python_batch.py reads it to price Python's part); and
// what counting every round costs (countRounds), for those pairs and for
// melees of four, as a multiple of the same call not counting ("x plain").
//
//   build/bench/korvo_batch_bench [--candidates=1000] [--runs=3] [--warriors=DIR]
//       [--benchmark_filter=REGEX] [--benchmark_format=json]
//
// Run it from anywhere after the build; pin it with taskset where the
// machine allows (`taskset -c 0-7` for N up to 8). The warriors are those of
// ../shared/warriors/hill88 (the project's examples/ without it, or the
// *.red of the folder --warriors names): the 20
// opponents every 20th of the sorted list, the candidates drawn with a fixed
// seed (python_batch.py draws the same ones). Every figure is the median of
// --runs timings of one whole call.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "korvo/korvo.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Seconds of processor time the whole process has had, every thread's.
double processorSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

int candidateCount = 1000;
std::string warriorFolder;  // --warriors=DIR: the folder the population comes from
int runs = 3;
constexpr int OPPONENTS = 20;
constexpr int32_t BATCH_SEED = 2027;

// The sorted .red files of the folder that assemble under the default
// settings for `rounds` rounds (a warrior's constants may see the rounds).
std::vector<korvo::Warrior> assembleFolder(const std::filesystem::path& folder, int32_t rounds,
                                           std::vector<std::string>& names) {
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".red") paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  korvo::Settings settings;
  settings.ROUNDS = rounds;
  std::vector<korvo::Warrior> warriors;
  names.clear();
  for (const auto& path : paths) {
    korvo::Assembly a = korvo::assembleFile(path.string(), settings);
    if (!a.warrior) continue;
    warriors.push_back(*a.warrior);
    names.push_back(path.filename().string());
  }
  return warriors;
}

// The population: opponents every (n / 20)th warrior, candidates drawn with
// a 64-bit linear congruential series from a fixed seed.
struct Population {
  std::string source;
  std::vector<korvo::Warrior> candidates, opponents;
};

Population population(int32_t rounds) {
  Population p;
  std::filesystem::path folder = std::filesystem::path(KORVO_SHARED_DIR) / "warriors" / "hill88";
  std::error_code error;
  if (!warriorFolder.empty()) {
    folder = warriorFolder;
  } else if (!std::filesystem::is_directory(folder, error)) {
    std::fprintf(stderr, "%s is absent: the project's examples/ play instead\n", folder.string().c_str());
    folder = std::filesystem::path(KORVO_SOURCE_DIR) / "examples";
  }
  p.source = folder.string();
  std::vector<std::string> names;
  const std::vector<korvo::Warrior> all = assembleFolder(folder, rounds, names);
  if (all.empty()) return p;
  const size_t n = all.size();
  for (size_t i = 0; i < OPPONENTS; ++i) p.opponents.push_back(all[i * n / OPPONENTS]);
  uint64_t x = uint64_t(BATCH_SEED);
  for (int k = 0; k < candidateCount; ++k) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    p.candidates.push_back(all[size_t((x >> 33) % n)]);
  }
  return p;
}

const Population& populationFor(int32_t rounds) {
  if (rounds == 1) {
    static const Population one = population(1);
    return one;
  }
  static const Population hundred = population(100);
  return hundred;
}

double oneThreadRate[2] = {0, 0};  // battles per second, [0] 1 round, [1] 100 rounds
double plainSeconds[2][2] = {};     // [pairs 0, melees 1][1 round 0, 100 rounds 1]: the plain one-thread call

int allThreads() { return int(std::max(1u, std::thread::hardware_concurrency())); }

// Counted (countRounds) or not, one thread: the counted call's time as a
// multiple of the plain one's, measured just before it in the same run.
void noteCounting(benchmark::State& state, int kind, int32_t rounds, bool counted, double seconds) {
  double& plain = plainSeconds[kind][rounds == 1 ? 0 : 1];
  if (!counted) {
    plain = seconds;
  } else if (plain > 0) {
    state.counters["x plain"] = seconds / plain;
  }
}

void batch(benchmark::State& state, int32_t rounds, int threads, bool counted) {
  const Population& p = populationFor(rounds);
  if (p.candidates.empty()) {
    state.SkipWithError("no warrior assembles");
    return;
  }
  korvo::Settings settings;
  settings.ROUNDS = rounds;
  std::vector<double> times, busy;
  int64_t scoreSum = 0;
  for (auto _ : state) {
    const double processor = processorSeconds();
    const auto start = Clock::now();
    const korvo::BatchResult r = korvo::evaluatePairs(
        p.candidates, p.opponents, settings, {.seed = BATCH_SEED, .threads = threads, .countRounds = counted});
    times.push_back(since(start));
    // Below the threads asked for when the machine's other work took cores
    // from the pool (or when the pool waits on itself).
    busy.push_back((processorSeconds() - processor) / times.back());
    if (r.status != korvo::STATUS_OK) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    scoreSum = 0;
    for (int32_t s : r.scores) scoreSum += s;
    state.counters["threads used"] = r.threadsUsed;
  }
  const double battles = double(p.candidates.size() * p.opponents.size());
  const double rate = battles / median(times);
  if (threads == 1) noteCounting(state, 0, rounds, counted, median(times));
  state.counters["score sum"] = double(scoreSum);
  if (counted) {
    state.counters["battles/s"] = rate;
    state.counters["us/battle"] = 1e6 / rate;
    return;
  }
  double& one = oneThreadRate[rounds == 1 ? 0 : 1];
  if (threads == 1) one = rate;
  state.counters["battles/s"] = rate;
  state.counters["us/battle"] = 1e6 / rate;
  state.counters["cores busy"] = median(busy);
  if (one > 0) {
    state.counters["ratio to N x 1 thread"] = rate / (double(state.counters["threads used"]) * one);
    // The same, held against the cores the pool had rather than those it
    // asked for: what the batch would give on a machine of its own.
    state.counters["ratio per busy core"] = rate / (median(busy) * one);
  }
}

// Melees, where survival shares count: battle k is candidates k .. k + 3 of
// the population, a battle per candidate, on one thread, counted or not.
void melees(benchmark::State& state, int32_t rounds, bool counted) {
  const Population& p = populationFor(rounds);
  if (p.candidates.size() < 4) {
    state.SkipWithError("fewer than four warriors");
    return;
  }
  constexpr int32_t WARRIORS = 4;
  korvo::Settings settings;
  settings.ROUNDS = rounds;
  settings.WARRIORS = WARRIORS;
  // Assembled for four warriors: a warrior's constants may see how many there are.
  std::vector<std::vector<korvo::Warrior>> battles;
  for (size_t k = 0; k + WARRIORS <= p.candidates.size(); ++k) {
    std::vector<korvo::Warrior> battle;
    for (int32_t w = 0; w < WARRIORS; ++w) {
      korvo::Assembly a = korvo::assembleFile(p.candidates[k + size_t(w)].sourceName(), settings);
      if (!a.warrior) break;
      battle.push_back(*a.warrior);
    }
    if (int32_t(battle.size()) == WARRIORS) battles.push_back(std::move(battle));
  }
  std::vector<double> times;
  double shareSum = 0;
  int64_t scoreSum = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const korvo::BatchResult r =
        korvo::evaluateBattles(battles, settings, {.seed = BATCH_SEED, .threads = 1, .countRounds = counted});
    times.push_back(since(start));
    if (r.status != korvo::STATUS_OK) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    scoreSum = 0;
    for (int32_t s : r.scores) scoreSum += s;
    shareSum = 0;
    for (double s : r.survivalShare) shareSum += s;
  }
  noteCounting(state, 1, rounds, counted, median(times));
  const double rate = double(battles.size()) / median(times);
  state.counters["battles/s"] = rate;
  state.counters["us/battle"] = 1e6 / rate;
  state.counters["score sum"] = double(scoreSum);
  if (counted) state.counters["share sum"] = shareSum;
}

// The same battles with the same seeds, one Match::play after another: what
// the battles cost without a batch around them.
void loop(benchmark::State& state, int32_t rounds) {
  const Population& p = populationFor(rounds);
  if (p.candidates.empty()) {
    state.SkipWithError("no warrior assembles");
    return;
  }
  korvo::Settings settings;
  settings.ROUNDS = rounds;
  korvo::Match match;
  std::vector<korvo::Warrior> pair = {p.candidates[0], p.opponents[0]};
  std::vector<double> times;
  int64_t scoreSum = 0;
  for (auto _ : state) {
    scoreSum = 0;
    const auto start = Clock::now();
    int64_t index = 0;
    for (const korvo::Warrior& c : p.candidates) {
      for (const korvo::Warrior& o : p.opponents) {
        pair[0] = c;
        pair[1] = o;
        const korvo::MatchResult r = match.play(pair, settings, {.seed = korvo::pairSeed(BATCH_SEED, index++)});
        if (r.status != korvo::STATUS_OK) {
          state.SkipWithError(r.error.c_str());
          return;
        }
        scoreSum += 3 * r.wins(0) + r.ties(0);
      }
    }
    times.push_back(since(start));
  }
  const double battles = double(p.candidates.size() * p.opponents.size());
  state.counters["battles/s"] = battles / median(times);
  state.counters["us/battle"] = 1e6 * median(times) / battles;
  state.counters["score sum"] = double(scoreSum);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--candidates=", 13) == 0) {
      candidateCount = std::max(1, std::atoi(argv[i] + 13));
    } else if (std::strncmp(argv[i], "--warriors=", 11) == 0) {
      warriorFolder = argv[i] + 11;
    } else if (std::strncmp(argv[i], "--runs=", 7) == 0) {
      runs = std::max(1, std::atoi(argv[i] + 7));
    } else {
      std::fprintf(stderr, "unknown option %s (--candidates=N, --runs=N, --warriors=DIR and the benchmark's own)\n", argv[i]);
      return 2;
    }
  }
  const int all = allThreads();
  std::vector<int> counts = {1, 2, 4, 8};
  if (std::find(counts.begin(), counts.end(), all) == counts.end()) counts.push_back(all);
  char title[120];
  for (int32_t rounds : {1, 100}) {
    std::snprintf(title, sizeof title, "loop of Match::play: %d x %d, %d round%s", candidateCount, OPPONENTS,
                  int(rounds), rounds == 1 ? "" : "s");
    benchmark::RegisterBenchmark(title, loop, rounds)->Iterations(runs)->Unit(benchmark::kMillisecond);
    for (int threads : counts) {
      std::snprintf(title, sizeof title, "evaluatePairs: %d x %d, %d round%s, threads %d%s", candidateCount,
                    OPPONENTS, int(rounds), rounds == 1 ? "" : "s", threads, threads == all ? " (all)" : "");
      benchmark::RegisterBenchmark(title, batch, rounds, threads, false)
          ->Iterations(runs)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
    // Counting, held against the plain one-thread call just before it.
    std::snprintf(title, sizeof title, "evaluatePairs counted: %d x %d, %d round%s, threads 1", candidateCount,
                  OPPONENTS, int(rounds), rounds == 1 ? "" : "s");
    benchmark::RegisterBenchmark(title, batch, rounds, 1, true)
        ->Iterations(runs)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (bool counted : {false, true}) {
      std::snprintf(title, sizeof title, "evaluateBattles%s: melees of 4, %d round%s, threads 1",
                    counted ? " counted" : "", int(rounds), rounds == 1 ? "" : "s");
      benchmark::RegisterBenchmark(title, melees, rounds, counted)
          ->Iterations(runs)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
