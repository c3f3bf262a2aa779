// tests/sim/pspace_test.cpp - P-space over a whole simulation: cell 0's last
// result after wins, losses and ties, groups named by PIN, when P-space is
// taken at all, and random battles of the extended dialect checked round by
// round against the plain model.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "helpers.h"
#include "reference.h"
#include "sim/simulate.h"

using namespace korvo::sim;
using testing_sim::cell;

namespace {

class Pspace : public testing_sim::SimTest {
 protected:
  void SetUp() override {
    resetAll();
    options.fixedSeries = 1;
    options.extendedDialect = 1;
    options.PSPACESIZE = 500;
  }
  std::vector<int32_t> lastResults() {
    std::vector<int32_t> r;
    for (int i = 0; i < options.WARRIORS; ++i) r.push_back(simState.warriors[i].lastResult);
    return r;
  }
};

// STP into cell 0 writes nothing, so these only make P-space reachable.
const Instruction touch = cell("STP.AB #0, #0");
const Instruction loop = cell("JMP.B $0, $0");
const Instruction dat = cell("DAT.F #0, #0");

TEST_F(Pspace, LastResultOfEachOutcome) {
  struct Case {
    const char* what;
    std::vector<std::vector<Instruction>> warriors;
    int32_t rounds;
    std::vector<int32_t> expected;
  };
  const Case cases[] = {
      {"before the first round", {{touch, loop}, {touch, loop}}, 0, {7999, 7999}},
      {"a loss reads 0, a win 1", {{touch, dat}, {touch, loop}}, 1, {0, 1}},
      {"a tie of two reads 2", {{touch, loop}, {touch, loop}}, 1, {2, 2}},
      {"three alive at the end read 3", {{touch, loop}, {touch, loop}, {touch, loop}}, 1, {3, 3, 3}},
      {"the one dead of three reads 0", {{touch, loop}, {touch, dat}, {touch, loop}}, 1, {2, 0, 2}},
      {"alone and alive", {{touch, loop}}, 1, {1}},
      {"alone and dead", {{touch, dat}}, 1, {0}},
      {"a warrior without LDP or STP is counted too", {{loop}, {touch, dat}}, 2, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetAll();
    options.fixedSeries = 1;
    options.extendedDialect = 1;
    options.PSPACESIZE = 500;
    options.MAXCYCLES = 50;
    options.ROUNDS = c.rounds;
    for (size_t i = 0; i < c.warriors.size(); ++i) setWarrior(int(i), c.warriors[i]);
    simulate(simState, options);
    EXPECT_EQ(lastResults(), c.expected);
  }
}

// A warrior that loses whenever it won the round before, against one that
// never dies: cell 0 reads 7999, then 2 after a tie, 0 after its loss, 2...
TEST_F(Pspace, StrategySwitchesOnTheLastResult) {
  // Cell 0 goes into the last cell: after a tie (2) SEQ skips onto the DAT,
  // else the warrior loops.
  setWarrior(0, {cell("LDP.AB #0, $4"), cell("SEQ.AB #2, $3"), loop, dat, dat});
  setWarrior(1, {touch, loop});
  options.MAXCYCLES = 100;
  const std::vector<int32_t> expected[] = {{2, 2}, {0, 1}, {2, 2}, {0, 1}};
  for (int32_t rounds = 1; rounds <= 4; ++rounds) {
    SCOPED_TRACE(rounds);
    options.ROUNDS = rounds;
    for (Warrior& w : simState.warriors) std::fill(std::begin(w.score), std::end(w.score), 0);
    simulate(simState, options);
    EXPECT_EQ(lastResults(), expected[rounds - 1]);
  }
  // Two ties and two losses for the first warrior.
  EXPECT_EQ(simState.warriors[0].score[1], 2);
  EXPECT_EQ(simState.warriors[0].score[2 + 0], 2);
}

TEST_F(Pspace, GroupsShareAllButCellZero) {
  // Warrior 0 runs first in round 1 and writes 5 into cell 1; a reader of its
  // group sees it one turn later and dies of it, a reader outside survives.
  const std::vector<Instruction> writer = {cell("STP.AB #5, #1"), loop};
  const std::vector<Instruction> reader = {cell("NOP.F $0, $0"), cell("LDP.AB #1, $3"), cell("JMZ.B $0, $2"), dat, dat};
  struct Case {
    const char* what;
    std::optional<int32_t> writerPin, readerPin, thirdPin;
    bool readerDies;
    bool thirdShares;
  };
  const Case cases[] = {
      {"same PIN", 3, 3, std::nullopt, true, false},
      {"no PIN at all", std::nullopt, std::nullopt, std::nullopt, false, false},
      {"PIN -1 is not PIN 7999", -1, 7999, std::nullopt, false, false},
      {"a third with the same PIN shares too", 3, 3, 3, true, true},
      {"only the reader has a PIN", std::nullopt, 3, 3, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetAll();
    options.fixedSeries = 1;
    options.extendedDialect = 1;
    options.PSPACESIZE = 500;
    options.MAXCYCLES = 50;
    setWarrior(0, writer);
    setWarrior(1, reader);
    setWarrior(2, {touch, loop});
    simState.warriors[0].pin = c.writerPin;
    simState.warriors[1].pin = c.readerPin;
    simState.warriors[2].pin = c.thirdPin;
    simulate(simState, options);
    const Warrior* ws = simState.warriors.data();
    EXPECT_EQ(ws[1].processCount == 0, c.readerDies);
    EXPECT_EQ(ws[0].pspace[1], 5);
    EXPECT_EQ(ws[1].pspace[1], c.readerDies ? 5 : 0);
    EXPECT_EQ(ws[0].pspace == ws[1].pspace, c.readerDies);
    EXPECT_EQ(ws[1].pspace == ws[2].pspace, c.thirdShares);
    // Cell 0 stays each warrior's own inside a group.
    EXPECT_EQ(lastResults(), c.readerDies ? (std::vector<int32_t>{2, 0, 2}) : (std::vector<int32_t>{3, 3, 3}));
  }
}

TEST_F(Pspace, CellsLastForTheWholeSimulationAndStartAtZero) {
  // Each round adds 1 to cell 7 (through the core, as LDP and STP allow).
  setWarrior(0, {cell("LDP.AB #7, $4"), cell("ADD.AB #1, $3"), cell("STP.B $2, #7"), loop, dat});
  options.ROUNDS = 5;
  options.MAXCYCLES = 20;
  simulate(simState, options);
  EXPECT_EQ(simState.warriors[0].pspace[7], 5);
  // A new simulation starts from zero again.
  options.ROUNDS = 2;
  simulate(simState, options);
  EXPECT_EQ(simState.warriors[0].pspace[7], 2);
}

TEST_F(Pspace, TakenOnlyWhenSomeWarriorCanReachIt) {
  struct Case {
    const char* what;
    std::vector<Instruction> code;
    bool extension;
    bool shares;
    bool taken;
  };
  const Case cases[] = {
      {"LDP", {cell("LDP.F $0, $0"), loop}, true, true, true},
      {"STP", {loop, cell("STP.I $0, $0")}, true, true, true},
      {"neither", {cell("SNE.I $0, $0"), cell("NOP.F $0, $0"), loop}, true, false, false},
      {"LDP without the extension (only a test can build it)", {cell("LDP.F $0, $0"), loop}, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetAll();
    options.fixedSeries = 1;
    options.extendedDialect = c.extension;
    options.PSPACESIZE = 500;
    options.MAXCYCLES = 10;
    setWarrior(0, c.code);
    setWarrior(1, {loop});
    EXPECT_EQ(roundsShareState(simState.warriors.data(), 2), c.shares);
    simulate(simState, options);
    EXPECT_EQ(simState.warriors[0].pspace != nullptr, c.taken);
    EXPECT_EQ(simState.warriors[1].pspace != nullptr, c.taken);
  }
  // Cells past the code's length do not count.
  setWarrior(0, {loop, cell("LDP.F $0, $0")});
  simState.warriors[0].codeLength = 1;
  EXPECT_FALSE(roundsShareState(simState.warriors.data(), 1));
}

// Random warriors of the extended dialect in random groups, against the plain
// model after every round: scores, every warrior's cell 0, and at the end the
// cells of every group.
TEST_F(Pspace, RandomBattlesAgreeWithPlainModelRoundByRound) {
  std::mt19937 rng(1222);
  auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
  for (int battle = 0; battle < 150; ++battle) {
    resetAll();
    options.fixedSeries = 1;
    options.extendedDialect = 1;
    options.WARRIORS = 1 + pick(4);
    options.MAXLENGTH = 6 + pick(8);
    options.MINDISTANCE = options.MAXLENGTH + pick(3);
    options.CORESIZE = options.MINDISTANCE * options.WARRIORS + pick(60);
    options.PSPACESIZE = pick(3) == 0 ? 1 : 1 + pick(options.CORESIZE);
    options.MAXCYCLES = 1 + pick(400);
    options.MAXPROCESSES = 1 + pick(16);
    const int rounds = 1 + pick(6);
    const int32_t cs = options.CORESIZE;
    static const uint8_t opcodes[] = {OP_MOV, OP_MOV, OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD,
                                      OP_JMZ, OP_JMN, OP_DJN, OP_CMP, OP_SLT, OP_SPL, OP_SPL,
                                      OP_JMP, OP_DAT, OP_SEQ, OP_SNE, OP_NOP, OP_LDP, OP_LDP,
                                      OP_LDP, OP_STP, OP_STP, OP_STP};
    for (int i = 0; i < options.WARRIORS; ++i) {
      const bool player = pick(4) != 0;
      std::vector<Instruction> code(player ? 6 + pick(options.MAXLENGTH - 5) : 1 + pick(options.MAXLENGTH));
      for (Instruction& c : code) {
        c.opcode = uint8_t(opcodes[pick(sizeof opcodes)] * 8 + pick(7));
        c.aMode = uint8_t(pick(8));
        c.bMode = uint8_t(pick(8));
        c.flags = 0;
        // Small numbers mostly: indexes 0 and 1 of P-space, and nearby cells.
        c.aValue = (pick(9) - 4 + cs * 8) % cs;
        c.bValue = pick(4) == 0 ? pick(cs) : (pick(9) - 4 + cs * 8) % cs;
      }
      // A loop back to the start keeps most warriors alive into later rounds.
      if (code.size() > 1 && pick(3) != 0)
        code.back() = Instruction{uint8_t(OP_JMP * 8 + MOD_B), 0, MODE_DIRECT, MODE_DIRECT,
                                  int32_t(cs - int32_t(code.size() - 1)), 0};
      // Most warriors open like a P-space player: load a cell (cell 0 often),
      // count it up, store it back, and die or go on by what was read.
      if (player) {
        const int32_t data = int32_t(code.size()) - 2;  // a cell the loop never runs
        auto at = [&](int32_t from) { return (data - from + cs * 8) % cs; };
        const int32_t index = pick(2) == 0 ? 0 : pick(3);
        code[0] = Instruction{uint8_t(OP_LDP * 8 + MOD_AB), 0, MODE_IMMEDIATE, MODE_DIRECT, index, at(0)};
        code[1] = Instruction{uint8_t(OP_ADD * 8 + MOD_AB), 0, MODE_IMMEDIATE, MODE_DIRECT, 1, at(1)};
        code[2] = Instruction{uint8_t(OP_STP * 8 + MOD_B), 0, MODE_DIRECT, MODE_IMMEDIATE, at(2), 1 + pick(2)};
        code[3] = Instruction{uint8_t((pick(2) ? OP_SNE : OP_SEQ) * 8 + MOD_AB), 0, MODE_IMMEDIATE, MODE_DIRECT,
                              pick(4), at(3)};
        code[4] = Instruction{uint8_t(OP_DAT * 8 + MOD_F), 0, MODE_IMMEDIATE, MODE_IMMEDIATE, 0, 0};
      }
      setWarrior(i, code, !player && pick(3) == 0 ? pick(int(code.size())) : 0);
      const int group = pick(4);
      if (group != 0) simState.warriors[i].pin = group == 3 ? -1 : group;
    }
    options.ROUNDS = rounds;
    const reference::BattleResult want = reference::play(simState, options);
    SCOPED_TRACE(::testing::Message() << "battle " << battle << ": " << options.WARRIORS << " warriors, core "
                                      << cs << ", P-space " << options.PSPACESIZE << ", cycles "
                                      << options.MAXCYCLES);
    for (int r = 1; r <= rounds; ++r) {
      SCOPED_TRACE(::testing::Message() << "after round " << r);
      options.ROUNDS = r;
      for (int i = 0; i < options.WARRIORS; ++i)
        std::fill(std::begin(simState.warriors[i].score), std::end(simState.warriors[i].score), 0);
      simulate(simState, options);
      for (int i = 0; i < options.WARRIORS; ++i) {
        const Warrior& w = simState.warriors[i];
        ASSERT_EQ(std::vector<int32_t>(w.score, w.score + SCORE_COUNTERS), want.scoreAfterRound[r - 1][i])
            << "warrior " << i;
        if (w.pspace == nullptr) continue;  // no warrior can read it, so it was never taken
        ASSERT_EQ(w.lastResult, want.lastResults[r - 1][i]) << "warrior " << i;
        if (r == rounds) {
          const std::vector<int32_t> cells(w.pspace + 1, w.pspace + options.PSPACESIZE);
          ASSERT_EQ(cells, std::vector<int32_t>(want.pspaces[i].begin() + 1, want.pspaces[i].end()))
              << "warrior " << i;
        }
      }
    }
  }
}

}  // namespace
