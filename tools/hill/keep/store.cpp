// hill/keep/store.cpp - the store's tables, its transactions and the challenges.
#include "hill/keep/store.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "hill/keep/digest.h"
#include "hill/runner.h"
#include "hill/text.h"
#include "messages/messages.h"

namespace korvo::hill::keep {

namespace {

namespace text = msg::keep;

// A warrior's state is 'queued', 'member', 'replaced', 'off' or 'removed', and leaving the hill
// only changes it, so the row stays for the history. Pairs are keyed by code hash and not by
// warrior id, so a result outlives its warrior and serves again when the same code comes back. The
// token column holds a SHA-256 hash, not the token itself.
constexpr char SCHEMA[] =
    "CREATE TABLE hills(id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE, size INTEGER NOT NULL,"
    " settings TEXT NOT NULL, seed INTEGER, open INTEGER NOT NULL, created TEXT NOT NULL);"
    "CREATE TABLE warriors(id INTEGER PRIMARY KEY, hill INTEGER NOT NULL REFERENCES hills(id),"
    " seq INTEGER NOT NULL, name TEXT NOT NULL, author TEXT NOT NULL, hash TEXT NOT NULL,"
    " source BLOB NOT NULL, token TEXT NOT NULL, submitted TEXT NOT NULL, state TEXT NOT NULL,"
    " age INTEGER NOT NULL DEFAULT 0, replaces INTEGER, off_at TEXT, off_by TEXT);"
    "CREATE INDEX warriors_hill ON warriors(hill, state);"
    "CREATE TABLE pairs(hill INTEGER NOT NULL, first TEXT NOT NULL, second TEXT NOT NULL, seed INTEGER,"
    " rounds INTEGER NOT NULL, first_wins INTEGER NOT NULL, second_wins INTEGER NOT NULL,"
    " ties INTEGER NOT NULL, PRIMARY KEY(hill, first, second));"
    "CREATE TABLE challenges(id INTEGER PRIMARY KEY, hill INTEGER NOT NULL, warrior INTEGER NOT NULL,"
    " state TEXT NOT NULL, queued TEXT NOT NULL, done TEXT, rank INTEGER, pushed_off INTEGER, played INTEGER);"
    "CREATE TABLE events(id INTEGER PRIMARY KEY, hill INTEGER NOT NULL, time TEXT NOT NULL,"
    " kind TEXT NOT NULL, warrior TEXT NOT NULL, other TEXT NOT NULL, note TEXT NOT NULL);";

// UTC in a fixed-width form, so that sorting the stored texts also sorts them by time.
std::string now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return out;
}

// One prepared statement, finalized with the object. A failed prepare is only remembered in ok_:
// binding then has no effect, row() gives false and run() reports the failure, so callers check
// once at the end. Parameters count from 1, columns from 0.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) == SQLITE_OK; }
  ~Statement() { sqlite3_finalize(s_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& bind(int i, int64_t v) {
    sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  Statement& bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, which lets callers bind temporaries
    // such as now() or a std::string built in the call.
    sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& blob(int i, const std::string& v) {
    sqlite3_bind_blob(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // An empty optional is stored as NULL, which readers must test with null(), since integer()
  // turns NULL into 0.
  Statement& bind(int i, const std::optional<int64_t>& v) {
    if (v) return bind(i, *v);
    sqlite3_bind_null(s_, i);
    return *this;
  }
  // true while there is a row; done() tells a clean end from a failure.
  bool row() {
    if (!ok_) return false;
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    failed_ = rc != SQLITE_DONE;
    return false;
  }
  bool run() {
    // A single step carries out an INSERT or UPDATE completely. It returns no row, so the result
    // rests on the two flags and not on what row() returns.
    row();
    return ok_ && !failed_;
  }
  int64_t integer(int c) { return sqlite3_column_int64(s_, c); }
  bool null(int c) { return sqlite3_column_type(s_, c) == SQLITE_NULL; }
  // Read as a blob with an explicit length, so that a source containing zero bytes comes back
  // whole. NULL and zero-length values both give a null pointer and become an empty string. The
  // length is asked for after the pointer, as SQLite advises, because fetching the value may
  // convert it.
  std::string str(int c) {
    const void* p = sqlite3_column_blob(s_, c);
    const int n = sqlite3_column_bytes(s_, c);
    return p == nullptr ? std::string() : std::string(static_cast<const char*>(p), static_cast<std::size_t>(n));
  }

 private:
  sqlite3_stmt* s_ = nullptr;
  bool ok_ = false, failed_ = false;
};

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// BEGIN IMMEDIATE, rolled back unless committed.
class Transaction {
 public:
  // IMMEDIATE takes the write lock at the start, so what is read inside the transaction still
  // holds when it writes. If the lock is not obtained, ok() is false and the destructor has
  // nothing to roll back.
  explicit Transaction(sqlite3* db) : db_(db) { ok_ = exec(db, "BEGIN IMMEDIATE"); }
  ~Transaction() {
    if (ok_ && !done_) exec(db_, "ROLLBACK");
  }
  bool ok() const { return ok_; }
  bool commit() {
    // A failed COMMIT leaves done_ false, so the destructor still rolls the transaction back.
    done_ = exec(db_, "COMMIT");
    return done_;
  }

 private:
  sqlite3* db_;
  bool ok_ = false, done_ = false;
};

// The keys must match those in readSettings, which refuses a text that lacks one of them. WARRIORS
// is left out because the reader sets it to 2.
nlohmann::json settingsJson(const Settings& s) {
  return {{"rounds", s.ROUNDS},          {"coresize", s.CORESIZE},       {"cycles", s.MAXCYCLES},
          {"processes", s.MAXPROCESSES}, {"length", s.MAXLENGTH},        {"distance", s.MINDISTANCE},
          {"pspace", s.PSPACESIZE},      {"icws88", s.icws88},           {"extended", s.extendedDialect},
          {"fixed_series", s.fixedSeries}, {"fixed_position", s.fixedPosition}};
}

// Parses without exceptions and wants every listed key present as an integer, then has
// checkSettings judge the whole. Fields are written as they are read, so after a false return s
// may be partly changed.
bool readSettings(const std::string& text, Settings& s) {
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  struct Field {
    const char* key;
    int32_t Settings::*field;
  };
  const Field fields[] = {{"rounds", &Settings::ROUNDS},       {"coresize", &Settings::CORESIZE},
                          {"cycles", &Settings::MAXCYCLES},    {"processes", &Settings::MAXPROCESSES},
                          {"length", &Settings::MAXLENGTH},    {"distance", &Settings::MINDISTANCE},
                          {"pspace", &Settings::PSPACESIZE},   {"icws88", &Settings::icws88},
                          {"extended", &Settings::extendedDialect}, {"fixed_series", &Settings::fixedSeries},
                          {"fixed_position", &Settings::fixedPosition}};
  for (const Field& f : fields) {
    const auto it = j.find(f.key);
    if (it == j.end() || !it->is_number_integer()) return false;
    s.*f.field = it->get<int32_t>();
  }
  s.WARRIORS = 2;
  return !checkSettings(s);
}

// Columns are read by position: each SELECT passed here must list id, key, size, settings, seed,
// open, created in that order.
HillInfo readHill(Statement& q) {
  HillInfo h;
  h.id = q.integer(0);
  h.key = q.str(1);
  h.size = static_cast<int32_t>(q.integer(2));
  readSettings(q.str(3), h.settings);
  if (!q.null(4)) h.seed = static_cast<int32_t>(q.integer(4));
  h.open = q.integer(5) != 0;
  h.created = q.str(6);
  return h;
}

// The order of these columns is fixed by the indexes in readWarrior, so change both together.
// Users append their own WHERE clause, hence the trailing space.
constexpr char WARRIOR_COLUMNS[] =
    "SELECT id, seq, name, author, hash, submitted, state, age, source, replaces, off_at, off_by, hill FROM warriors ";

WarriorRow readWarrior(Statement& q) {
  WarriorRow w;
  w.id = q.integer(0);
  w.seq = q.integer(1);
  w.name = q.str(2);
  w.author = q.str(3);
  w.hash = q.str(4);
  w.submitted = q.str(5);
  w.state = q.str(6);
  w.age = static_cast<int32_t>(q.integer(7));
  w.source = q.str(8);
  // replaces is tested for NULL so that "replaces nobody" stays an empty optional and does not
  // become id 0. off_at and off_by need no test, as str() gives an empty string for NULL.
  if (!q.null(9)) w.replaces = q.integer(9);
  w.offAt = q.str(10);
  w.offBy = q.str(11);
  w.hill = q.integer(12);
  return w;
}

std::vector<WarriorRow> membersOf(sqlite3* db, int64_t hill) {
  Statement q(db, (std::string(WARRIOR_COLUMNS) + "WHERE hill = ? AND state = 'member' ORDER BY seq").c_str());
  q.bind(1, hill);
  std::vector<WarriorRow> out;
  while (q.row()) out.push_back(readWarrior(q));
  return out;
}

// Finds the pair whichever of the two hashes was stored first, and returns it in its stored order.
// Counters must therefore go through facing() before they are credited to a side.
std::optional<StoredPair> findPair(sqlite3* db, int64_t hill, const std::string& a, const std::string& b) {
  Statement q(db,
              "SELECT first, second, seed, rounds, first_wins, second_wins, ties FROM pairs "
              "WHERE hill = ? AND ((first = ? AND second = ?) OR (first = ? AND second = ?))");
  q.bind(1, hill).bind(2, a).bind(3, b).bind(4, b).bind(5, a);
  if (!q.row()) return std::nullopt;
  StoredPair p;
  p.first = q.str(0);
  p.second = q.str(1);
  if (!q.null(2)) p.seed = static_cast<int32_t>(q.integer(2));
  p.outcome = {static_cast<int32_t>(q.integer(3)), static_cast<int32_t>(q.integer(4)),
               static_cast<int32_t>(q.integer(5)), static_cast<int32_t>(q.integer(6))};
  return p;
}

// A's counters against B, whichever way round the pair was played.
Outcome facing(const StoredPair& p, const std::string& a) {
  // Say X met Y and the row holds 100 rounds, 60 wins for X, 30 for Y and 10 ties. Asked for X it
  // comes back as it is; asked for Y it becomes 100, 30, 60, 10.
  if (p.first == a) return p.outcome;
  return {p.outcome.rounds, p.outcome.bWins, p.outcome.aWins, p.outcome.ties};
}

// Orders by average points per opponent, multiplying crosswise instead of dividing, so no rounding
// can swap two members. 300 points from 2 opponents beat 400 from 3, since 300 * 3 = 900 and 400 *
// 2 = 800. The 128-bit products cannot overflow, and a member without opponents counts as having
// one. On equal averages the lower seq, the earlier submission, comes first.
bool higher(const Ranked& x, const Ranked& y) {
  const __int128 left = static_cast<__int128>(x.points) * std::max<int64_t>(y.opponents, 1);
  const __int128 right = static_cast<__int128>(y.points) * std::max<int64_t>(x.opponents, 1);
  if (left != right) return left > right;
  return x.warrior.seq < y.warrior.seq;
}

// The members ranked by their pairs with each other. `extra` holds pairs not
// yet stored (a challenge about to be committed), keyed by both hashes.
std::vector<Ranked> rank(sqlite3* db, const HillInfo& hill, const std::vector<WarriorRow>& members,
                         const std::map<std::pair<std::string, std::string>, StoredPair>& extra = {}) {
  std::vector<Ranked> table;
  for (const WarriorRow& w : members) {
    Ranked r;
    r.warrior = w;
    table.push_back(std::move(r));
  }
  for (std::size_t i = 0; i < table.size(); ++i)
    for (std::size_t j = i + 1; j < table.size(); ++j) {
      const std::string& a = table[i].warrior.hash;
      const std::string& b = table[j].warrior.hash;
      std::optional<StoredPair> p;
      // Pairs in `extra` win over stored ones and are tried in both orders, because the map key,
      // unlike the query in findPair, depends on the order.
      if (auto it = extra.find({a, b}); it != extra.end()) p = it->second;
      else if (auto it2 = extra.find({b, a}); it2 != extra.end()) p = it2->second;
      else p = findPair(db, hill.id, a, b);
      // A pair that was not played adds nothing to either side, not even an opponent, so averages
      // cover only the pairs that exist.
      if (!p) continue;
      const Outcome o = facing(*p, a);
      auto add = [](Ranked& r, const Outcome& o2, int32_t wins, int32_t losses) {
        // Three points a win and one a tie: 60 wins, 30 losses and 10 ties give 190 points to one
        // side and 100 to the other.
        r.points += 3 * int64_t{wins} + o2.ties;
        r.opponents += 1;
        r.rounds += o2.rounds;
        r.wins += wins;
        r.losses += losses;
        r.ties += o2.ties;
        r.spread.add(o2.rounds, wins, o2.ties);
      };
      add(table[i], o, o.aWins, o.bWins);
      add(table[j], o, o.bWins, o.aWins);
    }
  for (Ranked& r : table) {
    // Scales the points to 100 rounds against one opponent: 190 points from one opponent over 100
    // rounds pass 19000 and 100.
    r.score = hundredths(r.points * 100, int64_t{hill.settings.ROUNDS} * r.opponents);
    r.interval = r.spread.around(r.points, hill.settings.ROUNDS, r.opponents);
  }
  std::sort(table.begin(), table.end(), higher);
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Equal averages share a rank and the next member takes its position in the table, giving
    // ranks such as 1, 2, 2, 4. The comparison is crosswise as in higher(), so the two agree on
    // what counts as equal.
    const bool same = i > 0 && table[i - 1].points * std::max<int64_t>(table[i].opponents, 1) ==
                                   table[i].points * std::max<int64_t>(table[i - 1].opponents, 1);
    table[i].rank = same ? table[i - 1].rank : static_cast<int>(i) + 1;
  }
  return table;
}

// Writes inside the caller's open transaction, so an event appears only if the change it reports
// is committed.
void event(sqlite3* db, int64_t hill, const std::string& time, const char* kind, const std::string& warrior,
           const std::string& other, const std::string& note) {
  Statement q(db, "INSERT INTO events(hill, time, kind, warrior, other, note) VALUES(?, ?, ?, ?, ?, ?)");
  q.bind(1, hill).bind(2, time).bind(3, std::string(kind)).bind(4, warrior).bind(5, other).bind(6, note).run();
}

}  // namespace

// The result is the key of the pairs table and the test for duplicates in submit(). Any change to
// the bytes fed in here gives old code new hashes, and stored pairs and warriors would no longer
// match it.
std::string codeHash(const Warrior& warrior) {
  // The cells as loaded, the start and the P-space group: what a battle sees,
  // so labels, comments and the name make no difference.
  std::string bytes;
  auto put = [&bytes](int64_t v) {
    // Each value takes eight bytes, lowest first, on every machine. The fixed width keeps
    // neighbouring values from running together, and the unsigned cast makes the shifts well
    // defined for negative ones: -1 becomes eight bytes of 0xFF.
    for (int k = 0; k < 8; ++k) bytes.push_back(static_cast<char>(static_cast<uint64_t>(v) >> (8 * k)));
  };
  const std::optional<int32_t> pin = warrior.pin();
  put(warrior.start());
  // INT64_MIN stands for "no pin". A real pin is an int32_t and can't reach it, so a warrior
  // without one never hashes like a warrior with one.
  put(pin ? int64_t{*pin} : INT64_MIN);
  for (const Instruction& i : warrior.instructions()) {
    // Opcode and modifier share one value, which stays unambiguous as long as the modifier is
    // below 8: opcode 2 with modifier 3 gives 19.
    put(i.opcode * 8 + i.modifier);
    put(i.aMode);
    put(i.bMode);
    put(i.aValue);
    put(i.bValue);
  }
  return sha256Hex(bytes);
}

// Opens or creates the store, returning null with `error` set on failure. A reader needs an
// existing schema; a writer may also turn an empty database into a store.
std::unique_ptr<Store> Store::open(const std::string& path, bool writing, std::string& error, bool create) {
  sqlite3* db = nullptr;
  const int flags = writing ? SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) : SQLITE_OPEN_READONLY;
  if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
    error = format(text::cannotOpen, path.c_str(), db != nullptr ? sqlite3_errmsg(db) : "out of memory");
    // SQLite usually hands out a handle even when opening fails, and it must be closed. The
    // message belongs to the handle, so it is formatted first.
    sqlite3_close(db);
    return nullptr;
  }
  // From here the Store owns the handle, and each early return closes it through the destructor.
  std::unique_ptr<Store> store(new Store(db));
  // Waits up to 30 seconds for a lock held by another connection instead of failing at once, so
  // that a server and a command can use the same file.
  sqlite3_busy_timeout(db, 30000);
  int64_t version = -1;
  {
    // SQLite doesn't read the file until the first query, so this is where a file that is no
    // database shows up: there is no row and version stays -1.
    Statement q(db, "PRAGMA user_version");
    if (q.row()) version = q.integer(0);
  }
  if (version < 0) {
    error = format(text::notAStore, path.c_str());
    return nullptr;
  }
  if (version > SCHEMA_VERSION) {
    error = format(text::newerStore, path.c_str(), static_cast<long long>(version), SCHEMA_VERSION);
    return nullptr;
  }
  // Version 0 means that no schema was written, and a read-only connection can't write one.
  if (!writing) return version == 0 ? (error = format(text::notAStore, path.c_str()), nullptr) : std::move(store);
  if (!exec(db, "PRAGMA journal_mode=WAL") || !exec(db, "PRAGMA synchronous=NORMAL")) {
    error = format(text::notAStore, path.c_str());
    return nullptr;
  }
  if (version == 0) {
    Transaction t(db);
    bool empty = false;
    {
      // Any SQLite database that doesn't use user_version also reports 0. Only one without tables
      // is taken over, so a foreign database does not get these tables added.
      Statement q(db, "SELECT count(*) FROM sqlite_master");
      empty = q.row() && q.integer(0) == 0;
    }
    if (!t.ok() || !empty || !exec(db, SCHEMA) ||
        !exec(db, (std::string("PRAGMA user_version=") + std::to_string(SCHEMA_VERSION)).c_str()) || !t.commit()) {
      error = format(text::notAStore, path.c_str());
      return nullptr;
    }
  }
  return store;
}

Store::~Store() { sqlite3_close(db_); }

// On success fills in info.id and info.created; the caller provides the rest.
bool Store::createHill(HillInfo& info, std::string& error) {
  Transaction t(db_);
  info.created = now();
  Statement q(db_, "INSERT INTO hills(key, size, settings, seed, open, created) VALUES(?, ?, ?, ?, ?, ?)");
  q.bind(1, info.key).bind(2, int64_t{info.size}).bind(3, settingsJson(info.settings).dump());
  q.bind(4, info.seed ? std::optional<int64_t>(*info.seed) : std::nullopt);
  q.bind(5, int64_t{info.open ? 1 : 0}).bind(6, info.created);
  if (!t.ok() || !q.run() || !t.commit()) {
    // The UNIQUE key column is what rejects a second hill of the same name. The lookup afterwards
    // only chooses the message.
    error = hill(info.key) ? format(text::hillExists, info.key.c_str()) : format(text::storeFailed, sqlite3_errmsg(db_));
    return false;
  }
  info.id = sqlite3_last_insert_rowid(db_);
  return true;
}

std::optional<HillInfo> Store::hill(const std::string& key) {
  Statement q(db_, "SELECT id, key, size, settings, seed, open, created FROM hills WHERE key = ?");
  q.bind(1, key);
  if (!q.row()) return std::nullopt;
  return readHill(q);
}

std::vector<HillInfo> Store::hills() {
  Statement q(db_, "SELECT id, key, size, settings, seed, open, created FROM hills ORDER BY key");
  std::vector<HillInfo> out;
  while (q.row()) out.push_back(readHill(q));
  return out;
}

std::vector<Ranked> Store::ranking(const HillInfo& hill) {
  exec(db_, "BEGIN");  // one snapshot for the members and their pairs
  // Without the shared snapshot a challenge could commit between the two reads, and a pair could
  // be judged against a list of members that no longer holds.
  std::vector<Ranked> out = rank(db_, hill, membersOf(db_, hill.id));
  exec(db_, "COMMIT");
  return out;
}

// Returns warriors in every state, those waiting or gone included, where membersOf gives only the
// current members.
std::vector<WarriorRow> Store::warriors(const HillInfo& hill) {
  Statement q(db_, (std::string(WARRIOR_COLUMNS) + "WHERE hill = ? ORDER BY seq").c_str());
  q.bind(1, hill.id);
  std::vector<WarriorRow> out;
  while (q.row()) out.push_back(readWarrior(q));
  return out;
}

std::vector<Event> Store::history(const HillInfo& hill) {
  Statement q(db_, "SELECT time, kind, warrior, other, note FROM events WHERE hill = ? ORDER BY id");
  q.bind(1, hill.id);
  std::vector<Event> out;
  while (q.row()) out.push_back({q.str(0), q.str(1), q.str(2), q.str(3), q.str(4)});
  return out;
}

std::optional<StoredPair> Store::pair(const HillInfo& hill, const std::string& a, const std::string& b) {
  return findPair(db_, hill.id, a, b);
}

// Counts the waiting challenges of all hills together, and gives 0 if the query fails.
int64_t Store::queued() {
  Statement q(db_, "SELECT count(*) FROM challenges WHERE state = 'queued'");
  return q.row() ? q.integer(0) : 0;
}

// Checks a source and queues it; the battles come later in playOne. Size and assembly are dealt
// with before the transaction, so the write lock isn't held while assembling. The checks for
// duplicates and names share one transaction with the inserts, so two simultaneous submissions
// can't both pass them.
Submitted Store::submit(const HillInfo& hill, const std::string& source, const std::string& origin,
                        const std::string& token) {
  Submitted out;
  // Clears the token, as a refusal can come after one was drawn and it would then belong to no
  // stored warrior. Name and diagnostics stay for the caller to show. Returning early also rolls
  // back an open transaction.
  const auto refuse = [&out](Refusal why, std::string error) {
    out.refusal = why;
    out.error = std::move(error);
    out.token.clear();
    return out;
  };
  if (source.size() > SOURCE_LIMIT)
    return refuse(Refusal::tooLarge, format(text::tooLarge, origin.c_str(), static_cast<unsigned long>(SOURCE_LIMIT)));
  Assembly assembly = assembleString(source, hill.settings, origin);
  out.diagnostics = assembly.diagnostics;
  if (assembly.status != STATUS_OK) return refuse(Refusal::notAssembled, format(text::doesNotAssemble, origin.c_str()));
  const Warrior& w = *assembly.warrior;
  out.name = w.name();
  const std::string hash = codeHash(w);
  Transaction t(db_);
  if (!t.ok())
    return refuse(Refusal::storeFailed, format(text::storeFailed, sqlite3_errmsg(db_)));
  std::optional<int64_t> replaces;
  {
    // The same code may be on a hill only once, whatever its name, even when its owner resubmits
    // it with the token. Code that was pushed off, replaced or removed may come back.
    Statement q(db_, "SELECT name, state FROM warriors WHERE hill = ? AND hash = ? AND state IN ('member', 'queued')");
    q.bind(1, hill.id).bind(2, hash);
    if (q.row())
      return refuse(Refusal::conflict, format(text::duplicate, origin.c_str(), q.str(0).c_str()));
  }
  {
    Statement q(db_, "SELECT id, token, state FROM warriors WHERE hill = ? AND name = ? AND state IN ('member', 'queued')");
    q.bind(1, hill.id).bind(2, w.name());
    if (q.row()) {
      // Taking over a name needs the token of its holder, and the holder must already be a member:
      // one still in the queue can't be replaced.
      if (token.empty() || sha256Hex(token) != q.str(1) || q.str(2) != "member")
        return refuse(Refusal::conflict, format(text::nameTaken, origin.c_str(), w.name().c_str()));
      replaces = q.integer(0);
    } else if (!token.empty()) {
      // A token with a name nobody holds is refused rather than ignored, so a mistyped name
      // doesn't enter as a second warrior.
      return refuse(Refusal::conflict, format(text::tokenForNobody, origin.c_str(), w.name().c_str()));
    }
  }
  int64_t seq = 1;
  {
    // Counts warriors in every state, so a number isn't reused after its holder leaves. On a new
    // hill max() is NULL, coalesce makes it 0 and the first seq is 1.
    Statement q(db_, "SELECT coalesce(max(seq), 0) + 1 FROM warriors WHERE hill = ?");
    q.bind(1, hill.id);
    if (q.row()) seq = q.integer(0);
  }
  out.token = newToken();
  if (out.token.empty())
    return refuse(Refusal::storeFailed, text::noRandom);
  const std::string time = now();
  Statement ins(db_,
                "INSERT INTO warriors(hill, seq, name, author, hash, source, token, submitted, state, replaces)"
                " VALUES(?, ?, ?, ?, ?, ?, ?, ?, 'queued', ?)");
  ins.bind(1, hill.id).bind(2, seq).bind(3, w.name()).bind(4, w.author()).bind(5, hash).blob(6, source);
  // Only the hash is stored; the plain token leaves through out.token and can't be read back from
  // the store.
  ins.bind(7, sha256Hex(out.token)).bind(8, time).bind(9, replaces);
  if (!ins.run())
    return refuse(Refusal::storeFailed, format(text::storeFailed, sqlite3_errmsg(db_)));
  out.warrior = sqlite3_last_insert_rowid(db_);
  // Warrior and challenge are committed together, so no warrior waits without a challenge to play
  // it. One being replaced stays a member until that challenge commits.
  Statement ch(db_, "INSERT INTO challenges(hill, warrior, state, queued) VALUES(?, ?, 'queued', ?)");
  ch.bind(1, hill.id).bind(2, out.warrior).bind(3, time);
  if (!ch.run() || !t.commit())
    return refuse(Refusal::storeFailed, format(text::storeFailed, sqlite3_errmsg(db_)));
  out.accepted = true;
  return out;
}

// Takes a member off the hill but keeps its row and its pairs. Warriors still in the queue aren't
// matched.
bool Store::remove(const HillInfo& hill, const std::string& name, const std::string& note, std::string& error) {
  Transaction t(db_);
  const std::string time = now();
  Statement q(db_, "UPDATE warriors SET state = 'removed', off_at = ?, off_by = ? WHERE hill = ? AND name = ? AND state = 'member'");
  q.bind(1, time).bind(2, note).bind(3, hill.id).bind(4, name);
  if (!t.ok() || !q.run()) {
    error = format(text::storeFailed, sqlite3_errmsg(db_));
    return false;
  }
  // Must be read before event(), whose own INSERT would overwrite the count.
  if (sqlite3_changes(db_) == 0) {
    error = format(text::noSuchMember, name.c_str(), hill.key.c_str());
    return false;
  }
  event(db_, hill.id, time, "removed", name, "", note);
  if (!t.commit()) {
    error = format(text::storeFailed, sqlite3_errmsg(db_));
    return false;
  }
  return true;
}

std::optional<WarriorRow> Store::warrior(int64_t id) {
  Statement q(db_, (std::string(WARRIOR_COLUMNS) + "WHERE id = ?").c_str());
  q.bind(1, id);
  if (!q.row()) return std::nullopt;
  return readWarrior(q);
}

std::optional<HillInfo> Store::hillOf(const WarriorRow& w) {
  Statement q(db_, "SELECT id, key, size, settings, seed, open, created FROM hills WHERE id = ?");
  q.bind(1, w.hill);
  if (!q.row()) return std::nullopt;
  return readHill(q);
}

// Plays until playOne reports nothing played, which means an empty queue or a stop. The callback
// runs after the commit, and is skipped for a challenge that another process committed first.
bool Store::playQueue(int threads, std::string& error, const std::atomic<bool>* stop,
                      const std::function<void(int64_t)>& committed) {
  bool played = true;
  while (played && !(stop != nullptr && stop->load())) {
    int64_t warrior = 0;
    if (!playOne(threads, played, warrior, error, stop)) return false;
    if (warrior != 0 && committed) committed(warrior);
  }
  return true;
}

// Plays the oldest challenge without holding the write lock, then records everything in one
// transaction. True with `played` false means an empty queue or a stop; true with `played` set and
// `committed` 0 means another process was first; otherwise `committed` is the challenger's id.
bool Store::playOne(int threads, bool& played, int64_t& committed, std::string& error,
                    const std::atomic<bool>* stopping) {
  played = false;
  committed = 0;
  int64_t challenge = 0, hillId = 0, warriorId = 0;
  {
    Statement q(db_, "SELECT id, hill, warrior FROM challenges WHERE state = 'queued' ORDER BY id LIMIT 1");
    if (!q.row()) return true;
    challenge = q.integer(0);
    hillId = q.integer(1);
    warriorId = q.integer(2);
  }
  std::optional<HillInfo> hill;
  {
    Statement q(db_, "SELECT id, key, size, settings, seed, open, created FROM hills WHERE id = ?");
    q.bind(1, hillId);
    if (q.row()) hill = readHill(q);
  }
  std::optional<WarriorRow> challenger;
  {
    Statement q(db_, (std::string(WARRIOR_COLUMNS) + "WHERE id = ?").c_str());
    q.bind(1, warriorId);
    if (q.row()) challenger = readWarrior(q);
  }
  if (!hill || !challenger) {
    error = format(text::storeFailed, "a queued challenge names no hill or warrior");
    return false;
  }
  Settings settings = hill->settings;
  Assembly mine = assembleString(challenger->source, settings, challenger->name);
  // Members, and the pairs with them still to play. A pair already played
  // under these settings (the same two codes on this hill) is kept.
  const std::vector<WarriorRow> members = membersOf(db_, hill->id);
  std::vector<Warrior> opponents;
  std::vector<std::string> hashes;
  for (const WarriorRow& m : members) {
    // The warrior being replaced leaves when this challenge commits, so a battle against it would
    // count for nothing.
    if (challenger->replaces && m.id == *challenger->replaces) continue;
    if (findPair(db_, hill->id, challenger->hash, m.hash)) continue;
    Assembly theirs = assembleString(m.source, settings, m.name);
    if (theirs.status != STATUS_OK || mine.status != STATUS_OK) {
      error = format(text::storeFailed, "a stored source no longer assembles");
      return false;
    }
    opponents.push_back(*theirs.warrior);
    hashes.push_back(m.hash);
  }
  // outcomes, seeds, opponents and hashes share one index: slot i of each belongs to the same
  // opponent.
  std::vector<std::optional<Outcome>> outcomes(opponents.size());
  std::vector<std::optional<int32_t>> seeds(opponents.size());
  if (!opponents.empty()) {
    if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (const int fit = threadsAddressSpaceHolds(); fit > 0) threads = std::min(threads, fit);
    // Threads go to pairs first and what is left over to rounds within a pair. With 8 threads, 3
    // opponents give 3 workers of 8 / 3 = 2 round threads, and 20 opponents give 8 workers of 1.
    const int workers = std::max(1, std::min(threads, static_cast<int>(opponents.size())));
    Settings play = settings;
    play.roundThreads = std::max(1, threads / workers);
    std::vector<Match> matches(static_cast<std::size_t>(workers));
    std::vector<std::size_t> todo(opponents.size());
    for (std::size_t i = 0; i < todo.size(); ++i) {
      todo[i] = i;
      // Derived from the hill's seed and both hashes, so a pair's seed doesn't depend on when it
      // is played. Without a hill seed it stays empty and is stored as NULL.
      if (hill->seed) seeds[i] = pairSeed(*hill->seed, challenger->hash, hashes[i]);
    }
    std::atomic<bool> stop{false};
    std::atomic<bool> watching{true};
    // The runner's stop flag is its own; a caller's stop is passed on to it.
    std::thread watcher([&] {
      while (watching.load() && stopping != nullptr) {
        if (stopping->load()) stop.store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
    auto playPair = [&](int worker, std::size_t i) {
      Answer answer;
      PlayOptions how;
      how.seed = seeds[i];
      how.stop = &stop;
      // The challenger is warrior 0, so wins(0) are its wins. The pair is later stored with the
      // challenger as `first`, and the two must stay in step.
      const MatchResult r = matches[static_cast<std::size_t>(worker)].play({*mine.warrior, opponents[i]}, play, how);
      if (r.status != STATUS_OK) {
        answer.status = r.status;
        answer.error = oneLine(r.error);
      } else {
        if (!r.interrupted) answer.outcome = Outcome{r.roundsPlayed, r.wins(0), r.wins(1), r.ties(0)};
      }
      return answer;
    };
    const RunReport report = runPairs(todo, workers, playPair, outcomes, stop, [](int64_t) {});
    watching.store(false);
    watcher.join();
    // Nothing has been written yet, so a stopped challenge is still 'queued' and a later run plays
    // it from the start. This also keeps missing outcomes away from the loop that dereferences
    // them.
    if (stopping != nullptr && stopping->load()) return true;
    if (report.status != 0) {
      error = report.error;
      return false;
    }
  }
  // One short transaction: the pairs, the ranks, the ages and the push-off.
  Transaction t(db_);
  if (!t.ok()) {
    error = format(text::storeFailed, sqlite3_errmsg(db_));
    return false;
  }
  {
    // The condition on the state claims the challenge: of two processes that played it, only the
    // first to commit still finds it queued.
    Statement q(db_, "UPDATE challenges SET state = 'done', done = ?, played = ? WHERE id = ? AND state = 'queued'");
    q.bind(1, now()).bind(2, static_cast<int64_t>(opponents.size())).bind(3, challenge);
    if (!q.run()) {
      error = format(text::storeFailed, sqlite3_errmsg(db_));
      return false;
    }
    if (sqlite3_changes(db_) == 0) {  // another process committed it first
      played = true;
      return true;
    }
  }
  for (std::size_t i = 0; i < opponents.size(); ++i) {
    const Outcome& o = *outcomes[i];
    Statement q(db_,
                "INSERT OR IGNORE INTO pairs(hill, first, second, seed, rounds, first_wins, second_wins, ties)"
                " VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
    q.bind(1, hill->id).bind(2, challenger->hash).bind(3, hashes[i]);
    q.bind(4, seeds[i] ? std::optional<int64_t>(*seeds[i]) : std::nullopt);
    q.bind(5, int64_t{o.rounds}).bind(6, int64_t{o.aWins}).bind(7, int64_t{o.bWins}).bind(8, int64_t{o.ties});
    if (!q.run()) {
      error = format(text::storeFailed, sqlite3_errmsg(db_));
      return false;
    }
  }
  const std::string time = now();
  if (challenger->replaces) {
    // Done before the ranking, so the old version no longer counts. If it was removed while the
    // battles ran, the state condition leaves that record as it is.
    Statement q(db_, "UPDATE warriors SET state = 'replaced', off_at = ?, off_by = ? WHERE id = ? AND state = 'member'");
    q.bind(1, time).bind(2, challenger->name).bind(3, *challenger->replaces).run();
    event(db_, hill->id, time, "replaced", challenger->name, challenger->name, "");
  }
  {
    Statement q(db_, "UPDATE warriors SET state = 'member', age = 0 WHERE id = ?");
    q.bind(1, challenger->id).run();
  }
  // Read again inside the transaction, as the first list predates the battles and a member may
  // have been removed since.
  std::vector<WarriorRow> now_members = membersOf(db_, hill->id);
  // A member that joined since the pairs were chosen cannot be, as challenges
  // commit in queue order; a removed one simply drops out.
  for (const WarriorRow& m : now_members)
    if (m.id != challenger->id && !findPair(db_, hill->id, challenger->hash, m.hash)) {
      error = format(text::storeFailed, "a member has no pair with the challenger");
      return false;
    }
  std::vector<Ranked> table = rank(db_, *hill, now_members);
  std::optional<int64_t> pushed;
  std::string pushedName;
  // Size 0 means no limit. On a hill of 10 the challenger makes eleven and the last in the table
  // goes, which may be the challenger itself. Among equals at the bottom the latest submission is
  // last.
  if (hill->size > 0 && static_cast<int64_t>(table.size()) > hill->size) {
    const Ranked& last = table.back();
    pushed = last.warrior.id;
    pushedName = last.warrior.name;
    Statement q(db_, "UPDATE warriors SET state = 'off', off_at = ?, off_by = ? WHERE id = ?");
    q.bind(1, time).bind(2, challenger->name).bind(3, *pushed).run();
    event(db_, hill->id, time, "pushed off", challenger->name, pushedName, "");
  }
  {
    // Runs after the push-off, so only the surviving members age, and the challenger keeps its age
    // of 0.
    Statement q(db_, "UPDATE warriors SET age = age + 1 WHERE hill = ? AND state = 'member' AND id != ?");
    q.bind(1, hill->id).bind(2, challenger->id).run();
  }
  int64_t challengerRank = 0;
  // Rank 0 says that the challenger didn't stay. The rank comes from the table that still includes
  // the pushed-off warrior, so ranking() can differ afterwards, when those pairs no longer count.
  for (const Ranked& r : table)
    if (r.warrior.id == challenger->id && (!pushed || *pushed != challenger->id)) challengerRank = r.rank;
  {
    Statement q(db_, "UPDATE challenges SET rank = ?, pushed_off = ? WHERE id = ?");
    q.bind(1, challengerRank).bind(2, pushed).bind(3, challenge).run();
  }
  event(db_, hill->id, time, "challenge", challenger->name, pushedName,
        challengerRank > 0 ? std::to_string(challengerRank) : "");
  if (!t.commit()) {
    error = format(text::storeFailed, sqlite3_errmsg(db_));
    return false;
  }
  played = true;
  committed = challenger->id;
  return true;
}

// Turns a stored ranking into the Hill form. Entrants follow the order of `ranked`, so the indexes
// in hill.pairs fit both.
Hill asHill(Store& store, const HillInfo& info, const std::vector<Ranked>& ranked) {
  Hill hill;
  hill.settings = info.settings;
  hill.seed = info.seed;
  hill.ranked = static_cast<int>(ranked.size());
  for (const Ranked& r : ranked) {
    char file[32];
    // The submission number takes the place of a file name: seq 42 becomes "#000042".
    std::snprintf(file, sizeof file, "#%06lld", static_cast<long long>(r.warrior.seq));
    hill.entrants.push_back({file, r.warrior.name, r.warrior.author});
  }
  hill.pairs = schedule(hill.ranked, hill.ranked, false);
  for (const Pair& p : hill.pairs) {
    const std::string& a = ranked[static_cast<std::size_t>(p.a)].warrior.hash;
    const std::string& b = ranked[static_cast<std::size_t>(p.b)].warrior.hash;
    const std::optional<StoredPair> stored = store.pair(info, a, b);
    // A missing pair still gets an empty entry, which keeps outcomes parallel to pairs. facing()
    // turns the counters so that the wins of p.a come first.
    hill.outcomes.push_back(stored ? std::optional<Outcome>(facing(*stored, a)) : std::nullopt);
  }
  return hill;
}

}  // namespace korvo::hill::keep
