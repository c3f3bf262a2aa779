// Batches: every entry is the Match of its warriors with the entry's derived
// seed, whatever the number of threads, and with the fixed series it is what
// the korvo program prints for the same warriors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "korvo/korvo.h"
#include "run_korvo.h"

namespace {

using korvo::testing_lib::runKorvo;
using korvo::testing_lib::Scratch;

// The closing slash matters: file names are appended to this path directly.
const std::string HILL = std::string(KORVO_SHARED_DIR) + "/warriors/hill88/";

// One file stands for the whole folder. If dwarf.red is readable the tests run, and any other file
// that cannot be assembled shows up as a failure in load.
bool haveHill() { return access((HILL + "dwarf.red").c_str(), R_OK) == 0; }

// A file that does not assemble is reported and left out, so the list comes back shorter and later
// warriors move up a place. The check is an EXPECT because gtest's ASSERT macros need a function
// returning void. Pass the same settings the battles will use: a batch refuses warriors assembled
// for others.
std::vector<korvo::Warrior> load(const std::vector<std::string>& files, const korvo::Settings& s) {
  std::vector<korvo::Warrior> all;
  for (const std::string& f : files) {
    korvo::Assembly a = korvo::assembleFile(HILL + f, s);
    EXPECT_EQ(a.status, korvo::STATUS_OK) << f << "\n" << a.diagnostics;
    if (a.warrior) all.push_back(*a.warrior);
  }
  return all;
}

// Case 0 changes only the number of rounds. Whatever case 1 changes must also appear among the
// program's options in FixedSeriesIsWhatTheProgramPrints, or library and program would play
// different matches.
korvo::Settings pairSettings(int which) {
  korvo::Settings s;
  s.ROUNDS = 6;
  if (which == 1) {  // few processes, short rounds, far apart: other placements, other fates
    s.MINDISTANCE = 400;
    s.MAXCYCLES = 8000;
    s.MAXPROCESSES = 64;
    s.ROUNDS = 9;
  }
  return s;
}

// The number after "scores " on the warrior's plain result line.
int32_t plainScore(const std::string& line) {
  // The searched text is 8 characters long, so at + 8 is where the number begins, and atol stops
  // at the first character after it: "... scores 11" gives 11. A line without the text gives
  // INT32_MIN, which cannot pass for an ordinary score.
  const size_t at = line.find(" scores ");
  return at == std::string::npos ? INT32_MIN : int32_t(std::atol(line.c_str() + at + 8));
}

// 1 has to come first: PairsAreMatchesWithTheDerivedSeeds keeps that result as the reference for
// the other counts.
std::vector<int> threadCounts() { return {1, 2, 8, 0}; }

// Compares only the per-warrior arrays. Status and the numbers of battles are left to the caller.
void expectSameArrays(const korvo::BatchResult& a, const korvo::BatchResult& b) {
  EXPECT_EQ(a.wins, b.wins);
  EXPECT_EQ(a.losses, b.losses);
  EXPECT_EQ(a.ties, b.ties);
  EXPECT_EQ(a.scores, b.scores);
  EXPECT_EQ(a.rounds, b.rounds);
}

TEST(Batch, PairsAreMatchesWithTheDerivedSeeds) {
  if (!haveHill()) GTEST_SKIP() << "the players' warriors are not in ../shared/warriors";
  for (int which : {0, 1}) {
    SCOPED_TRACE(which);
    korvo::Settings s = pairSettings(which);
    const auto candidates = load({"dwarf.red", "mice.red", "tiedie.red", "impring.red"}, s);
    const auto opponents = load({"vampire.red", "stone88.red", "flashpaper.red"}, s);
    korvo::BatchResult first;
    for (int threads : threadCounts()) {
      SCOPED_TRACE(threads);
      const korvo::BatchResult r = korvo::evaluatePairs(candidates, opponents, s, {.seed = 4242, .threads = threads});
      ASSERT_EQ(r.status, korvo::STATUS_OK) << r.error;
      EXPECT_EQ(r.rows, 4);
      EXPECT_EQ(r.columns, 3);
      EXPECT_EQ(r.battles, 12);
      EXPECT_EQ(r.battlesPlayed, 12);
      EXPECT_FALSE(r.interrupted);
      if (threads == 1) {
        first = r;
        continue;
      }
      expectSameArrays(r, first);
    }
    // A single Match plays all twelve pairs in turn, so the comparison also requires that nothing
    // of one play carries over into the next.
    korvo::Match match;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 3; ++j) {
        // Row by row, a candidate to a row: candidate 2 against opponent 1 is entry 2 x 3 + 1 = 7.
        // The same number picks the array slot and derives the seed, so a change of layout would
        // change the battles as well.
        const size_t e = size_t(i * 3 + j);
        const korvo::MatchResult m =
            match.play({candidates[i], opponents[j]}, s, {.seed = korvo::pairSeed(4242, int64_t(e))});
        ASSERT_EQ(m.status, korvo::STATUS_OK) << m.error;
        EXPECT_EQ(first.wins[e], m.wins(0)) << i << "," << j;
        EXPECT_EQ(first.losses[e], m.losses(0));
        EXPECT_EQ(first.ties[e], m.ties(0));
        EXPECT_EQ(first.scores[e], plainScore(m.resultLines[0]));
        // With 6 rounds, 3 wins, 2 ties and 1 loss make 3 x 3 + 2 = 11.
        EXPECT_EQ(first.scores[e], 3 * m.wins(0) + m.ties(0));  // the hill score
        EXPECT_EQ(first.rounds[e], s.ROUNDS);
      }
  }
}

