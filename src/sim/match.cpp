// sim/match.cpp - the round runner: the rounds of a run on several battles at
// once, drawn and added up in round order so that every output is the one the
// one-thread run gives.
#include "sim/match.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <barrier>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "base/status.h"

namespace korvo::sim {

namespace {

// The first number of a control group's file; false when it is absent or
// says "max" (no limit).
bool readCount(const std::string& path, int64_t& value) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return false;
  long long n = 0;
  const bool found = std::fscanf(f, "%lld", &n) == 1;
  std::fclose(f);
  if (found) value = n;
  return found;
}

int64_t statEntry(const std::string& path, const char* key) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return 0;
  char name[64];
  long long n = 0;
  int64_t value = 0;
  while (std::fscanf(f, "%63s %lld", name, &n) == 2)
    if (std::strcmp(name, key) == 0) {
      value = n;
      break;
    }
  std::fclose(f);
  return value;
}

struct GroupFiles {
  const char* mount;  // under root
  const char* limit;
  const char* usage;
  const char* inactive;  // page cache the group gives back first, in memory.stat
};

constexpr GroupFiles V2 = {"/sys/fs/cgroup", "memory.max", "memory.current", "inactive_file"};
constexpr GroupFiles V1 = {"/sys/fs/cgroup/memory", "memory.limit_in_bytes", "memory.usage_in_bytes",
                           "total_inactive_file"};

// The room under the limits of a group and each group above it; a container
// sees its own group as the mount's top, whatever path the line names.
void groupRoom(const std::string& root, const GroupFiles& files, std::string path, int64_t& room) {
  for (;;) {
    const std::string folder = root + files.mount + (path == "/" ? "" : path) + "/";
    int64_t limit = 0;
    if (readCount(folder + files.limit, limit)) {
      int64_t usage = 0;
      readCount(folder + files.usage, usage);
      const int64_t used = std::max<int64_t>(0, usage - statEntry(folder + "memory.stat", files.inactive));
      const int64_t left = std::max<int64_t>(0, limit - used);
      room = room < 0 ? left : std::min(room, left);
    }
    if (path == "/" || path.empty()) return;
    const std::size_t slash = path.rfind('/');
    path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
  }
}

// -1 when no group limits this process.
int64_t controlGroupRoom(const std::string& root) {
  std::FILE* groups = std::fopen((root + "/proc/self/cgroup").c_str(), "r");
  if (groups == nullptr) return -1;
  int64_t room = -1;
  char line[4096];
  while (std::fgets(line, sizeof line, groups) != nullptr) {
    // "id:controllers:path": v2's single line is "0::path".
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const std::size_t first = text.find(':'), second = first == std::string::npos ? first : text.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = text.substr(first + 1, second - first - 1);
    const std::string path = text.substr(second + 1);
    if (path.empty() || path[0] != '/') continue;
    if (text.compare(0, first, "0") == 0 && controllers.empty()) {
      groupRoom(root, V2, path, room);
      continue;
    }
    for (std::size_t at = 0; at <= controllers.size();) {
      std::size_t end = controllers.find(',', at);
      if (end == std::string::npos) end = controllers.size();
      if (controllers.compare(at, end - at, "memory") == 0) groupRoom(root, V1, path, room);
      at = end + 1;
    }
  }
  std::fclose(groups);
  return room;
}

}  // namespace

int64_t memoryAvailableUnder(const std::string& root) {
  // MemAvailable counts what can be had without swapping, page cache included;
  // the free pages alone leave the cache out and so say too little.
  int64_t available = -1;
  if (std::FILE* info = std::fopen((root + "/proc/meminfo").c_str(), "r")) {
    char line[256];
    long long kib = -1;
    while (std::fgets(line, sizeof line, info) != nullptr)
      if (std::sscanf(line, "MemAvailable: %lld kB", &kib) == 1) break;
    std::fclose(info);
    if (kib >= 0) available = int64_t(kib) * 1024;
  }
  if (available < 0 && root.empty()) {
    const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    if (pages > 0 && size > 0) available = int64_t(pages) * size;
  }
  // In a container the machine's memory is not ours: the group's limit ends
  // the process long before the machine runs short.
  const int64_t room = controlGroupRoom(root);
  if (room >= 0 && (available < 0 || room < available)) available = room;
  return available;
}

int64_t systemMemoryAvailable() { return memoryAvailableUnder(""); }

