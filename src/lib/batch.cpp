// lib/batch.cpp - many battles in one call, shared out over a pool of threads.
//
// The settings and every warrior are checked once; then each thread takes the
// next battle from a shared counter and plays it on a Match of its own, kept
// from one battle to the next, so the pool allocates nothing after each
// thread's first battle. Every battle's seed follows from the batch seed and
// the battle's index alone, and every result goes to the battle's own entry,
// so the arrays are the same whatever the number of threads.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "asm/evaluate.h"
#include "korvo/korvo.h"
#include "lib/play.h"
#include "messages/messages.h"
#include "messages/output.h"
#include "report/results.h"
#include "sim/count.h"
#include "sim/match.h"

namespace korvo {

namespace {

// What the simulator prints on a worker thread goes here, read at a failure.
class ErrorCapture {
 public:
  ErrorCapture() : saved_(io::streams.err) {
    stream_ = open_memstream(&buffer_, &size_);
    if (stream_ == nullptr) throw std::bad_alloc();
    io::streams.err = stream_;
  }
  ~ErrorCapture() {
    io::streams.err = saved_;
    std::fclose(stream_);
    std::free(buffer_);
  }
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;
  std::string text() {
    std::fflush(stream_);
    return std::string(buffer_ != nullptr ? buffer_ : "", size_);
  }

 private:
  std::FILE* saved_;
  std::FILE* stream_ = nullptr;
  char* buffer_ = nullptr;
  size_t size_ = 0;
};

// The formula's value for every number of survivors, computed once: a score
// is then the counters weighted by them, as the report computes it.
struct Weights {
  int32_t value[WARRIOR_LIMIT + 1] = {};
  bool failed = false;  // some S fails: every score is the report's failed score