TEST(Batch, FixedSeriesIsWhatTheProgramPrints) {
  if (!haveHill()) GTEST_SKIP() << "the players' warriors are not in ../shared/warriors";
  Scratch scratch;
  struct Case {
    int which;
    std::string formula;
  };
  for (const Case& c : {Case{0, ""}, Case{1, "W*10-S"}}) {
    korvo::Settings s = pairSettings(c.which);
    s.fixedSeries = 1;
    // These options repeat the fields of s for the program. The two sides can only agree while
    // each field that differs from the program's own default is passed here.
    std::vector<std::string> options = {"-f", "-r", std::to_string(s.ROUNDS), "-c", std::to_string(s.MAXCYCLES),
                                        "-p", std::to_string(s.MAXPROCESSES)};
    if (s.MINDISTANCE != 0) options.insert(options.end(), {"-d", std::to_string(s.MINDISTANCE)});
    if (!c.formula.empty()) {
      s.scoreFormula = c.formula;
      options.insert(options.end(), {"-=", c.formula});
    }
    const std::vector<std::string> cFiles = {"mice.red", "juggernaut.red"}, oFiles = {"vampire.red", "dwarf.red"};
    // Loaded only now that s is complete, so the warriors are assembled with the very settings
    // they are played with.
    const auto candidates = load(cFiles, s), opponents = load(oFiles, s);
    for (int threads : threadCounts()) {
      const korvo::BatchResult r = korvo::evaluatePairs(candidates, opponents, s, {.seed = 1, .threads = threads});
      ASSERT_EQ(r.status, korvo::STATUS_OK) << r.error;
      for (size_t i = 0; i < cFiles.size(); ++i)
        for (size_t j = 0; j < oFiles.size(); ++j) {
          SCOPED_TRACE(cFiles[i] + " " + oFiles[j] + " threads " + std::to_string(threads));
          if (threads != 1) continue;  // the same arrays are held against each other below
          std::vector<std::string> args = {"-b", "-k"};
          args.insert(args.end(), options.begin(), options.end());
          args.insert(args.end(), {HILL + cFiles[i], HILL + oFiles[j]});
          const auto koth = runKorvo(scratch, args);
          ASSERT_EQ(koth.status, 0) << koth.err;
          const size_t e = i * oFiles.size() + j;
          // Two warriors: each KotH line is wins and ties.
          const std::string expected = std::to_string(r.wins[e]) + " " + std::to_string(r.ties[e]) + "\n" +
                                       std::to_string(r.losses[e]) + " " + std::to_string(r.ties[e]) + "\n";
          // Both lines are built from the candidate's side alone: with two warriors, the
          // opponent's wins are the candidate's losses, and a tie counts for both.
          EXPECT_EQ(koth.out, expected);
          // Takes out "-k", the second argument, and leaves the rest as it was. The same match
          // then prints plain result lines, the first of which is the candidate's.
          args.erase(args.begin() + 1);
          const auto plain = runKorvo(scratch, args);
          EXPECT_EQ(plainScore(plain.out.substr(0, plain.out.find('\n'))), r.scores[e]);
        }
      // At one thread only the seed differs from r; at the other counts both the seed and the
      // threads do.
      const korvo::BatchResult one = korvo::evaluatePairs(candidates, opponents, s, {.seed = 99, .threads = 1});
      expectSameArrays(r, one);  // the seed plays no part
    }
  }
}