namespace {

int64_t bufferBytes(const Settings& options) {
  return int64_t(options.CORESIZE) * int64_t(sizeof(Instruction)) + queueSlots(options) * int64_t(sizeof(int32_t));
}

bool holdsBuffersFor(const SimState& battle, const Settings& options) {
  return battle.buffersAllocated && battle.core.size() == size_t(options.CORESIZE) &&
         battle.queueSize == queueSlots(options);
}

// A helper plays first's warriors from the same start: code, offsets, fill.
void copyBattle(SimState& helper, const SimState& first, const Settings& options) {
  for (int i = 0; i < options.WARRIORS; ++i) helper.warriors[i] = first.warriors[i];
  helper.fillInstruction = first.fillInstruction;
  helper.debugMode = 0;
  helper.moveable = first.moveable;
  helper.instructionsExecuted = 0;
  helper.debugger = nullptr;
  helper.stop = nullptr;
  helper.roundsDone = nullptr;
  helper.interrupt = nullptr;
  helper.recording = Recording{};
}

// One batch of rounds: their positions, drawn before any is played, and each
// round's outcome once it is played. Rounds are claimed in order, and a
// claimed round is always played to its end.
struct Batch {
  int64_t firstRound = 1;  // the run's number of entry 0
  int32_t size = 0;
  int count = 0;  // warriors
  std::vector<int32_t> positions;  // size * count
  std::vector<int8_t> outcomes;    // size * count: each round's roundCounter
  std::vector<uint8_t> played;     // size
  std::atomic<int32_t> next{0};
  // What the threads share beyond the batch: the run's stop and count of
  // rounds done (either may be null), and the first failure.
  const std::atomic<bool>* stop = nullptr;
  std::atomic<int64_t>* roundsDone = nullptr;
  std::atomic<int> failure{base::STATUS_OK};
};

using Totals = std::array<std::array<uint32_t, SCORE_COUNTERS>, WARRIOR_LIMIT>;

// The next size rounds from round on: their positions, drawn on first in
// round order as the one-thread run draws them.
void drawBatch(SimState& first, const Settings& options, Batch& batch, int64_t round, int32_t size) {
  const int count = batch.count;
  batch.firstRound = round;
  batch.size = size;
  batch.next.store(0, std::memory_order_relaxed);
  for (int32_t i = 0; i < size; ++i) {
    placeWarriors(first, options);
    for (int w = 0; w < count; ++w) batch.positions[size_t(i) * count + w] = first.warriors[w].position;
    batch.played[size_t(i)] = 0;
  }
}

// Plays rounds of the batch on battle, as long as there are unclaimed ones
// and no stop; a fatal error stops every thread's claiming.
void playClaimed(SimState& battle, const Settings& options, Batch& batch, int64_t budget) {
  const int count = batch.count;
  try {
    while (batch.stop == nullptr || !batch.stop->load(std::memory_order_relaxed)) {
      const int32_t i = batch.next.fetch_add(1, std::memory_order_relaxed);
      if (i >= batch.size) return;
      const int64_t round = batch.firstRound + i;
      battle.currentRound = int32_t(round);
      for (int w = 0; w < count; ++w) battle.warriors[w].position = batch.positions[size_t(i) * count + w];
      playRound(battle, options, int((round - 1) % count), budget, true, false);
      std::memcpy(&batch.outcomes[size_t(i) * count], battle.roundCounter, size_t(count));
      batch.played[size_t(i)] = 1;
      if (batch.roundsDone != nullptr) batch.roundsDone->fetch_add(1, std::memory_order_relaxed);
    }
  } catch (const base::Abort& end) {
    batch.failure.store(end.status);
    batch.next.store(batch.size);
  }
}

// Adds the outcomes of the batch's rounds to totals in round order, up to the
// first round not played; returns how many were.
int32_t addOutcomes(const Batch& batch, Totals& totals) {
  const int count = batch.count;
  int32_t i = 0;
  for (; i < batch.size && batch.played[size_t(i)] != 0; ++i) {
    for (int w = 0; w < count; ++w) {
      const int8_t counter = batch.outcomes[size_t(i) * count + w];
      if (counter != NO_COUNTER) ++totals[w][size_t(counter)];
    }
  }
  return i;
}

}  // namespace

