// tests/sim/both_ways.h - one battle played round by round through the quiet
// loops (two warriors: the duel bodies; more: the seats) and through the
// handler tables, compared after every round.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "helpers.h"
#include "sim/simulate.h"

namespace testing_sim {

struct Side {
  std::string name;
  std::vector<Instruction> code;
  int32_t offset;
};

class BothWaysTest : public SimTest {
 protected:
  // A warrior of the shared folder assembled under `settings`; empty code when it does not.
  Side assembleShared(const std::string& name, const korvo::base::Settings& settings) {
    resetAll();
    options = settings;
    options.WARRIORS = 1;
    ::testing::internal::CaptureStderr();
    const int status = assemble(std::string(KORVO_SHARED_DIR) + "/warriors/" + name, 0);
    ::testing::internal::GetCapturedStderr();
    if (status != 0) return {name, {}, 0};
    return {name, simState.warriors[0].instructions, simState.warriors[0].offset};
  }

  // Plays the battle both ways and compares everything a later round or the
  // scores could depend on; the first to move goes round the circle, as in
  // simulate.
  void playBothWays(const std::string& label, const std::vector<Side>& sides, korvo::base::Settings settings,
                    int rounds) {
    using namespace korvo::sim;
    SCOPED_TRACE(label);
    const int count = int(sides.size());
    settings.WARRIORS = count;
    std::unique_ptr<SimState> states[2] = {std::make_unique<SimState>(), std::make_unique<SimState>()};
    bool codeValid[2] = {};
    for (int k = 0; k < 2; ++k) {
      SimState& s = *states[k];
      s.duelLoop = k == 1;
      for (int i = 0; i < count; ++i) {
        Warrior& w = s.warriors[i];
        w.name = sides[i].name;
        w.instructions = sides[i].code;
        w.codeLength = int32_t(w.instructions.size());
        w.offset = sides[i].offset;
      }
      ASSERT_EQ(prepareRounds(s, settings, codeValid[k]), 0);
      seedPositions(s, settings);
    }
    const int64_t budget = int64_t(count) * settings.MAXCYCLES;
    for (int round = 1; round <= rounds; ++round) {
      SCOPED_TRACE(::testing::Message() << "round " << round);
      for (int k = 0; k < 2; ++k) {
        states[k]->currentRound = round;
        playRound(*states[k], settings, (round - 1) % count, budget, codeValid[k], true);
      }
      const SimState& tables = *states[0];
      const SimState& quiet = *states[1];
      ASSERT_EQ(quiet.instructionsExecuted, tables.instructionsExecuted);
      ASSERT_EQ(quiet.aliveCount, tables.aliveCount);
      ASSERT_EQ(quiet.cyclesRemaining, tables.cyclesRemaining);
      ASSERT_EQ(quiet.currentWarrior - quiet.warriors.data(), tables.currentWarrior - tables.warriors.data());
      ASSERT_EQ(quiet.previousWarrior - quiet.warriors.data(), tables.previousWarrior - tables.warriors.data());
      for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(sides[i].name);
        const Warrior& a = tables.warriors[i];
        const Warrior& b = quiet.warriors[i];
        ASSERT_EQ(std::vector<int32_t>(b.score, b.score + SCORE_COUNTERS),
                  std::vector<int32_t>(a.score, a.score + SCORE_COUNTERS));
        ASSERT_EQ(b.processCount, a.processCount);
        ASSERT_EQ(b.queueHead, a.queueHead);
        ASSERT_EQ(b.queueTail, a.queueTail);
        ASSERT_EQ(b.lastResult, a.lastResult);
        ASSERT_EQ(quiet.roundCounter[i], tables.roundCounter[i]);
      }
      ASSERT_TRUE(quiet.core == tables.core);
      ASSERT_TRUE(quiet.queueBuffer == tables.queueBuffer);
      ASSERT_TRUE(quiet.pspaceCells == tables.pspaceCells);
    }
  }

  // A cell that cannot execute ends the battle with -1 and a message, through either path.
  void expectFatalBothWays(const std::vector<Side>& sides, korvo::base::Settings settings) {
    using namespace korvo::sim;
    settings.WARRIORS = int(sides.size());
    for (bool quiet : {false, true}) {
      SimState s;
      s.duelLoop = quiet;
      for (size_t i = 0; i < sides.size(); ++i) {
        s.warriors[i].instructions = sides[i].code;
        s.warriors[i].codeLength = int32_t(sides[i].code.size());
      }
      ::testing::internal::CaptureStderr();
      const int status = simulate(s, settings);
      const std::string said = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(status, -1) << (quiet ? "quiet loop" : "tables");
      EXPECT_FALSE(said.empty());
    }
  }
};

}  // namespace testing_sim