TEST(Batch, RoundRobinMirrorsEachPair) {
  if (!haveHill()) GTEST_SKIP() << "the players' warriors are not in ../shared/warriors";
  korvo::Settings s = pairSettings(0);
  const auto list = load({"dwarf.red", "mice.red", "tiedie.red", "vampire.red", "stone88.red"}, s);
  const korvo::BatchResult r = korvo::roundRobin(list, s, {.seed = -7, .threads = 3});
  ASSERT_EQ(r.status, korvo::STATUS_OK) << r.error;
  // Five warriors make 5 x 4 / 2 = 10 pairs, though the arrays have a slot for every row and
  // column.
  EXPECT_EQ(r.battles, 10);
  EXPECT_EQ(r.battlesPlayed, 10);
  expectSameArrays(r, korvo::roundRobin(list, s, {.seed = -7, .threads = 1}));
  korvo::Match match;
  for (int i = 0; i < 5; ++i) {
    const size_t d = size_t(i * 5 + i);
    // No warrior meets itself, so the diagonal stays zero. As counts are not negative, a sum of
    // zero means all four are.
    EXPECT_EQ(r.wins[d] + r.losses[d] + r.ties[d] + r.rounds[d], 0);
    for (int j = i + 1; j < 5; ++j) {
      // One battle fills two slots. For i = 1 and j = 3, e is 8 and mirror is 16: both come from
      // the match seeded with index 8, slot 16 as warrior 1 of that match saw it. The mirror index
      // derives no seed of its own.
      const size_t e = size_t(i * 5 + j), mirror = size_t(j * 5 + i);
      const korvo::MatchResult m = match.play({list[i], list[j]}, s, {.seed = korvo::pairSeed(-7, int64_t(e))});
      ASSERT_EQ(m.status, korvo::STATUS_OK);
      EXPECT_EQ(r.wins[e], m.wins(0));
      EXPECT_EQ(r.ties[e], m.ties(0));
      EXPECT_EQ(r.wins[mirror], m.wins(1));
      EXPECT_EQ(r.losses[mirror], m.losses(1));
      EXPECT_EQ(r.ties[mirror], m.ties(1));
      EXPECT_EQ(r.scores[mirror], plainScore(m.resultLines[1]));
    }
  }
}

