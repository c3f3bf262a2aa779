#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "helpers.h"
#include "reference.h"
#include "cdb/debugger.h"
#include "sim/simulate.h"

using namespace korvo::sim;
using testing_sim::cell;

namespace {

class Rounds : public testing_sim::SimTest {
 protected:
  void SetUp() override {
    resetAll();
    options.fixedSeries = 1;
  }
  std::vector<int32_t> scores(int i, int n) {
    return std::vector<int32_t>(simState.warriors[i].score, simState.warriors[i].score + n);
  }
};

const Instruction imp = cell("MOV.I $0, $1");
const Instruction dat = cell("DAT.F #0, #0");
const Instruction pass = cell("JMP.A $1, $0");

TEST_F(Rounds, ADeathEndsATwoWarriorRoundAtOnce) {
  setWarrior(0, {dat});
  setWarrior(1, {imp});
  options.ROUNDS = 2;
  simulate(simState, options);
  // Round 1: warrior 0 runs first and dies. Round 2: warrior 1 runs once first.
  EXPECT_EQ(scores(0, 3), (std::vector<int32_t>{0, 0, 2}));
  EXPECT_EQ(scores(1, 3), (std::vector<int32_t>{2, 0, 0}));
  EXPECT_EQ(simState.instructionsExecuted, 3);
  EXPECT_FALSE(simState.buffersAllocated);
}

TEST_F(Rounds, TwoSurvivorsTieAfterTheWholeBudget) {
  setWarrior(0, {imp});
  setWarrior(1, {imp});
  options.ROUNDS = 3;
  options.MAXCYCLES = 1000;
  simulate(simState, options);
  EXPECT_EQ(scores(0, 3), (std::vector<int32_t>{0, 3, 0}));
  EXPECT_EQ(scores(1, 3), (std::vector<int32_t>{0, 3, 0}));
  EXPECT_EQ(simState.instructionsExecuted, 3 * 2 * 1000);
}

TEST_F(Rounds, ADeathAmongThreeShrinksTheBudget) {
  // The third warrior dies on turn 50, when 250 of 300 turns are left: 249 - 83 = 166 remain.
  std::vector<Instruction> late(16, pass);
  late.push_back(dat);
  setWarrior(0, {imp});
  setWarrior(1, {imp});
  setWarrior(2, late);
  options.MAXCYCLES = 100;
  simulate(simState, options);
  EXPECT_EQ(simState.instructionsExecuted, 51 + 166);
  EXPECT_EQ(scores(0, 5), (std::vector<int32_t>{0, 1, 0, 0, 0}));
  EXPECT_EQ(scores(1, 5), (std::vector<int32_t>{0, 1, 0, 0, 0}));
  EXPECT_EQ(scores(2, 5), (std::vector<int32_t>{0, 0, 0, 0, 1}));
}

TEST_F(Rounds, FirstWarriorRotatesAndDeathsCountByWarriorsAlive) {
  for (int i = 0; i < 3; ++i) setWarrior(i, {dat});
  options.ROUNDS = 4;
  simulate(simState, options);
  // Whoever runs first dies among three, the next among two; rounds start with
  // warriors 0, 1, 2 and then 0 again.
  EXPECT_EQ(scores(0, 5), (std::vector<int32_t>{1, 0, 0, 1, 2}));
  EXPECT_EQ(scores(1, 5), (std::vector<int32_t>{1, 0, 0, 2, 1}));
  EXPECT_EQ(scores(2, 5), (std::vector<int32_t>{2, 0, 0, 1, 1}));
  EXPECT_EQ(simState.instructionsExecuted, 4 * 2);
}

TEST_F(Rounds, QueuesStartInTheirSlotsOfTheSharedBuffer) {
  setWarrior(0, {dat});
  setWarrior(1, {dat});
  options.MAXPROCESSES = 5;
  simulate(simState, options);
  // Round 1 runs warrior 0 first from slot 5; warrior 1 waits in slot 0. The
  // ring of 2 * 5 + 1 slots is raised to the smallest the engine takes.
  EXPECT_EQ(simState.queueSize, QUEUE_MIN_SLOTS);
  EXPECT_EQ(simState.warriors[0].queueHead, 6u);
  EXPECT_EQ(simState.warriors[0].queueTail, 6u);
  EXPECT_EQ(simState.warriors[1].queueHead, 0u);
  EXPECT_EQ(simState.warriors[1].queueTail, 1u);
  options.ROUNDS = 2;
  simState.instructionsExecuted = 0;
  simulate(simState, options);
  EXPECT_EQ(simState.warriors[1].queueHead, 6u);
  EXPECT_EQ(simState.warriors[0].queueHead, 0u);
}

TEST_F(Rounds, OneWarriorRuns) {
  struct Case {
    const char* what;
    std::vector<Instruction> code;
    int32_t offset;
    int32_t wins, processes;
    int64_t executed;
  };
  const Case cases[] = {
      {"a death counts nowhere", {dat}, 0, 0, 0, 1},
      {"surviving the budget is a win", {imp}, 0, 1, 1, 500},
      {"a start offset outside the code wraps", {pass}, -1, 0, 0, 1},
      {"a start past the code", {pass}, 3, 0, 0, 1},
      {"splits stop at the process limit", {cell("SPL.B $0, $0"), cell("JMP.B $-1, $0")}, 0, 1, 3, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetAll();
    options.fixedSeries = 1;
    options.MAXCYCLES = 500;
    options.MAXPROCESSES = 3;
    setWarrior(0, c.code, c.offset);
    simulate(simState, options);
    EXPECT_EQ(scores(0, 2), (std::vector<int32_t>{c.wins, 0}));
    EXPECT_EQ(simState.warriors[0].processCount, c.processes);
    if (c.processes < 2) {
      EXPECT_EQ(simState.instructionsExecuted, c.executed);
    }
  }
}

TEST_F(Rounds, BudgetOfManyCyclesNeverWraps) {
  setWarrior(0, {imp});
  setWarrior(1, {dat});
  options.MAXCYCLES = 2147483647;
  simulate(simState, options);
  // The death among two ends the round without taking its turn off the budget.
  EXPECT_EQ(simState.cyclesRemaining, 2 * int64_t{2147483647} - 1);
  EXPECT_EQ(scores(0, 3), (std::vector<int32_t>{1, 0, 0}));
}

TEST_F(Rounds, CountersPassSixteenBits) {
  setWarrior(0, {dat});
  setWarrior(1, {pass});
  options.ROUNDS = 40000;
  simulate(simState, options);
  EXPECT_EQ(simState.warriors[1].score[0], 40000);
  EXPECT_EQ(simState.warriors[0].score[2], 40000);
}

TEST_F(Rounds, CertainTiesMayEndEarlyWithTheSameCounters) {
  // Both replicate to the limit long before the end; neither can die after that.
  const std::vector<Instruction> paper = {cell("SPL.B $0, $0"), cell("JMP.B $-1, $0")};
  setWarrior(0, paper);
  setWarrior(1, paper);
  options.MAXPROCESSES = 64;
  options.MAXCYCLES = 40000;
  options.ROUNDS = 2;
  simulate(simState, options);
  EXPECT_EQ(scores(0, 3), (std::vector<int32_t>{0, 2, 0}));
  EXPECT_EQ(scores(1, 3), (std::vector<int32_t>{0, 2, 0}));
  EXPECT_LT(simState.instructionsExecuted, 2 * 2 * 40000);
}

// Runs simulate with the debugger reading `commands`; returns its screen.
std::string debugged(SimState& simState, const korvo::base::Settings& options, const char* commands) {
  korvo::assembler::Registers registers;
  korvo::assembler::Assembler assembler(options, registers, simState.warriors.data(), &simState.moveable);
  korvo::cdb::Debugger debugger(simState, options, assembler);
  std::FILE* input = std::tmpfile();
  std::FILE* screen = std::tmpfile();
  std::fputs(commands, input);
  std::rewind(input);
  debugger.cdbState.input = input;
  debugger.cdbState.output = screen;
  simState.debugger = &debugger;
  simulate(simState, options);
  simState.debugger = nullptr;
  std::string text;
  std::rewind(screen);
  for (int c; (c = std::fgetc(screen)) != EOF;) text += char(c);
  std::fclose(input);
  std::fclose(screen);
  return text;
}

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(Rounds, DebuggerStopsAtDeathsAndRoundEnds) {
  // Among three the first death stops with its own notice; the death that
  // leaves one survivor stops once, as the end of the round.
  setWarrior(0, {dat}, 0, "first");
  setWarrior(1, {pass, pass, pass, dat}, 0, "second");
  setWarrior(2, {imp}, 0, "third");
  options.enterDebugger = 1;  // the first stop hands back with go: watch from there on
  const std::string screen = debugged(simState, options, "go\ngo\ngo\n");
  const size_t death = screen.find("Warrior 0: first terminated\n");
  const size_t end = screen.find("Warrior 1: second terminated - End of round 1\n");
  ASSERT_NE(death, std::string::npos) << screen;
  ASSERT_NE(end, std::string::npos) << screen;
  EXPECT_LT(death, end);
  EXPECT_EQ(count(screen, "terminated"), 2u);
  EXPECT_EQ(scores(2, 5), (std::vector<int32_t>{1, 0, 0, 0, 0}));
}

TEST_F(Rounds, DebuggerEndsATieOrALoneWarriorsRound) {
  setWarrior(0, {dat});
  options.enterDebugger = 1;
  simState.moveable = 0;
  EXPECT_EQ(count(debugged(simState, options, "go\ngo\n"), "End of round 1\n"), 1u);
  EXPECT_EQ(simState.moveable, 0);  // only a quiet start forces it on
}

TEST_F(Rounds, ProgramCounterSetInTheDebuggerRunsNow) {
  // Entered before the first instruction; continuing at 1 runs the imp
  // instead of the DAT at the start.
  setWarrior(0, {dat, imp});
  options.enterDebugger = 1;
  options.MAXCYCLES = 100;
  debugged(simState, options, "continue 1\n");
  EXPECT_EQ(scores(0, 2), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(simState.debugMode, 0);
  EXPECT_EQ(simState.instructionsExecuted, 100);
}

TEST_F(Rounds, TracedCellStopsWhenWatching) {
  setWarrior(0, {pass, cell("MOV.I $0, $1 T")});
  options.enterDebugger = 1;
  options.MAXCYCLES = 5;
  // After go the next stop comes before the traced cell runs, which the debugger shows.
  const std::string screen = debugged(simState, options, "go\ncontinue\n");
  EXPECT_EQ(count(screen, "(cdb) "), 2u) << screen;
  const size_t traced = screen.find("00001   MOV.I  $     0, $     1    T");
  ASSERT_NE(traced, std::string::npos) << screen;
  EXPECT_GT(traced, screen.find("(cdb) ")) << screen;
  EXPECT_EQ(simState.instructionsExecuted, 5);
}

TEST_F(Rounds, WithoutTheFlagNothingEntersTheDebugger) {
  // Traced cells, deaths and round ends, even with a mode left over from an
  // earlier run: without -e the battle neither stops nor reads commands.
  setWarrior(0, {cell("MOV.I $0, $1 T")}, 0, "traced");
  setWarrior(1, {pass, cell("DAT.F #0, #0 T")}, 0, "dies");
  simState.debugMode = 1;
  simState.moveable = 0;
  options.ROUNDS = 2;
  EXPECT_EQ(debugged(simState, options, "go\ngo\ngo\n"), "");
  EXPECT_EQ(simState.debugMode, 0);
  EXPECT_EQ(simState.moveable, 1);
  EXPECT_EQ(scores(0, 3), (std::vector<int32_t>{2, 0, 0}));
}

TEST_F(Rounds, QuietStartForcesMoveableOn) {
  setWarrior(0, {imp});
  simState.moveable = 0;
  options.MAXCYCLES = 5;
  simulate(simState, options);
  EXPECT_EQ(simState.moveable, 1);
}

// The run's end comes back as simulate's status, after its message.
class RoundsEnding : public Rounds {
 protected:
  std::pair<int, std::string> played() {
    ::testing::internal::CaptureStderr();
    const int status = simulate(simState, options);
    return {status, ::testing::internal::GetCapturedStderr()};
  }
};

TEST_F(RoundsEnding, UndefinedOpcodeEndsTheProgram) {
  setWarrior(0, {Instruction{7, 0, 1, 1, 0, 0}});
  EXPECT_EQ(played(), std::make_pair(-1, std::string("Fatal error in simulator. Please report this error.\n")));
  EXPECT_FALSE(simState.buffersAllocated);
}

TEST_F(RoundsEnding, QueueBeyondThirtyTwoBitsIsOutOfMemory) {
  setWarrior(0, {imp});
  setWarrior(1, {imp});
  options.MAXPROCESSES = 2147483647;
  EXPECT_EQ(played(), std::make_pair(-2, std::string("Out of memory\n")));
}

TEST_F(RoundsEnding, SettingsWithoutRoomAreRefusedBeforePlacing) {
  struct Case {
    const char* what;
    int32_t coreSize, distance;
    int warriors, length;
  };
  const Case cases[] = {
      {"three warriors 100 apart in 250 cells", 250, 100, 3, 1},
      {"two warriors 100 apart in 199 cells", 199, 100, 2, 1},
      {"a warrior longer than the core", 60, 100, 1, 80},
      {"a warrior longer than the distance", 8000, 10, 2, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetAll();
    options.CORESIZE = c.coreSize;
    options.MINDISTANCE = c.distance;
    for (int i = 0; i < c.warriors; ++i) setWarrior(i, std::vector<Instruction>(c.length, imp));
    EXPECT_EQ(played(), std::make_pair(2, std::string("\nCore size is too small to place the warriors apart\n")));
  }
}

// The engine against the plain model on whole battles of random warriors:
// same counters after every round set, small and odd cores, tight limits.
TEST_F(Rounds, AgreesWithPlainModelOnRandomBattles) {
  std::mt19937 rng(4711);
  auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
  for (int battle = 0; battle < 1000; ++battle) {
    resetAll();
    options.fixedSeries = 1;
    options.WARRIORS = 1 + pick(4);
    options.MAXLENGTH = 1 + pick(8);
    options.MINDISTANCE = options.MAXLENGTH + pick(3);
    options.CORESIZE = options.MINDISTANCE * options.WARRIORS + pick(60);
    options.MAXCYCLES = 1 + pick(battle % 10 == 0 ? 6000 : 300);
    options.MAXPROCESSES = battle % 3 == 0 ? 1 + pick(2000) : 1 + pick(12);
    options.ROUNDS = 1 + pick(4);
    const int32_t cs = options.CORESIZE;
    // Mostly opcodes that live on, so rounds last long enough to bomb, split and kill.
    static const uint8_t opcodes[] = {OP_MOV, OP_MOV, OP_MOV, OP_ADD, OP_SUB, OP_MUL, OP_DIV,
                                      OP_MOD, OP_JMZ, OP_JMN, OP_DJN, OP_DJN, OP_CMP, OP_SLT,
                                      OP_SPL, OP_SPL, OP_SPL, OP_JMP, OP_DAT};
    auto randomCell = [&] {
      Instruction c;
      c.opcode = uint8_t(opcodes[pick(sizeof opcodes)] * 8 + pick(7));
      c.aMode = uint8_t(pick(5));
      c.bMode = uint8_t(pick(5));
      c.flags = 0;
      c.aValue = (pick(9) - 4 + cs * 8) % cs;
      c.bValue = pick(4) == 0 ? pick(cs) : (pick(9) - 4 + cs * 8) % cs;
      return c;
    };
    // Half the battles run in a core that is not all DAT, which lets stray
    // processes live on.
    if (battle % 2 == 1) {
      do simState.fillInstruction = randomCell();
      while (simState.fillInstruction.opcode / 8 == OP_DAT);
    }
    for (int i = 0; i < options.WARRIORS; ++i) {
      std::vector<Instruction> code(1 + pick(options.MAXLENGTH));
      for (size_t j = 0; j < code.size(); ++j) {
        code[j] = randomCell();
        const int op = code[j].opcode / 8;
        if (op == OP_JMP || op == OP_SPL || op == OP_DJN || op == OP_JMN || op == OP_JMZ) {
          // Jumps mostly stay inside the code.
          code[j].aMode = MODE_DIRECT;
          code[j].aValue = int32_t((pick(int(code.size())) - int(j) + cs * 8) % cs);
        }
      }
      if (code.size() > 1 && pick(4) != 0)
        code.back() = Instruction{uint8_t(OP_JMP * 8 + MOD_B), 0, MODE_DIRECT, MODE_DIRECT,
                                  int32_t(cs - (code.size() - 1)), 0};
      setWarrior(i, code, pick(3) == 0 ? pick(int(code.size())) : 0);
    }
    const std::vector<std::vector<int32_t>> want = reference::battle(simState, options);
    simulate(simState, options);
    SCOPED_TRACE(::testing::Message() << "battle " << battle << ": " << options.WARRIORS
                                      << " warriors, core " << cs << ", cycles " << options.MAXCYCLES
                                      << ", processes " << options.MAXPROCESSES);
    for (int i = 0; i < options.WARRIORS; ++i)
      ASSERT_EQ(scores(i, SCORE_COUNTERS), want[i]) << "warrior " << i;
  }
}

}  // namespace
