// A counted batch gives, round by round, what korvo-view's recording of the
// same round shows: who was alive at its end, for how many cycles each
// warrior lived, the most processes it held, the cells it wrote and the cells
// it executed. And counting changes no result.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "korvo/korvo.h"
#include "view_fixture.h"

namespace {

using namespace view_test;

// What korvo-view's recorder reports of one round, counted from its turns.
class Numbers : public korvo::RoundObserver {
 public:
  void roundBegins(const korvo::RecordedRound& round) override {
    // The encoder gets every event too, because its deaths() and info() supply the cycle figures
    // once the round is over.
    encoder.roundBegins(round);
    const size_t count = size_t(round.warriors());
    // A warrior that never splits is expected to report 1, so the maximum starts there and not at
    // 0.
    most.assign(count, 1);
    written.assign(count, {});
    executed.assign(count, {});
  }
  void turnTaken(const korvo::Turn& turn, const korvo::RecordedRound& round) override {
    encoder.turnTaken(turn, round);
    const size_t w = size_t(turn.warrior);
    // Sets, since the count is of distinct cells: a loop running the same three cells a thousand
    // times adds 3, and a cell written twice adds 1.
    executed[w].insert(turn.pc);
    for (int k = 0; k < turn.writes; ++k) written[w].insert(turn.written[k]);
    most[w] = std::max(most[w], turn.processCount);
  }

  korvo::view::Encoder encoder;
  std::vector<int32_t> most;
  std::vector<std::set<int32_t>> written, executed;
};

// One battle told twice, once for the command line and once for the library. The two forms must
// agree, and settings.WARRIORS must equal the number of files, or the two sides play different
// battles.
struct Case {
  std::vector<std::string> files;
  std::vector<std::string> options;  // korvo's, as korvo-view takes them
  korvo::Settings settings;          // the same for the library
  int32_t seed;
};

korvo::Settings settingsOf(int32_t rounds, int32_t warriors) {
  korvo::Settings s;
  s.ROUNDS = rounds;
  s.WARRIORS = warriors;
  return s;
}

korvo::Settings limited(int32_t rounds, int32_t warriors) {
  korvo::Settings s = settingsOf(rounds, warriors);
  s.MAXCYCLES = 20000;
  s.MAXPROCESSES = 64;
  s.MINDISTANCE = 400;
  return s;
}

// The same limits as limited() sets: -c is MAXCYCLES, -p MAXPROCESSES and -d MINDISTANCE. Change a
// number in both places or in neither.
const std::vector<std::string> limitedOptions = {"-c", "20000", "-p", "64", "-d", "400"};

// Pairs and melees of stones, papers, imps and scanners, under the default
// settings and under limits that bite: few processes, short rounds.
std::vector<Case> cases() {
  std::vector<Case> c = {
      {{hill + "coke.red", hill + "blanket.red"}, {"-r", "4"}, settingsOf(4, 2), 5},
      {{hill + "asianflu.red", hill + "appleseed.red"}, {"-r", "3"}, settingsOf(3, 2), 11},
      {{hill + "bomber.red", hill + "backimp.red"}, {"-r", "3"}, settingsOf(3, 2), 77},
      {{hill + "acidrain.red", hill + "alien22.red", hill + "sting2.red"}, {"-r", "4"}, settingsOf(4, 3), 123},
      {{hill + "acidrain.red", hill + "bomber.red", hill + "backimp.red", hill + "coke.red"},
       {"-r", "3"},
       settingsOf(3, 4),
       3},
  };
  const std::vector<std::string> melee = {hill + "blanket.red", hill + "coke.red", hill + "backimp.red",
                                          hill + "asianflu.red", hill + "appleseed.red"};
  std::vector<std::string> options = {"-r", "5"};
  options.insert(options.end(), limitedOptions.begin(), limitedOptions.end());
  // The 5 after -r and the first 5 of limited() are the rounds; the second 5 is the length of
  // melee.
  c.push_back({melee, options, limited(5, 5), 2027});
  options = {"-r", "4"};
  options.insert(options.end(), limitedOptions.begin(), limitedOptions.end());
  c.push_back({{hill + "coke.red", hill + "backimp.red"}, options, limited(4, 2), 8});
  return c;
}

class CountedRounds : public ViewTest {};

TEST_F(CountedRounds, AreTheRoundsKorvoViewRecords) {
  if (!haveHill()) GTEST_SKIP() << "the shared warriors are not at " << hill;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.files.back() + " and " + std::to_string(c.files.size() - 1) + " more");
    std::vector<korvo::Warrior> warriors;
    for (const std::string& f : c.files) {
      korvo::Assembly a = korvo::assembleFile(f, c.settings);
      // Stops the test here, since the next line dereferences the warrior.
      ASSERT_TRUE(a.warrior) << a.diagnostics;
      warriors.push_back(*a.warrior);
    }
    const int32_t count = int32_t(warriors.size()), rounds = c.settings.ROUNDS;
    // The battle as the second of two, so its seed comes from index 1.
    korvo::BatchOptions how{.seed = c.seed, .threads = 2, .countRounds = true};
    const korvo::BatchResult counted = korvo::evaluateBattles({warriors, warriors}, c.settings, how);
    ASSERT_EQ(counted.status, korvo::STATUS_OK) << counted.error;
    const korvo::RoundCounts& n = counted.perRound;
    ASSERT_EQ(n.battles, 2);
    ASSERT_EQ(n.rounds, rounds);
    ASSERT_EQ(n.warriors, count);
    // One entry for each battle, round and warrior: five rounds of five warriors give 2 * 5 * 5 =
    // 50.
    ASSERT_EQ(n.cycles.size(), size_t(2 * rounds * count));