TEST(Batch, BattlesOfManyWarriors) {
  if (!haveHill()) GTEST_SKIP() << "the players' warriors are not in ../shared/warriors";
  Scratch scratch;
  korvo::Settings s;
  // Must equal the length of each battle's list, or the batch is refused.
  s.WARRIORS = 3;
  s.ROUNDS = 8;
  const std::vector<std::vector<std::string>> files = {
      {"mice.red", "vampire.red", "tiedie.red"}, {"dwarf.red", "impring.red", "stone88.red"},
      {"emerald.red", "dwarf.red", "flashpaper.red"}};
  std::vector<std::vector<korvo::Warrior>> battles;
  for (const auto& f : files) battles.push_back(load(f, s));
  // Seeded: each battle is the Match with its seed.
  const korvo::BatchResult seeded = korvo::evaluateBattles(battles, s, {.seed = 5, .threads = 2});
  ASSERT_EQ(seeded.status, korvo::STATUS_OK) << seeded.error;
  EXPECT_EQ(seeded.rows, 3);
  EXPECT_EQ(seeded.columns, 3);
  expectSameArrays(seeded, korvo::evaluateBattles(battles, s, {.seed = 5, .threads = 8}));
  korvo::Match match;
  for (size_t b = 0; b < battles.size(); ++b) {
    // The seed's index is the battle's number, while the arrays hold a slot per warrior: warrior 2
    // of battle 1 is in slot 1 x 3 + 2 = 5, yet its seed comes from index 1.
    const korvo::MatchResult m = match.play(battles[b], s, {.seed = korvo::pairSeed(5, int64_t(b))});
    for (int w = 0; w < 3; ++w) {
      EXPECT_EQ(seeded.wins[b * 3 + w], m.wins(w));
      EXPECT_EQ(seeded.losses[b * 3 + w], m.losses(w));
      EXPECT_EQ(seeded.ties[b * 3 + w], m.ties(w));
    }
  }
  // Fixed series: korvo -f -k prints score, counters and losses for each.
  s.fixedSeries = 1;
  // Assembled afresh because s has changed since the first load.
  battles.clear();
  for (const auto& f : files) battles.push_back(load(f, s));
  for (int threads : threadCounts()) {
    const korvo::BatchResult r = korvo::evaluateBattles(battles, s, {.threads = threads});
    ASSERT_EQ(r.status, korvo::STATUS_OK) << r.error;
    if (threads != 1) continue;
    for (size_t b = 0; b < files.size(); ++b) {
      std::vector<std::string> args = {"-b", "-k", "-f", "-r", "8"};
      for (const auto& f : files[b]) args.push_back(HILL + f);
      const auto koth = runKorvo(scratch, args);
      ASSERT_EQ(koth.status, 0) << koth.err;
      std::string lines;
      const korvo::MatchResult m = match.play(battles[b], s);
      for (int w = 0; w < 3; ++w) {
        // The first and last columns come from the batch and the three between from a Match of the
        // same battle, so the text agrees only if program, batch and Match all played the same
        // series.
        lines += std::to_string(r.scores[b * 3 + w]) + " " + std::to_string(m.score[w][0]) + " " +
                 std::to_string(m.score[w][1]) + " " + std::to_string(m.score[w][2]) + " " +
                 std::to_string(r.losses[b * 3 + w]) + "\n";
        EXPECT_EQ(r.wins[b * 3 + w], m.wins(w));
      }
      EXPECT_EQ(koth.out, lines) << b;
    }
  }
}