int Match::play(SimState& first, const Settings& options) {
  threadsUsed_ = 1;
  const int count = options.WARRIORS;
  if (count < 1) return base::STATUS_OK;
  int64_t wanted = options.roundThreads != 0 ? options.roundThreads : int64_t(std::thread::hardware_concurrency());
  wanted = std::min<int64_t>(std::max<int64_t>(wanted, 1), options.ROUNDS);
  if (wanted <= 1 || options.enterDebugger != 0 || first.recording.observer != nullptr || first.counting != nullptr ||
      roundsShareState(first, options))
    return simulate(first, options);
  bool codeValid = false;
  const int status = prepareRounds(first, options, codeValid);
  if (status != base::STATUS_OK) return status;
  // Only valid code can never reach the fatal error, whose place among the
  // rounds (and the counters at that moment) the one-thread run decides.
  if (!codeValid) return simulate(first, options);

  // first's buffers are taken now; each further battle only while it fits.
  int threads = 1;
  const int64_t need = bufferBytes(options);
  try {
    while (threads < wanted) {
      if (size_t(threads - 1) == helpers_.size()) helpers_.push_back(std::make_unique<SimState>());
      SimState& helper = *helpers_[size_t(threads - 1)];
      if (!holdsBuffersFor(helper, options)) {
        releaseBuffers(helper);
        const int64_t available = memoryAvailable();
        if (available >= 0 && need > available / 2) break;
        if (!takeBuffers(helper, options)) break;
      }
      ++threads;
    }
  } catch (const std::bad_alloc&) {
    // A battle state that cannot be had: the ones there are play.
  }
  for (size_t k = size_t(threads - 1); k < helpers_.size(); ++k) releaseBuffers(*helpers_[k]);
  return playRounds(first, options, threads);
}

int Match::playRounds(SimState& first, const Settings& options, int threads) {
  const int count = options.WARRIORS;
  const int64_t budget = int64_t(count) * options.MAXCYCLES;
  std::vector<SimState*> battles = {&first};
  for (int k = 1; k < threads; ++k) {
    SimState& helper = *helpers_[size_t(k - 1)];
    copyBattle(helper, first, options);
    bindEngine(helper, options);
    battles.push_back(&helper);
  }
  // The counters as they stood, with each round's outcome added in round order.
  Totals totals{};
  for (int i = 0; i < count; ++i)
    for (int k = 0; k < SCORE_COUNTERS; ++k) totals[i][k] = uint32_t(first.warriors[i].score[k]);

  Batch batch;
  batch.count = count;
  batch.positions.resize(size_t(MATCH_BATCH) * count);
  batch.outcomes.resize(size_t(MATCH_BATCH) * count);
  batch.played.resize(MATCH_BATCH);
  batch.stop = first.stop;
  batch.roundsDone = first.roundsDone;

  // Every thread meets the others before and after each batch; the first
  // thread draws the batch before and adds up its outcomes after.
  std::barrier sync(threads);
  bool finished = false;
  std::vector<std::thread> workers;
  for (int k = 1; k < threads; ++k) {
    try {
      workers.emplace_back([&, k] {
        for (;;) {
          sync.arrive_and_wait();
          if (finished) return;
          playClaimed(*battles[size_t(k)], options, batch, budget);
          sync.arrive_and_wait();
        }
      });
    } catch (const std::system_error&) {
      sync.arrive_and_drop();  // one thread fewer plays
    }
  }
  threadsUsed_ = 1 + int(workers.size());

  seedPositions(first, options);
  first.roundsPlayed = 0;
  for (int64_t round = 1; round <= options.ROUNDS;) {
    const int32_t size = int32_t(std::min<int64_t>(MATCH_BATCH, options.ROUNDS - round + 1));
    drawBatch(first, options, batch, round, size);
    sync.arrive_and_wait();
    playClaimed(first, options, batch, budget);
    sync.arrive_and_wait();
    const int32_t i = addOutcomes(batch, totals);
    first.roundsPlayed = int32_t(round - 1 + i);
    if (i < size) break;
    round += size;
  }
  finished = true;
  sync.arrive_and_wait();
  for (std::thread& t : workers) t.join();

  for (int i = 0; i < count; ++i)
    for (int k = 0; k < SCORE_COUNTERS; ++k) first.warriors[i].score[k] = int32_t(totals[i][k]);
  for (int k = 1; k < threads; ++k) first.instructionsExecuted += battles[size_t(k)]->instructionsExecuted;
  if (!first.keepBuffers) releaseBuffers(first);
  return batch.failure.load();
}

}  // namespace korvo::sim
