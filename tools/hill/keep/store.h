// hill/keep/store.h - kept hills in one SQLite file: the hills, every warrior
// ever submitted, every pair's counters and seed, the queue of challenges and
// the history. Every change is one short transaction; battles are played
// between transactions, so a writer never waits behind one and a kill at any
// moment leaves the store as before a challenge or after it.
#pragma once
#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hill/model.h"
#include "hill/standings.h"
#include "korvo/korvo.h"

namespace korvo::hill::keep {

// The layout this program writes; a file with a larger one is refused.
inline constexpr int SCHEMA_VERSION = 1;
// A submitted source larger than this is refused before it is assembled.
inline constexpr std::size_t SOURCE_LIMIT = 64 * 1024;

struct HillInfo {
  int64_t id = 0;
  std::string key;
  int32_t size = 20;  // 0: an infinite hill, every warrior stays
  Settings settings;  // settled
  std::optional<int32_t> seed;  // none with a fixed series
  bool open = false;  // sources shown on pages and in answers
  std::string created;
};

struct WarriorRow {
  int64_t id = 0;
  int64_t hill = 0;
  int64_t seq = 0;  // submission order within its hill
  std::string name, author, hash, submitted, state;  // state: queued member off removed replaced refused
  int32_t age = 0;
  std::string source;
  std::optional<int64_t> replaces;
  std::string offAt, offBy;  // when and by whom (a warrior's name, or the operator's note)
};

struct Ranked {
  WarriorRow warrior;
  int rank = 0;
  int64_t points = 0, opponents = 0, rounds = 0, wins = 0, losses = 0, ties = 0;
  int64_t score = 0;  // hundredths
  Spread spread;
  Interval interval;  // of the score
};

struct Event {
  std::string time, kind, warrior, other, note;
};

struct StoredPair {
  std::string first, second;  // code hashes; first played as korvo's first warrior
  std::optional<int32_t> seed;
  Outcome outcome;
};

// Why a submission was not taken: the submitter's fault (and which), or the
// store's, whose text is for the operator and never for a stranger.
enum class Refusal { none, tooLarge, notAssembled, conflict, storeFailed };

struct Submitted {
  bool accepted = false;
  Refusal refusal = Refusal::none;
  std::string diagnostics;  // as korvo prints them
  std::string error;        // one line, when refused
  std::string name, token;  // when accepted
  int64_t warrior = 0;
};

class Store {
 public:
  // writing: for changes, the file made when absent unless `create` is false
  // (a server never makes one: a store gone while serving is an operator's mistake).
  static std::unique_ptr<Store> open(const std::string& path, bool writing, std::string& error, bool create = true);
  ~Store();

  bool createHill(HillInfo& info, std::string& error);
  std::optional<HillInfo> hill(const std::string& key);
  std::vector<HillInfo> hills();
  // Members in rank order: score, then the earlier submission.
  std::vector<Ranked> ranking(const HillInfo& hill);
  std::vector<WarriorRow> warriors(const HillInfo& hill);  // every one, in submission order
  std::vector<Event> history(const HillInfo& hill);
  std::optional<StoredPair> pair(const HillInfo& hill, const std::string& a, const std::string& b);
  int64_t queued();
  std::optional<WarriorRow> warrior(int64_t id);
  std::optional<HillInfo> hillOf(const WarriorRow& w);

  // Assembles and queues one source; the challenge is played by playQueue.
  Submitted submit(const HillInfo& hill, const std::string& source, const std::string& origin,
                   const std::string& token);
  bool remove(const HillInfo& hill, const std::string& name, const std::string& note, std::string& error);
  // Plays the queued challenges in order on `threads` threads (0: every core),
  // until the queue is empty or `stop` is set (a challenge stopped midway is
  // left queued, as a kill would leave it).
  // `committed` is told each challenger's warrior id as its challenge is committed.
  bool playQueue(int threads, std::string& error, const std::atomic<bool>* stop = nullptr,
                 const std::function<void(int64_t)>& committed = {});

 private:
  explicit Store(sqlite3* db) : db_(db) {}
  bool playOne(int threads, bool& played, int64_t& committed, std::string& error, const std::atomic<bool>* stop);
  sqlite3* db_;
};

// The digest of the assembled code: equal exactly when two warriors load the
// same cells with the same start.
std::string codeHash(const Warrior& warrior);
// The warrior's ranking pairs as a Hill for the existing outputs (entrants in
// rank order; file names are the submission numbers).
Hill asHill(Store& store, const HillInfo& hill, const std::vector<Ranked>& ranked);

}  // namespace korvo::hill::keep
