// Scores, the plain and KotH reports and the -Q statuses, from counters set by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "asm/evaluate.h"
#include "driver/options.h"
#include "report/results.h"
#include "sim/simulate.h"

using namespace korvo::driver;

namespace {

struct Entrant {
  const char* name;
  const char* author;
  // With W warriors the first W counters are the rounds survived with 1 to W warriors alive, and
  // the next W - 1 are losses. In a duel {6, 1, 3} means 6 wins, 1 tie and 3 losses.
  std::vector<int32_t> counters;  // score[0], score[1], ...
};

class Results : public testing::Test {
 protected:
  Options options;
  korvo::sim::SimState simState;
  korvo::assembler::Registers registers;

  // Built anew for each call from the fixture's members, so a test may change options, registers
  // or warriors between two reports.
  korvo::report::Report report() { return {options, registers, simState.warriors.data()}; }
  // Only the counters given are written and later ones keep their values. An entrant therefore
  // needs all 2W - 1 counters: 1 when alone, 3 in a duel, 5 among three.
  void enter(const std::vector<Entrant>& entrants) {
    options.WARRIORS = static_cast<int32_t>(entrants.size());
    for (std::size_t i = 0; i < entrants.size(); ++i) {
      korvo::sim::Warrior& w = simState.warriors[i];
      w.name = entrants[i].name;
      w.author = entrants[i].author;
      for (std::size_t k = 0; k < entrants[i].counters.size(); ++k) w.score[k] = entrants[i].counters[k];
    }
  }
  std::string plain() {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&text, &size);
    report().printResults(stream);
    // The text and its size are only certain to be set once the stream is flushed or closed, so
    // both are read after this. The buffer then belongs to the caller and is freed once copied.
    std::fclose(stream);
    std::string result(text, size);
    std::free(text);
    return result;
  }
  std::string koth() {
    testing::internal::CaptureStdout();
    report().printKothResults();
    // The capture redirects the descriptor, so text still in the stdout buffer must be flushed
    // before the capture ends.
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }
};

// Two warriors, 10 rounds: A wins 6, loses 3 and ties 1.
const std::vector<Entrant> duel = {{"A", "X", {6, 1, 3}}, {"B", "Y", {3, 1, 6}}};
// B wins 7 of 10: sorting puts it first, and the Results line follows it.
const std::vector<Entrant> upset = {{"A", "X", {2, 1, 7}}, {"B", "Y", {7, 1, 2}}};
// Three warriors: values 8, 4 and 2; deaths with 2 and 3 alive count as losses.
const std::vector<Entrant> melee = {
    {"P", "p", {2, 1, 1, 3, 1}}, {"Q", "q", {4, 0, 2, 1, 1}}, {"R", "r", {0, 3, 0, 2, 3}}};
// Both score 1 * 3 + 0 * 1 = 3, which shows that sorting does not swap equals.
const std::vector<Entrant> even = {{"A", "X", {1, 0, 1}}, {"B", "Y", {1, 0, 1}}};

}  // namespace

