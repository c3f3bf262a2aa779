// Kept hills through the program: the rules against a plain model, the
// refusals, the private hill, kill -9 at random moments, the layout version.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <thread>
#include <atomic>
#include <cmath>

#include "hill/hill_fixture.h"
#include "hill/standings.h"
#include "hill/text.h"
#include "korvo/korvo.h"

namespace {

using hilltest::hill;
using hilltest::Scratch;
using Json = nlohmann::json;

// Rows of a query, every column as text ("" for NULL).
std::vector<std::vector<std::string>> query(const std::string& db, const std::string& sql) {
  sqlite3* h = nullptr;
  std::vector<std::vector<std::string>> rows;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(h);
    ADD_FAILURE() << "cannot open " << db;
    return rows;
  }
  sqlite3_stmt* s = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(h, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
  while (s != nullptr && sqlite3_step(s) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int c = 0; c < sqlite3_column_count(s); ++c) {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
      row.push_back(t != nullptr ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(s, c))) : "");
    }
    rows.push_back(row);
  }
  sqlite3_finalize(s);
  sqlite3_close(h);
  return rows;
}

Json status(const std::string& db, const std::string& key, const Scratch& scratch) {
  const hilltest::Result r = hill({"status", db, key, "--json"}, scratch);
  EXPECT_EQ(r.status, 0) << r.err;
  return Json::parse(r.out, nullptr, false);
}

std::vector<std::string> memberNames(const Json& j) {
  std::vector<std::string> names;
  for (const Json& m : j["members"]) names.push_back(m["name"].get<std::string>());
  return names;
}

std::string warrior(const std::string& name, const std::string& body, const std::string& key = "") {
  return ";redcode" + (key.empty() ? std::string() : "-" + key) + "\n;name " + name + "\n;author tester\n" + body;
}

// The hill's rules written out plainly, from the stored counters only: each
// accepted warrior in turn joins; every member's score is 100·(3·wins +
// ties)/rounds over its pairs with the other members; the table is ranked by
// score (the later submission lower on equal scores, which share a rank); the
// last goes when there are more than `size`; everyone who stays but the
// newcomer ages by one, also when the newcomer is the one that goes.
struct ModelMember {
  int64_t seq;
  std::string name, hash;
  int age = 0;
  int64_t points = 0, rounds = 0;
  int rank = 0;
};

struct Counters {
  int64_t rounds, firstWins, secondWins, ties;
};

// The hill's settings as the store keeps them, for the library.
korvo::Settings storedSettings(const std::string& db, const std::string& key) {
  korvo::Settings s;
  const auto rows = query(db, "SELECT settings FROM hills WHERE key = '" + key + "'");
  if (rows.size() != 1) {
    ADD_FAILURE() << "no hill " << key;
    return s;
  }
  const Json j = Json::parse(rows[0][0]);
  s.ROUNDS = j["rounds"];
  s.CORESIZE = j["coresize"];
  s.MAXCYCLES = j["cycles"];
  s.MAXPROCESSES = j["processes"];
  s.MAXLENGTH = j["length"];
  s.MINDISTANCE = j["distance"];
  s.PSPACESIZE = j["pspace"];
  s.icws88 = j["icws88"];
  s.extendedDialect = j["extended"];
  s.fixedSeries = j["fixed_series"];
  s.fixedPosition = j["fixed_position"];
  return s;
}