TEST(Batch, RefusalsAreKorvosTexts) {
  korvo::Settings s;
  const korvo::Warrior imp = *korvo::assembleString(";name Imp\n;assert 1\nmov 0, 1\n", s).warrior;
  korvo::Settings other = s;
  other.CORESIZE = 4000;
  const korvo::Warrior elsewhere = *korvo::assembleString(";name Far\n;assert 1\nmov 0, 1\n", other).warrior;
  korvo::Settings bad = s;
  bad.CORESIZE = 0;
  // The check gets its own copy, so the batches below see the bad settings untouched, whatever it
  // does to its argument.
  korvo::Settings badChecked = bad;
  const korvo::Error expected = korvo::checkSettings(badChecked);
  ASSERT_TRUE(expected);
  korvo::Settings three = s;
  three.WARRIORS = 3;
  // At this many rounds, 20 x 20 pairs come to about 860 billion rounds to keep numbers for.
  korvo::Settings most = s;
  most.ROUNDS = 2147483647;
  const korvo::Warrior endless = *korvo::assembleString(";name Imp\n;assert 1\nmov 0, 1\n", most).warrior;
  struct Case {
    const char* label;
    korvo::BatchResult result;
    int status;
    std::string text;
  };
  // The batches run while this list is built, before the first check. The cases also fix an order:
  // bad settings are reported even with no warriors, and ahead of warriors assembled for other
  // settings. Places count through candidates and then opponents, so after two candidates the
  // first opponent is warrior 3.
  const std::vector<Case> cases = {
      {"refused setting", korvo::evaluatePairs({imp}, {imp}, bad), expected.status, expected.text},
      {"refused setting, no warriors", korvo::evaluatePairs({}, {}, bad), expected.status, expected.text},
      {"pairs need two warriors", korvo::evaluatePairs({imp}, {imp}, three), korvo::STATUS_SETTINGS,
       "\nThe settings are for 3 warriors, the match has 2\n"},
      {"other settings, by place in the list", korvo::evaluatePairs({imp, imp}, {elsewhere}, s),
       korvo::STATUS_SETTINGS, "\nWarrior 3 (\"Far\") was assembled for other settings\n"},
      {"a battle of the wrong size", korvo::evaluateBattles({{imp, imp}, {imp}}, s), korvo::STATUS_SETTINGS,
       "\nThe settings are for 2 warriors, the match has 1\n"},
      // Counted, 400 battles of the most rounds would keep terabytes of numbers.
      {"counted numbers beyond memory",
       korvo::evaluatePairs(std::vector<korvo::Warrior>(20, endless), std::vector<korvo::Warrior>(20, endless), most,
                            korvo::BatchOptions{.countRounds = true}),
       korvo::STATUS_NO_MEMORY, "Out of memory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.result.status, c.status);
    EXPECT_EQ(c.result.error, c.text);
    // A refused batch has no slots at all, so the status must be looked at before indexing the
    // arrays.
    EXPECT_TRUE(c.result.wins.empty());
  }
  // Empty lists are an empty batch, not a failure.
  const korvo::BatchResult none = korvo::evaluatePairs({imp}, {}, s);
  EXPECT_EQ(none.status, korvo::STATUS_OK);
  // The shape is kept even with nothing to play: one row, no columns, 1 x 0 battles.
  EXPECT_EQ(none.rows, 1);
  EXPECT_EQ(none.columns, 0);
  EXPECT_EQ(none.battles, 0);
}

// Stopped from another thread: battles in play end at their round, none
// starts, and the arrays say which were played in full.
TEST(Batch, StopEndsTheBatchEarly) {
  korvo::Settings s;
  s.ROUNDS = 50;
  const korvo::Warrior imp = *korvo::assembleString(";name Imp\n;assert 1\nmov 0, 1\n", s).warrior;
  // 40 x 40 gives 1600 battles of 50 rounds, so that plenty are still waiting when the stop
  // arrives after the first.
  const std::vector<korvo::Warrior> many(40, imp);
  std::atomic<bool> stop{false};
  std::atomic<int64_t> done{0};
  // Waiting for the first finished battle is what makes battlesPlayed at least 1; a stop set at
  // once could leave none played.
  std::thread stopper([&] {
    while (done.load() == 0) std::this_thread::yield();
    stop = true;
  });
  const korvo::BatchResult r = korvo::evaluatePairs(many, many, s, {.threads = 2, .stop = &stop, .battlesDone = &done});
  // Joined before the ASSERT, which returns from the test when it fails: destroying a thread that
  // is still joinable ends the whole process.
  stopper.join();
  ASSERT_EQ(r.status, korvo::STATUS_OK) << r.error;
  EXPECT_TRUE(r.interrupted);
  EXPECT_LT(r.battlesPlayed, r.battles);
  EXPECT_GE(r.battlesPlayed, 1);
  int64_t full = 0;
  for (size_t e = 0; e < r.rounds.size(); ++e) {
    EXPECT_LE(r.rounds[e], s.ROUNDS);
    EXPECT_EQ(r.ties[e], r.rounds[e]);  // imps never die
    // Adds 1 for a battle with all 50 rounds and 0 for one cut short or not started. The sum must
    // match both battlesPlayed and the live counter, so neither may count a partial battle.
    full += r.rounds[e] == s.ROUNDS;
  }
  EXPECT_EQ(full, r.battlesPlayed);
  EXPECT_EQ(done.load(), r.battlesPlayed);
}

TEST(Batch, PairSeedsAreNeverZeroAndDependOnBoth) {
  std::vector<int32_t> seen;
  for (int32_t seed : {0, 1, -1, INT32_MAX, INT32_MIN})
    for (int64_t index : {int64_t(0), int64_t(1), int64_t(2), int64_t(1) << 40}) {
      const int32_t p = korvo::pairSeed(seed, index);
      EXPECT_GE(p, 1);
      EXPECT_LE(p, INT32_MAX - 1);
      seen.push_back(p);
    }
  // std::unique only finds neighbours that are equal, hence the sort. All 20 seeds must differ.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
  // The rule the manual states, worked through by another implementation of it.
  EXPECT_EQ(korvo::pairSeed(0, 0), 60845732);
  // This is the seed PairsAreMatchesWithTheDerivedSeeds uses for tiedie.red against stone88.red,
  // its entry 7.
  EXPECT_EQ(korvo::pairSeed(4242, 7), 1823234091);
  EXPECT_EQ(korvo::pairSeed(-7, 3), 159703552);
}

}  // namespace