TEST_F(Results, PlainReport) {
  struct Case {
    const char* label;
    std::vector<Entrant> entrants;
    int32_t sort;
    const char* formula;
    const char* expected;
  };
  // The default scores follow (W*W-1)/S in whole numbers. For two warriors a win is worth 3 and a
  // tie 3/2 = 1, so A gets 6 * 3 + 1 = 19. A lone warrior gets 5 * 0 = 0. With the formula "1"
  // each round survived counts once, 6 + 1 = 7. Two warriors share one line of wins, wins and
  // ties; three have a line each, ending in their losses.
  const Case cases[] = {
      {"duel", duel, 0, nullptr, "A by X scores 19\nB by Y scores 10\nResults: 6 3 1\n"},
      {"duel sorted", duel, 1, nullptr, "A by X scores 19\nB by Y scores 10\nResults: 6 3 1\n"},
      {"upset unsorted", upset, 0, nullptr, "A by X scores 7\nB by Y scores 22\nResults: 2 7 1\n"},
      {"upset sorted", upset, 1, nullptr, "B by Y scores 22\nA by X scores 7\nResults: 7 2 1\n"},
      {"equal scores keep their order", even, 1, nullptr, "A by X scores 3\nB by Y scores 3\nResults: 1 1 0\n"},
      {"melee", melee, 0, nullptr,
       "P by p scores 22\n  Results: 2 1 1 4\nQ by q scores 36\n  Results: 4 0 2 2\n"
       "R by r scores 12\n  Results: 0 3 0 5\n"},
      {"melee sorted", melee, 1, nullptr,
       "Q by q scores 36\n  Results: 4 0 2 2\nP by p scores 22\n  Results: 2 1 1 4\n"
       "R by r scores 12\n  Results: 0 3 0 5\n"},
      {"one warrior", {{"Solo", "Me", {5}}}, 0, nullptr, "Solo by Me scores 0\n"},
      {"rounds survived", duel, 0, "1", "A by X scores 7\nB by Y scores 4\nResults: 6 3 1\n"},
      {"no warriors", {}, 0, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetUp();
    enter(c.entrants);
    options.sortOutput = c.sort;
    if (c.formula) options.scoreFormula = c.formula;
    EXPECT_EQ(plain(), c.expected);
  }
}

TEST_F(Results, KothReport) {
  struct Case {
    const char* label;
    std::vector<Entrant> entrants;
    const char* expected;
  };
  // A duel prints no score, only wins and ties. Other sizes print the score, the W survival
  // counters and the sum of the losses, as in 22, then 2 1 1, then 3 + 1 = 4.
  const Case cases[] = {
      {"duel: wins and ties", duel, "6 1\n3 1\n"},
      {"melee: score, counters, losses", melee, "22 2 1 1 4\n36 4 0 2 2\n12 0 3 0 5\n"},
      {"one warrior", {{"Solo", "Me", {5}}}, "0 5 0\n"},
      {"no warriors", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetUp();
    enter(c.entrants);
    options.sortOutput = 1;  // the KotH report is never sorted
    EXPECT_EQ(koth(), c.expected);
  }
}

TEST_F(Results, FormulaThatFailsLaterScoresLowest) {
  enter(duel);
  options.scoreFormula = "(W*W-1)/(S-C)";
  int32_t value = 0;
  // With C at 1 the divisor S-C is 0 for a sole survivor. The failure replaces the whole score,
  // even for R, who never survived alone and has a count of 0 there.
  ASSERT_EQ(registers.evaluate("C=1", value), 0);
  EXPECT_EQ(plain(), "A by X scores -2147483648\nB by Y scores -2147483648\nResults: 6 3 1\n");
  EXPECT_EQ(koth(), "6 1\n3 1\n");
  enter(melee);
  EXPECT_EQ(koth(), "-2147483648 2 1 1 4\n-2147483648 4 0 2 2\n-2147483648 0 3 0 5\n");
}

TEST_F(Results, PlainReportGivesTheRegistersBack) {
  enter(melee);
  // A report on three warriors would set neither 11 nor -12, so finding them afterwards shows that
  // they were put back.
  registers.setRegister('W', 11);
  registers.setRegister('S', -12);
  plain();
  int32_t w = 0, s = 0;
  registers.evaluate("W", w);
  registers.evaluate("S", s);
  EXPECT_EQ(w, 11);
  EXPECT_EQ(s, -12);
  koth();  // leaves W = WARRIORS and S = the last survivor count
  registers.evaluate("W", w);
  registers.evaluate("S", s);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(s, 3);
}

TEST_F(Results, ScoresWrapAt32Bits) {
  enter({{"A", "X", {0x40000000, 0, 0}}, {"B", "Y", {0, 0, 0}}});
  // With W at 2 a win is worth 3. 3 * 2^30 is 3221225472, and taking off 2^32 leaves -1073741824.
  registers.setRegister('W', 2);
  EXPECT_EQ(report().computeScore(0), -1073741824);  // 3 * 2^30
  EXPECT_EQ(report().countLosses(0), 0);
  // A lone warrior has no loss counters, so the sum is empty.
  options.WARRIORS = 1;
  EXPECT_EQ(report().countLosses(0), 0);
  options.WARRIORS = 0;
  EXPECT_EQ(report().computeScore(0), 0);
}

TEST_F(Results, QueryStatus) {
  struct Case {
    std::vector<Entrant> entrants;
    int32_t sort, query, expected;
  };
  // Queries from 1 up to the number of warriors give the score at that place in the report, so
  // sorting changes the first answer for upset from 7 to 22. Queries from 101 give warrior
  // numbers, which sorting exchanges there as well. Numbers outside the known ranges give -1, such
  // as 3 or 103 with two warriors.
  const Case cases[] = {
      {duel, 0, 1, 19},    {duel, 0, 2, 10},   {duel, 0, 101, 1},  {duel, 0, 102, 2},
      {duel, 0, 3, -1},    {duel, 0, 5, -1},   {duel, 0, 100, -1}, {duel, 0, 103, -1},
      {upset, 0, 1, 7},    {upset, 1, 1, 22},  {upset, 0, 101, 1}, {upset, 1, 101, 2},
      {upset, 1, 102, 1},  {melee, 1, 3, 12},  {melee, 1, 103, 3}, {melee, 0, 999, -1},
      {{}, 0, 1, -1},      {{}, 0, 101, -1},   {duel, 0, 0, -1},   {duel, 0, 1000, 80},
      {duel, 0, 1001, 1},  {duel, 0, 1002, 801}, {duel, 0, 1003, 4}, {duel, 0, 1004, -1},
      {duel, 0, 2147483647, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "warriors " << c.entrants.size() << " sort " << c.sort
                                    << " -Q " << c.query);
    SetUp();
    enter(c.entrants);
    options.sortOutput = c.sort;
    options.queryValue = c.query;
    EXPECT_EQ(report().queryStatus(), c.expected);
  }
}