    std::vector<std::string> args = c.options;
    args.insert(args.end(), c.files.begin(), c.files.end());
    std::vector<double> share(size_t(count), 0.0);
    for (int32_t round = 1; round <= rounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      // Set up afresh for each round, because playRecorded plays the rounds before the wanted one
      // itself and must start from the first. pairSeed with index 1 gives the seed of the batch's
      // second battle.
      ASSERT_TRUE(setUp(args, korvo::pairSeed(c.seed, 1)));
      Numbers seen;
      ASSERT_EQ(korvo::view::playRecorded(program, round, seen), 0);
      const std::vector<int64_t>& deaths = seen.encoder.deaths();
      const int64_t roundCycles = seen.encoder.info().cycles;
      int64_t lived = 0;
      // A negative death means the warrior was alive at the end, so it lived the whole round. The
      // sum must be complete before the next loop divides by it.
      for (int32_t w = 0; w < count; ++w) lived += deaths[size_t(w)] < 0 ? roundCycles : deaths[size_t(w)];
      for (int32_t w = 0; w < count; ++w) {
        SCOPED_TRACE("warrior " + std::to_string(w));
        // Entries run by battle, then round, then warrior, and rounds count from 1 here. With 4
        // rounds and 2 warriors, warrior 1 in round 3 of the second battle is at (4 + 3 - 1) * 2 +
        // 1 = 13 of 16.
        const size_t at = size_t((rounds + round - 1) * count + w);
        const bool alive = simState.warriors[size_t(w)].processCount > 0;
        EXPECT_EQ(n.survived[at], alive ? 1 : 0);
        // The engine's process count and the encoder's deaths must agree, as the lines below take
        // survival from one and the cycle of death from the other.
        EXPECT_EQ(alive, deaths[size_t(w)] < 0);
        EXPECT_EQ(n.cycles[at], alive ? roundCycles : deaths[size_t(w)]);
        EXPECT_EQ(n.processes[at], seen.most[size_t(w)]);
        EXPECT_EQ(n.written[at], int32_t(seen.written[size_t(w)].size()));
        EXPECT_EQ(n.executed[at], int32_t(seen.executed[size_t(w)].size()));
        // The warrior's part of all cycles lived in the round, averaged over the rounds. If one of
        // two dies at cycle 20000 and the other lives all 80000, the parts are 0.2 and 0.8; over 4
        // rounds this round adds 0.05 and 0.2.
        share[size_t(w)] += double(alive ? roundCycles : deaths[size_t(w)]) / double(lived) / rounds;
      }
    }
    // Shares are held per battle and warrior, not per round, so the second battle's begin at
    // count.
    for (int32_t w = 0; w < count; ++w)
      EXPECT_DOUBLE_EQ(counted.survivalShare[size_t(count + w)], share[size_t(w)]);

    // Not counted, the same battles give the same results.
    how.countRounds = false;
    // Neither thread count is the 2 used above, so the results must not depend on the threads
    // either.
    for (int32_t threads : {1, 3}) {
      how.threads = threads;
      const korvo::BatchResult plain = korvo::evaluateBattles({warriors, warriors}, c.settings, how);
      ASSERT_EQ(plain.status, korvo::STATUS_OK) << plain.error;
      EXPECT_EQ(plain.wins, counted.wins);
      EXPECT_EQ(plain.losses, counted.losses);
      EXPECT_EQ(plain.ties, counted.ties);
      EXPECT_EQ(plain.scores, counted.scores);
      EXPECT_TRUE(plain.perRound.cycles.empty());
      EXPECT_TRUE(plain.survivalShare.empty());
    }
  }
}

}  // namespace