  Weights(const Settings& settled) {
    assembler::Registers registers;
    registers.setRegister('W', settled.WARRIORS);
    for (int32_t s = 1; s <= settled.WARRIORS; ++s) {
      registers.setRegister('S', s);
      if (registers.evaluate(settled.scoreFormula.c_str(), value[s]) != 0) {
        failed = true;
        return;
      }
    }
  }
  int32_t score(const int32_t* counters, int32_t warriors) const {
    if (failed) return INT32_MIN;
    uint32_t sum = 0;  // wraps at 32 bits as the report's does
    for (int32_t s = 1; s <= warriors; ++s) sum += uint32_t(counters[s - 1]) * uint32_t(value[s]);
    return int32_t(sum);
  }
};

// One battle of the batch: its warriors, and where each one's outcome goes
// (an entry of the arrays, or -1 where nobody reads it).
struct Plan {
  int32_t warriors = 0;
  int64_t battles = 0;
  // Fills players and places for battle `index`.
  virtual void battle(int64_t index, const Warrior** players, int64_t* places) const = 0;
  // The index its seed is derived from.
  virtual int64_t seedIndex(int64_t index) const { return index; }
  virtual ~Plan() = default;
};

struct PairsPlan : Plan {
  const std::vector<Warrior>& candidates;
  const std::vector<Warrior>& opponents;
  PairsPlan(const std::vector<Warrior>& c, const std::vector<Warrior>& o) : candidates(c), opponents(o) {
    warriors = 2;
    battles = int64_t(c.size()) * int64_t(o.size());
  }
  void battle(int64_t index, const Warrior** players, int64_t* places) const override {
    players[0] = &candidates[size_t(index / int64_t(opponents.size()))];
    players[1] = &opponents[size_t(index % int64_t(opponents.size()))];
    places[0] = index;
    places[1] = -1;
  }
};

// Battle k is the k-th pair i < j in row order; its index is i * n + j.
struct RoundRobinPlan : Plan {
  const std::vector<Warrior>& list;
  std::vector<int64_t> pairs;  // i * n + j of every battle
  explicit RoundRobinPlan(const std::vector<Warrior>& l) : list(l) {
    warriors = 2;
    const int64_t n = int64_t(l.size());
    for (int64_t i = 0; i < n; ++i)
      for (int64_t j = i + 1; j < n; ++j) pairs.push_back(i * n + j);
    battles = int64_t(pairs.size());
  }
  void battle(int64_t k, const Warrior** players, int64_t* places) const override {
    const int64_t n = int64_t(list.size());
    const int64_t i = pairs[size_t(k)] / n, j = pairs[size_t(k)] % n;
    players[0] = &list[size_t(i)];
    players[1] = &list[size_t(j)];
    places[0] = i * n + j;
    places[1] = j * n + i;
  }
  int64_t seedIndex(int64_t k) const override { return pairs[size_t(k)]; }
};

struct BattlesPlan : Plan {
  const std::vector<std::vector<Warrior>>& list;
  BattlesPlan(const std::vector<std::vector<Warrior>>& l, int32_t count) : list(l) {
    warriors = count;
    battles = int64_t(l.size());
  }
  void battle(int64_t index, const Warrior** players, int64_t* places) const override {
    for (int32_t w = 0; w < warriors; ++w) {
      players[w] = &list[size_t(index)][size_t(w)];
      places[w] = index * warriors + w;
    }
  }
};

BatchResult refused(BatchResult& r, int status, std::string text) {
  r.status = status;
  r.error = std::move(text);
  r.wins.clear();
  r.losses.clear();
  r.ties.clear();
  r.scores.clear();
  r.rounds.clear();
  r.perRound = RoundCounts{};
  r.survivalShare.clear();
  return r;
}

// A counted battle's rounds into the arrays, and its entries' survival shares.
void keepCounts(const sim::Counting& counting, int64_t battle, int32_t played, const int64_t* places,
                BatchResult& r) {
  RoundCounts& counts = r.perRound;
  const int32_t count = counts.warriors;
  const size_t first = size_t(battle) * size_t(counts.rounds) * size_t(count);
  double share[WARRIOR_LIMIT] = {};
  for (int32_t round = 0; round < played; ++round) {
    const sim::RoundCount* c = &counting.rounds[size_t(round) * size_t(count)];
    int64_t lived = 0;
    for (int32_t w = 0; w < count; ++w) lived += c[w].cycles;
    for (int32_t w = 0; w < count; ++w) {
      const size_t at = first + size_t(round) * size_t(count) + size_t(w);
      counts.survived[at] = c[w].survived;
      counts.cycles[at] = c[w].cycles;
      counts.processes[at] = c[w].processes;
      counts.written[at] = c[w].written;
      counts.executed[at] = c[w].executed;
      // Every warrior lives at least the first cycle, so lived is never 0.
      share[w] += double(c[w].cycles) / double(lived);
    }
  }
  for (int32_t w = 0; w < count; ++w)
    if (places[w] >= 0) r.survivalShare[size_t(places[w])] = played > 0 ? share[w] / played : 0.0;
}

BatchResult run(const Plan& plan, const std::vector<const Warrior*>& everyone, int32_t rows, int32_t columns,
                const Settings& given, const BatchOptions& how) {
  BatchResult r;
  r.rows = rows;
  r.columns = columns;
  r.battles = plan.battles;
  Settings settings = given;
  try {
    // Checked as Match::play checks, once for all: a refused setting or a
    // warrior assembled for others fails the batch before any battle.
    // Warriors are named by their place in the batch's list.
    if (everyone.empty()) {
      if (Error e = checkSettings(settings)) return refused(r, e.status, e.text);
    } else {
      if (plan.warriors == 0) return refused(r, STATUS_SETTINGS, msg::driver::noWarriorFile);
      const std::vector<const Warrior*> probe(size_t(plan.warriors), everyone[0]);
      if (Error e = MatchAccess::check(probe.data(), probe.size(), settings)) return refused(r, e.status, e.text);
      for (size_t i = 0; i < everyone.size(); ++i) {
        if (!MatchAccess::assembledFor(*everyone[i], settings)) {
          char line[400];
          std::snprintf(line, sizeof line, msg::library::otherSettings, int(i + 1),
                        everyone[i]->name().c_str());
          return refused(r, STATUS_SETTINGS, line);
        }
        if (plan.warriors == 1 && everyone[i]->length() > settings.CORESIZE)
          return refused(r, STATUS_SETTINGS, msg::driver::coreTooSmall);
      }
    }
    const int32_t count = plan.warriors;
    if (how.countRounds) {
      // Counted numbers are kept for every round of every battle (and each
      // thread holds a battle's): more than the memory there is is refused at
      // once, where zero-filling it would commit page after page until the
      // system ended the process.
      const int64_t most = how.threads > 0 ? how.threads : int64_t(std::thread::hardware_concurrency());
      const double wanted = (double(plan.battles) + double(std::max<int64_t>(1, most))) *
                            double(settings.ROUNDS) * double(count) * double(sizeof(sim::RoundCount));
      const int64_t available = sim::systemMemoryAvailable();
      if (available >= 0 && wanted > double(available))
        return refused(r, STATUS_NO_MEMORY, msg::driver::outOfMemory);
    }
    const size_t entries = size_t(rows) * size_t(columns);
    r.wins.assign(entries, 0);
    r.losses.assign(entries, 0);
    r.ties.assign(entries, 0);
    r.scores.assign(entries, 0);
    r.rounds.assign(entries, 0);
    RoundCounts& counts = r.perRound;
    if (how.countRounds) {
      const size_t numbers = size_t(plan.battles) * size_t(settings.ROUNDS) * size_t(count);
      counts.battles = plan.battles;
      counts.rounds = settings.ROUNDS;
      counts.warriors = count;
      for (std::vector<int32_t>* a : {&counts.survived, &counts.cycles, &counts.processes, &counts.written,
                                      &counts.executed})
        a->assign(numbers, 0);
      r.survivalShare.assign(entries, 0.0);
    }
    if (plan.battles == 0) return r;

    base::Settings options = MatchAccess::options(settings);
    options.roundThreads = 1;  // battles share out the threads
    const Weights weights(settings);

    std::atomic<int64_t> next{0};
    std::atomic<int64_t> played{0};
    std::atomic<bool> failed{false};
    std::mutex failure;
    int firstStatus = STATUS_OK;
    int64_t firstIndex = -1;
    std::string firstText;

    auto stopping = [&] {
      return failed.load(std::memory_order_relaxed) ||
             (how.stop != nullptr && how.stop->load(std::memory_order_relaxed));
    };
    auto fail = [&](int64_t index, int status, std::string text) {
      std::lock_guard<std::mutex> hold(failure);
      // The lowest index wins, so the text does not depend on the threads.
      if (firstIndex < 0 || index < firstIndex) {
        firstIndex = index;
        firstStatus = status;
        firstText = std::move(text);
      }
      failed.store(true, std::memory_order_relaxed);
    };
    auto work = [&] {
      try {
        Match match;
        ErrorCapture errors;
        const Warrior* players[WARRIOR_LIMIT];
        int64_t places[WARRIOR_LIMIT];
        PlayOptions play;
        play.stop = how.stop;
        sim::Counting counting;
        sim::Counting* counted = how.countRounds ? &counting : nullptr;
        while (!stopping()) {
          const int64_t k = next.fetch_add(1, std::memory_order_relaxed);
          if (k >= plan.battles) break;
          plan.battle(k, players, places);
          play.seed = pairSeed(how.seed, how.firstIndex + plan.seedIndex(k));
          if (counted != nullptr) counting.rounds.assign(size_t(settings.ROUNDS) * size_t(count), {});
          const int status = MatchAccess::play(match, players, size_t(count), options, play, counted);
          if (status != STATUS_OK) {
            std::string text = errors.text();
            if (text.empty() && status == STATUS_NO_MEMORY) text = msg::driver::outOfMemory;
            fail(k, status, std::move(text));
            break;
          }
          const sim::SimState& battle = MatchAccess::battle(match);
          for (int32_t w = 0; w < count; ++w) {
            if (places[w] < 0) continue;
            const int32_t* c = battle.warriors[size_t(w)].score;
            int32_t ties = 0, losses = 0;
            for (int32_t s = 1; s < count; ++s) ties += c[s];
            for (int32_t s = count; s <= 2 * count - 2; ++s) losses += c[s];
            const size_t e = size_t(places[w]);
            r.wins[e] = c[0];
            r.ties[e] = ties;
            r.losses[e] = losses;
            r.scores[e] = weights.score(c, count);
            r.rounds[e] = battle.roundsPlayed;
          }
          if (counted != nullptr) keepCounts(counting, k, battle.roundsPlayed, places, r);
          if (battle.roundsPlayed == settings.ROUNDS) {
            played.fetch_add(1, std::memory_order_relaxed);
            if (how.battlesDone != nullptr) how.battlesDone->fetch_add(1, std::memory_order_relaxed);
          }
        }
      } catch (const std::bad_alloc&) {
        fail(plan.battles, STATUS_NO_MEMORY, msg::driver::outOfMemory);
      }
    };

    int threads = how.threads > 0 ? how.threads : int(std::thread::hardware_concurrency());
    threads = int(std::max<int64_t>(1, std::min<int64_t>(threads, plan.battles)));
    std::vector<std::thread> pool;
    pool.reserve(size_t(threads - 1));
    for (int t = 1; t < threads; ++t) {
      try {
        pool.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // fewer threads play: the result is the same
      }
    }
    r.threadsUsed = int32_t(pool.size() + 1);
    work();
    for (std::thread& t : pool) t.join();

    if (firstIndex >= 0) return refused(r, firstStatus, firstText);
    r.battlesPlayed = played.load();
    r.interrupted = r.battlesPlayed < r.battles;
  } catch (const std::bad_alloc&) {
    return refused(r, STATUS_NO_MEMORY, msg::driver::outOfMemory);
  }
  return r;
}

std::vector<const Warrior*> pointers(const std::vector<Warrior>& a, const std::vector<Warrior>* b = nullptr) {
  std::vector<const Warrior*> all;
  for (const Warrior& w : a) all.push_back(&w);
  if (b != nullptr)
    for (const Warrior& w : *b) all.push_back(&w);
  return all;
}

int32_t clampedSize(size_t n) { return int32_t(std::min<size_t>(n, size_t(INT32_MAX))); }

}  // namespace

int32_t pairSeed(int32_t batchSeed, int64_t index) {
  uint64_t z = (uint64_t(uint32_t(batchSeed)) << 32) + uint64_t(index);
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return int32_t(1 + z % 2147483646ull);
}

BatchResult evaluatePairs(const std::vector<Warrior>& candidates, const std::vector<Warrior>& opponents,
                          const Settings& settings, const BatchOptions& how) {
  try {
    const PairsPlan plan(candidates, opponents);
    return run(plan, pointers(candidates, &opponents), clampedSize(candidates.size()),
               clampedSize(opponents.size()), settings, how);
  } catch (const std::bad_alloc&) {
    BatchResult r;
    return refused(r, STATUS_NO_MEMORY, msg::driver::outOfMemory);
  }
}

BatchResult roundRobin(const std::vector<Warrior>& warriors, const Settings& settings, const BatchOptions& how) {
  try {
    const RoundRobinPlan plan(warriors);
    const int32_t n = clampedSize(warriors.size());
    return run(plan, pointers(warriors), n, n, settings, how);
  } catch (const std::bad_alloc&) {
    BatchResult r;
    return refused(r, STATUS_NO_MEMORY, msg::driver::outOfMemory);
  }
}

BatchResult evaluateBattles(const std::vector<std::vector<Warrior>>& battles, const Settings& settings,
                            const BatchOptions& how) {
  BatchResult r;
  try {
    std::vector<const Warrior*> all;
    for (size_t b = 0; b < battles.size(); ++b) {
      if (int64_t(battles[b].size()) != int64_t(settings.WARRIORS)) {
        char line[160];
        std::snprintf(line, sizeof line, msg::library::warriorCount, int(settings.WARRIORS),
                      int(std::min<size_t>(battles[b].size(), size_t(INT32_MAX))));
        return refused(r, STATUS_SETTINGS, line);
      }
      for (const Warrior& w : battles[b]) all.push_back(&w);
    }
    const BattlesPlan plan(battles, settings.WARRIORS);
    return run(plan, all, clampedSize(battles.size()), settings.WARRIORS, settings, how);
  } catch (const std::bad_alloc&) {
    return refused(r, STATUS_NO_MEMORY, msg::driver::outOfMemory);
  }
}

}  // namespace korvo