TEST(KeptHill, FortyHill88WarriorsMatchAPlainModelAndTheLibrary) {
  if (!hilltest::haveSharedWarriors()) GTEST_SKIP() << "the shared warriors are not beside the source tree";
  Scratch scratch;
  const std::string db = scratch.path("hills.db");
  ASSERT_EQ(hill({"create", db, "h88", "--size", "20", "-r", "100", "--seed", "4242"}, scratch).status, 0);
  const std::vector<std::string> files = hilltest::hill88(40);
  ASSERT_EQ(files.size(), 40u);
  for (const std::string& f : files) {
    const hilltest::Result r = hill({"submit", db, "--hill", "h88", "-j", "4", f}, scratch);
    // A name or code already on the hill is refused; the model sees only the accepted.
    ASSERT_TRUE(r.status == 0 || r.err.find("same code") != std::string::npos || r.err.find("taken") != std::string::npos)
        << f << ": " << r.err;
  }
  const korvo::Settings settings = storedSettings(db, "h88");
  ASSERT_EQ(settings.ROUNDS, 100);
  // Counters of every pair, keyed by both code hashes in the order played.
  std::map<std::pair<std::string, std::string>, Counters> pairs;
  for (const auto& row : query(db, "SELECT first, second, rounds, first_wins, second_wins, ties FROM pairs"))
    pairs[{row[0], row[1]}] = {std::stoll(row[2]), std::stoll(row[3]), std::stoll(row[4]), std::stoll(row[5])};
  // A's points and rounds against B, whichever way round they played.
  auto against = [&](const std::string& a, const std::string& b) -> std::pair<int64_t, int64_t> {
    if (auto it = pairs.find({a, b}); it != pairs.end()) return {3 * it->second.firstWins + it->second.ties, it->second.rounds};
    if (auto it = pairs.find({b, a}); it != pairs.end()) return {3 * it->second.secondWins + it->second.ties, it->second.rounds};
    ADD_FAILURE() << "no pair stored for " << a << " " << b;
    return {0, 1};
  };
  // Exact comparison of points/rounds: x above y.
  auto above = [](const ModelMember& x, const ModelMember& y) {
    const int64_t left = x.points * y.rounds, right = y.points * x.rounds;
    return left != right ? left > right : x.seq < y.seq;
  };
  auto sameScore = [](const ModelMember& x, const ModelMember& y) { return x.points * y.rounds == y.points * x.rounds; };
  std::vector<ModelMember> members;
  auto rank = [&] {
    for (ModelMember& m : members) {
      m.points = m.rounds = 0;
      for (const ModelMember& o : members)
        if (o.seq != m.seq) {
          const auto [p, r] = against(m.hash, o.hash);
          m.points += p;
          m.rounds += r;
        }
    }
    std::sort(members.begin(), members.end(), above);
    for (std::size_t i = 0; i < members.size(); ++i)
      members[i].rank = i > 0 && sameScore(members[i - 1], members[i]) ? members[i - 1].rank : static_cast<int>(i) + 1;
  };

  // Challenge by challenge: the challenger's rank in the re-ranked table (0
  // when it is the one pushed off) and who was pushed off, as the store has them.
  const auto accepted = query(db, "SELECT seq, name, hash FROM warriors ORDER BY seq");
  ASSERT_GT(accepted.size(), 30u);
  const auto challenges = query(db,
                                "SELECT w.seq, coalesce(c.rank, 0), coalesce(p.seq, 0) FROM challenges c"
                                " JOIN warriors w ON w.id = c.warrior LEFT JOIN warriors p ON p.id = c.pushed_off"
                                " ORDER BY c.id");
  ASSERT_EQ(challenges.size(), accepted.size());
  std::set<std::string> pushed;
  for (std::size_t step = 0; step < accepted.size(); ++step) {
    const auto& row = accepted[step];
    const int64_t newcomer = std::stoll(row[0]);
    members.push_back({newcomer, row[1], row[2]});
    rank();
    int64_t off = 0;
    if (members.size() > 20) {
      off = members.back().seq;
      pushed.insert(members.back().name);
      members.pop_back();
    }
    int challengerRank = 0;
    for (const ModelMember& m : members)
      if (m.seq == newcomer) challengerRank = m.rank;
    for (ModelMember& m : members)
      if (m.seq != newcomer) ++m.age;
    EXPECT_EQ(challenges[step], (std::vector<std::string>{row[0], std::to_string(challengerRank), std::to_string(off)}))
        << "challenge of " << row[1] << " (submission, rank, pushed off)";
  }
  rank();  // the status ranks the members that stayed among themselves
  const Json kept = status(db, "h88", scratch);
  ASSERT_EQ(kept["members"].size(), members.size());
  ASSERT_EQ(members.size(), 20u);
  for (std::size_t i = 0; i < members.size(); ++i) {
    const Json& k = kept["members"][i];
    EXPECT_EQ(k["name"], members[i].name) << "rank " << i + 1;
    EXPECT_EQ(k["rank"], members[i].rank) << members[i].name;
    EXPECT_EQ(k["age"], members[i].age) << members[i].name;
    EXPECT_EQ(std::llround(k["score"].get<double>() * 100), std::llround(members[i].points * 10000.0 / members[i].rounds))
        << members[i].name;
  }
  std::set<std::string> off;
  for (const auto& row : query(db, "SELECT name FROM warriors WHERE state = 'off'")) off.insert(row[0]);
  EXPECT_EQ(off, pushed);
  // No pair is played twice: the challenges played exactly the stored pairs.
  EXPECT_EQ(query(db, "SELECT sum(played) FROM challenges")[0][0], std::to_string(pairs.size()));

  // Every stored counter is what the library gives those two warriors, in
  // the order they were played, under the hill's settings with the stored seed.
  std::map<std::string, std::string> sources;
  for (const auto& row : query(db, "SELECT hash, source FROM warriors")) sources[row[0]] = row[1];
  const auto stored = query(db, "SELECT first, second, seed, rounds, first_wins, second_wins, ties FROM pairs");
  ASSERT_EQ(stored.size(), pairs.size());
  std::vector<std::string> replayed(stored.size());
  std::atomic<std::size_t> next{0};
  auto replay = [&] {
    korvo::Settings mine = settings;
    if (korvo::checkSettings(mine)) return;
    for (std::size_t i = next++; i < stored.size(); i = next++) {
      const auto& row = stored[i];
      const korvo::Assembly a = korvo::assembleString(sources[row[0]], mine);
      const korvo::Assembly b = korvo::assembleString(sources[row[1]], mine);
      if (!a.warrior || !b.warrior) continue;
      korvo::PlayOptions how;
      how.seed = static_cast<int32_t>(std::stoll(row[2]));
      const korvo::MatchResult r = korvo::playMatch({*a.warrior, *b.warrior}, mine, how);
      replayed[i] = std::to_string(r.roundsPlayed) + " " + std::to_string(r.wins(0)) + " " +
                    std::to_string(r.wins(1)) + " " + std::to_string(r.ties(0));
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(replay);
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < stored.size(); ++i)
    EXPECT_EQ(replayed[i], stored[i][3] + " " + stored[i][4] + " " + stored[i][5] + " " + stored[i][6])
        << "pair " << stored[i][0].substr(0, 12) << " " << stored[i][1].substr(0, 12) << " seed " << stored[i][2];
}

// Ten rounds a pair: these cases test the rules of submission, not the figures.
TEST(KeptHill, SubmissionsRefusedReplacedAndRemoved) {
  Scratch scratch;
  const std::string db = scratch.path("hills.db");
  ASSERT_EQ(hill({"create", db, "t", "--size", "3", "-r", "10", "--seed", "5"}, scratch).status, 0);
  const std::string imp = scratch.write("imp.red", warrior("Imp", "mov 0, 1\n", "t"));
  const std::string dwarf = scratch.write(
      "dwarf.red", warrior("Dwarf", "start add #4, bomb\n mov bomb, @bomb\n jmp start\nbomb dat #0, #0\nend start\n", "t"));
  const hilltest::Result first = hill({"submit", db, imp, dwarf}, scratch);
  ASSERT_EQ(first.status, 0) << first.err;
  const std::size_t at = first.out.find("token: ");
  ASSERT_NE(at, std::string::npos);
  const std::string impToken = first.out.substr(at + 7, 64);

  struct Case {
    const char* what;
    std::string name, body;
    std::vector<std::string> extra;
    bool accepted;
    const char* message;
  };
  const Case cases[] = {
      {"the same file again", "Imp", "mov 0, 1\n", {}, false, "same code"},
      {"the same code under another name and label", "Runner", "go mov.i $0, $1\nend go\n", {}, false, "same code"},
      {"a taken name without the token", "Imp", "mov 0, 2\n", {}, false, "taken"},
      {"a taken name with a wrong token", "Imp", "mov 0, 2\n", {"--token", std::string(64, 'a')}, false, "taken"},
      {"a token for a name nobody holds", "Nobody", "mov 0, 3\n", {"--token", impToken}, false, "belongs to no member"},
      {"a warrior that does not assemble", "Broken", "mov 0\nfoo bar\n", {}, false, "does not assemble"},
      {"a new version with the member's token", "Imp", "mov 0, 2\n", {"--token", impToken}, true, ""},
  };
  for (const Case& c : cases) {
    const std::string file = scratch.write("case.red", warrior(c.name, c.body, "t"));
    std::vector<std::string> args = {"submit", db};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    args.push_back(file);
    const hilltest::Result r = hill(args, scratch);
    EXPECT_EQ(r.status == 0, c.accepted) << c.what << ": " << r.err;
    if (!c.accepted) {
      EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    }
  }
  // The new Imp took the old one's place; the old one is kept as replaced.
  EXPECT_EQ(status(db, "t", scratch)["members"].size(), 2u);
  EXPECT_EQ(query(db, "SELECT count(*) FROM warriors WHERE name = 'Imp' AND state = 'replaced'")[0][0], "1");
  // The source is kept byte for byte, as submitted.
  EXPECT_EQ(query(db, "SELECT source FROM warriors WHERE name = 'Dwarf'")[0][0], hilltest::readFile(dwarf));

  const hilltest::Result gone = hill({"remove", db, "t", "Dwarf", "--note", "by request"}, scratch);
  EXPECT_EQ(gone.status, 0) << gone.err;
  EXPECT_EQ(memberNames(status(db, "t", scratch)), std::vector<std::string>{"Imp"});
  EXPECT_EQ(query(db, "SELECT kind, warrior, note FROM events WHERE kind = 'removed'"),
            (std::vector<std::vector<std::string>>{{"removed", "Dwarf", "by request"}}));
  EXPECT_NE(hill({"remove", db, "t", "Dwarf"}, scratch).status, 0);
  // A removed warrior's code may come back: it is no longer on the hill.
  EXPECT_EQ(hill({"submit", db, dwarf}, scratch).status, 0);
}

TEST(KeptHill, InfiniteHillKeepsEveryoneAndAHillNamedByItsLine) {
  Scratch scratch;
  const std::string db = scratch.path("hills.db");
  ASSERT_EQ(hill({"create", db, "inf", "--size", "0", "-r", "4"}, scratch).status, 0);
  ASSERT_EQ(hill({"create", db, "other", "--size", "1", "-r", "4"}, scratch).status, 0);
  std::vector<std::string> args = {"submit", db};
  for (int i = 1; i <= 6; ++i)
    args.push_back(scratch.write("w" + std::to_string(i) + ".red",
                                 warrior("W" + std::to_string(i), "mov 0, " + std::to_string(i) + "\n", "inf")));
  args.push_back(scratch.write("x.red", warrior("X", "mov 0, 1\n", "other")));
  const hilltest::Result r = hill(args, scratch);
  ASSERT_EQ(r.status, 0) << r.err;
  const Json inf = status(db, "inf", scratch);
  ASSERT_EQ(inf["members"].size(), 6u);
  // Ages: the first has survived five challenges, the last none.
  std::multiset<int> ages;
  for (const Json& m : inf["members"]) ages.insert(m["age"].get<int>());
  EXPECT_EQ(ages, (std::multiset<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(memberNames(status(db, "other", scratch)), std::vector<std::string>{"X"});
  // No ;redcode-KEY and no --hill: refused with the way out named.
  const hilltest::Result none = hill({"submit", db, scratch.write("n.red", warrior("N", "mov 0, 1\n"))}, scratch);
  EXPECT_NE(none.status, 0);
  EXPECT_NE(none.err.find("--hill"), std::string::npos);
}

// Several warriors in one command: each line tells the rank its warrior had
// when its own challenge was committed, not the rank after the whole queue.
TEST(KeptHill, SubmittingSeveralTellsEachRankAsItsChallengeEnds) {
  Scratch scratch;
  const std::string db = scratch.path("hills.db");
  ASSERT_EQ(hill({"create", db, "inf", "--size", "0", "-r", "4", "--seed", "8"}, scratch).status, 0);
  ASSERT_EQ(hill({"create", db, "one", "--size", "1", "-r", "4", "--seed", "8"}, scratch).status, 0);
  std::vector<std::string> args = {"submit", db};
  for (int i = 1; i <= 3; ++i)
    args.push_back(scratch.write("w" + std::to_string(i) + ".red",
                                 warrior("W" + std::to_string(i), "mov 0, " + std::to_string(i) + "\n", "inf")));
  // On a hill of one, a dwarf bombs an imp off; the imp that follows it
  // cannot stay.
  args.push_back(scratch.write(
      "dwarf.red", warrior("Dwarf", "start add #4, bomb\n mov bomb, @bomb\n jmp start\nbomb dat #0, #0\nend start\n", "one")));
  args.push_back(scratch.write("imp.red", warrior("Imp", "mov 0, 1\n", "one")));
  const hilltest::Result r = hill(args, scratch);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1)
    if (r.out.find("token: ", at) > end) lines.push_back(r.out.substr(at, end - at));
  const Json last = status(db, "inf", scratch);
  std::string w3Rank;
  for (const Json& m : last["members"])
    if (m["name"] == "W3") w3Rank = std::to_string(m["rank"].get<int>());
  EXPECT_EQ(lines, (std::vector<std::string>{"inf: \"W1\" is rank 1 of 1", lines.size() > 1 ? lines[1] : "",
                                             "inf: \"W3\" is rank " + w3Rank + " of 3", "one: \"Dwarf\" is rank 1 of 1",
                                             "one: \"Imp\" did not stay (pushed off at once)"}))
      << r.out;
  EXPECT_TRUE(lines.size() > 1 && lines[1].rfind("inf: \"W2\" is rank ", 0) == 0 &&
              lines[1].size() > 5 && lines[1].substr(lines[1].size() - 5) == " of 2")
      << r.out;
}

TEST(KeptHill, APrivateHillShowsNoSourceAPublicOneDoes) {
  Scratch scratch;
  const std::string db = scratch.path("hills.db");
  ASSERT_EQ(hill({"create", db, "closed", "-r", "2"}, scratch).status, 0);
  ASSERT_EQ(hill({"create", db, "open", "-r", "2", "--public"}, scratch).status, 0);
  const std::string secret = "; the secret plan zq7\n";
  for (const char* key : {"closed", "open"}) {
    ASSERT_EQ(hill({"submit", db, scratch.write("a.red", warrior("<b>A</b>", secret + "mov 0, 1\n", key))}, scratch).status, 0);
    ASSERT_EQ(hill({"submit", db, scratch.write("b.red", warrior("B", secret + "mov 0, 2\n", key))}, scratch).status, 0);
  }
  for (const char* key : {"closed", "open"}) {
    const std::string pages = scratch.path(std::string("pages-") + key);
    ASSERT_EQ(hill({"pages", db, key, pages}, scratch).status, 0);
    std::string all = hill({"status", db, key, "--json"}, scratch).out + hill({"status", db, key}, scratch).out +
                      hill({"status", db, key, "--csv"}, scratch).out;
    for (const auto& entry : std::filesystem::directory_iterator(pages)) {
      const std::string page = hilltest::readFile(entry.path().string());
      all += page;
      EXPECT_EQ(page.find("<b>A</b>"), std::string::npos) << entry.path();  // names are escaped
    }
    EXPECT_EQ(all.find("zq7") != std::string::npos, std::string(key) == "open") << key;
  }
}

// Ten rounds a pair: what is tested is that a kill leaves the store whole.
TEST(KeptHill, KilledAtRandomMomentsEveryChallengeIsDoneOnce) {
  if (!hilltest::haveSharedWarriors()) GTEST_SKIP() << "the shared warriors are not beside the source tree";
  Scratch scratch;
  const std::vector<std::string> files = hilltest::hill88(60);
  const std::vector<std::string> twenty(files.begin() + 40, files.end());
  const std::string calm = scratch.path("calm.db"), killed = scratch.path("killed.db");
  for (const std::string& db : {calm, killed})
    ASSERT_EQ(hill({"create", db, "k", "--size", "8", "-r", "10", "--seed", "99"}, scratch).status, 0);
  for (const std::string& f : twenty) hill({"submit", calm, "--hill", "k", "-j", "2", f}, scratch);

  std::random_device device;
  const unsigned seed = device();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay(0, 120);
  int kills = 0;
  for (const std::string& f : twenty) {
    // Until this warrior is in the store (queued or played), or refused as the calm run refused it.
    // On a loaded machine a submission may be killed before it stores anything
    // fifty times over; the last try is left to finish, so the test stays about
    // what a kill leaves behind, not about how busy the machine is.
    constexpr int TRIES = 50;
    for (int attempt = 0; attempt < TRIES; ++attempt) {
      const bool lastTry = attempt == TRIES - 1;
      const hilltest::Result r =
          lastTry ? hill({"submit", killed, "--hill", "k", "-j", "2", f}, scratch)
                  : hill({"submit", killed, "--hill", "k", "-j", "2", f}, scratch,
                         std::chrono::milliseconds(delay(random)), SIGKILL);
      kills += r.status == 128 + SIGKILL ? 1 : 0;
      if (r.status != 128 + SIGKILL) break;
      const std::string source = hilltest::readFile(f);
      bool stored = false;
      for (const auto& row : query(killed, "SELECT source FROM warriors")) stored = stored || row[0] == source;
      if (stored) break;
    }
  }
  const hilltest::Result last = hill({"resume", killed, "-j", "2"}, scratch);
  ASSERT_EQ(last.status, 0) << last.err;
  SCOPED_TRACE("random seed " + std::to_string(seed) + ", " + std::to_string(kills) + " kills");
  std::printf("%d kills (random seed %u)\n", kills, seed);
  std::fflush(stdout);
  EXPECT_EQ(query(killed, "PRAGMA integrity_check")[0][0], "ok");
  EXPECT_EQ(query(killed, "SELECT count(*) FROM challenges WHERE state != 'done'")[0][0], "0");
  EXPECT_EQ(query(killed, "SELECT count(*), count(DISTINCT warrior) FROM challenges"),
            query(calm, "SELECT count(*), count(DISTINCT warrior) FROM challenges"));
  EXPECT_EQ(query(killed, "SELECT sum(played) FROM challenges"), query(killed, "SELECT count(*) FROM pairs"));
  const char* same = "SELECT seq, name, hash, state, age FROM warriors ORDER BY seq";
  EXPECT_EQ(query(killed, same), query(calm, same));
  const char* counters = "SELECT first, second, seed, rounds, first_wins, second_wins, ties FROM pairs ORDER BY 1, 2";
  EXPECT_EQ(query(killed, counters), query(calm, counters));
  Json a = status(killed, "k", scratch), b = status(calm, "k", scratch);
  for (Json* j : {&a, &b})
    for (Json& m : (*j)["members"]) m.erase("submitted");
  EXPECT_EQ(a, b);
}

// Each member's interval comes from its stored pairs as the round robin's
// does (whose figures are worked out by hand in its own tests), seen from that
// member's side, and every form of the status and both kinds of page show it.
TEST(KeptHill, StatusAndPagesShowEachScoresInterval) {
  Scratch scratch;
  const std::string db = scratch.path("hills.db");
  ASSERT_EQ(hill({"create", db, "ci", "--size", "0", "-r", "20", "--seed", "11"}, scratch).status, 0);
  std::vector<std::string> args = {"submit", db, "--hill", "ci"};
  for (const char* w : {"copier", "dwarf", "imp", "lookout"})
    args.push_back(std::string(KORVO_SOURCE_DIR) + "/examples/" + w + ".red");
  const hilltest::Result submitted = hill(args, scratch);
  ASSERT_EQ(submitted.status, 0) << submitted.err;
  std::map<std::string, korvo::hill::Spread> spreads;
  std::map<std::string, int64_t> points, opponents;
  for (const auto& row : query(db, "SELECT a.name, b.name, p.rounds, p.first_wins, p.second_wins, p.ties FROM pairs p "
                                   "JOIN warriors a ON a.hash = p.first JOIN warriors b ON b.hash = p.second")) {
    const int64_t rounds = std::stoll(row[2]), aWins = std::stoll(row[3]), bWins = std::stoll(row[4]),
                  ties = std::stoll(row[5]);
    spreads[row[0]].add(rounds, aWins, ties);
    spreads[row[1]].add(rounds, bWins, ties);
    points[row[0]] += 3 * aWins + ties;
    points[row[1]] += 3 * bWins + ties;
    ++opponents[row[0]];
    ++opponents[row[1]];
  }
  const Json kept = status(db, "ci", scratch);
  const std::string table = hill({"status", db, "ci"}, scratch).out;
  const std::string csv = hill({"status", db, "ci", "--csv"}, scratch).out;
  EXPECT_EQ(csv.substr(0, csv.find('\n')), "rank,score,wins,losses,ties,rounds,name,author,age,score_low,score_high");
  const std::string pages = scratch.path("pages");
  ASSERT_EQ(hill({"pages", db, "ci", pages}, scratch).status, 0);
  const std::string index = hilltest::readFile(pages + "/index.html");
  ASSERT_EQ(kept["members"].size(), 4u);
  bool someWidth = false;
  for (const Json& m : kept["members"]) {
    const std::string name = m["name"].get<std::string>();
    ASSERT_EQ(opponents[name], 3) << name;
    const korvo::hill::Interval want = spreads[name].around(points[name], 20, 3);
    someWidth = someWidth || want.high > want.low;
    EXPECT_EQ(std::lround(m["score_low"].get<double>() * 100), want.low) << name;
    EXPECT_EQ(std::lround(m["score_high"].get<double>() * 100), want.high) << name;
    const std::string shown = korvo::hill::intervalText(want);
    // The text row ends with the age and then the interval.
    const std::size_t row = table.find(name);
    ASSERT_NE(row, std::string::npos) << name;
    const std::string line = table.substr(row, table.find('\n', row) - row);
    const std::string tail = " " + std::to_string(m["age"].get<int>()) + "  " + std::string(13 - shown.size(), ' ') + shown;
    EXPECT_EQ(line.substr(line.size() - std::min(line.size(), tail.size())), tail) << table;
    const std::string low = korvo::hill::fixedPoint(want.low, 2), high = korvo::hill::fixedPoint(want.high, 2);
    EXPECT_NE(csv.find("," + std::to_string(m["age"].get<int>()) + "," + low + "," + high + "\n"), std::string::npos)
        << name << " in\n" << csv;
    EXPECT_NE(index.find(">" + shown + "<"), std::string::npos) << name;
    EXPECT_NE(hilltest::readFile(pages + "/warrior-" + std::to_string(m["id"].get<int>()) + ".html")
                  .find("95% interval " + shown),
              std::string::npos)
        << name;
  }
  EXPECT_TRUE(someWidth) << "every pair ended alike: the fixture shows nothing";
  EXPECT_NE(table.find("   score  age   95% interval\n"), std::string::npos) << table;
}

// Only create makes a store: the commands that change one refuse a path
// where there is none, and leave nothing there.
TEST(KeptHill, OnlyCreateMakesAStore) {
  Scratch scratch;
  const std::string missing = scratch.path("misspelt.db");
  const std::string source = scratch.write("a.red", warrior("A", "mov 0, 1\n", "t"));
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"submit", missing, source}, {"remove", missing, "t", "A"}, {"resume", missing}, {"status", missing, "t"}}) {
    const hilltest::Result r = hill(args, scratch);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_NE(r.err.find("cannot open the store"), std::string::npos) << args[0] << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(missing)) << args[0];
  }
  EXPECT_EQ(hill({"create", missing, "t"}, scratch).status, 0);
  EXPECT_EQ(hill({"submit", missing, source}, scratch).status, 0);
}

TEST(KeptHill, AStoreOfANewerLayoutIsRefused) {
  Scratch scratch;
  const std::string db = scratch.path("hills.db");
  ASSERT_EQ(hill({"create", db, "t"}, scratch).status, 0);
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(h, "PRAGMA user_version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(h);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"status", db, "t"}, {"list", db}, {"submit", db, scratch.write("a.red", warrior("A", "mov 0, 1\n", "t"))}}) {
    const hilltest::Result r = hill(args, scratch);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_NE(r.err.find("newer korvo-hill (store layout 99"), std::string::npos) << r.err;
  }
  // Something that is not a store is refused too, and left as it was.
  const std::string text = scratch.write("notes.txt", "hello\n");
  EXPECT_NE(hill({"status", text, "t"}, scratch).status, 0);
  EXPECT_EQ(hilltest::readFile(text), "hello\n");
}

}  // namespace
