// The registers display, progress and the paged help on a stopped battle.
#include <string>
#include <vector>

#include "cdb/debugger.h"
#include "report/results.h"
#include "views_fixture.h"

namespace korvo::cdb::testing {
namespace {


// Sets up stopped battles and compares the exact text of showRegisters, showProgress and showHelp.
// The register tests place process queues at chosen buffer slots, then check the window drawn
// around the running process and the cycle count worked out from the cycles left and the warriors
// alive. Registers and help obey outputMode, whereas progress ignores it. The help tests feed
// answers to the page prompt and count prompts and lines.
const char* const pagePrompt = " RET for more, q to quit, a for all ";

// Each line keeps its newline, and a last piece without one still becomes an entry, so text that
// breaks off is not lost.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', start)) {
    lines.push_back(text.substr(start, at + 1 - start));
    start = at + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Gives consecutive addresses, which make the order of a queue readable in the output; a count of
// 0 gives an empty queue.
std::vector<int32_t> run(int32_t first, int32_t count) {
  std::vector<int32_t> addresses;
  for (int32_t i = 0; i < count; ++i) addresses.push_back(first + i);
  return addresses;
}

class Registers : public StoppedBattle {};

TEST_F(Registers, OneWarrior) {
  setBattle(8000, 1, 50);
  simState.warriors[0].name = "Imp";
  setQueue(0, {100, 101, 102}, 10);
  simState.cyclesRemaining = 80000;
  // The queue is drawn as a ring around the running process: what executes next stands to its
  // right, and the end of the queue to its left. Hence 102, the last of the three, comes before
  // [100].
  EXPECT_EQ(output([&] { showRegisters(); }),
            "Round 1   of 1          Cycle 80000\n"
            "Currently executing warrior 0: Imp                           \n"
            "Processes active 3      Process queue:\n"
            "102 [100]-> 101 \n");
}

TEST_F(Registers, TheQueueWindow) {
  // The current queue starts five slots before the end of the 101-slot
  // buffer, so both sides of its window wrap. The other warrior's queue holds
  // all of its processes; the current one's has the program counter taken off.
  const struct { int32_t coreSize, current, other; const char* currentLine; const char* otherLine; }
      // Of n processes that fit, n/2 stand left of the running one and (n-1)/2 right of it: 14
      // give 7 and 6. The window holds 14 processes at core sizes 8000 and 10000 but 10 at 20000,
      // where addresses can take five digits. One process more puts dots at both ends, as 15 does
      // at 10000 and 11 at 20000. No processes leave an empty line.
      cases[] = {
          {8000, 1, 1, "[100]-> \n", "[200]-> \n"},
          {8000, 2, 2, "101 [100]-> \n", "201 [200]-> \n"},
          {8000, 3, 3, "102 [100]-> 101 \n", "202 [200]-> 201 \n"},
          {8000, 14, 14, "107 108 109 110 111 112 113 [100]-> 101 102 103 104 105 106 \n",
           "207 208 209 210 211 212 213 [200]-> 201 202 203 204 205 206 \n"},
          {8000, 20, 15, ".. 113 114 115 116 117 118 119 [100]-> 101 102 103 104 105 106 ..\n",
           ".. 208 209 210 211 212 213 214 [200]-> 201 202 203 204 205 206 ..\n"},
          {10000, 15, 10, ".. 108 109 110 111 112 113 114 [100]-> 101 102 103 104 105 106 ..\n",
           "205 206 207 208 209 [200]-> 201 202 203 204 \n"},
          {20000, 20, 11, ".. 115 116 117 118 119 [100]-> 101 102 103 104 ..\n",
           ".. 206 207 208 209 210 [200]-> 201 202 203 204 ..\n"},
          {20000, 10, 10, "105 106 107 108 109 [100]-> 101 102 103 104 \n",
           "205 206 207 208 209 [200]-> 201 202 203 204 \n"},
          {8000, 0, 1, "\n", "[200]-> \n"},
      };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.coreSize) + ": " + c.currentLine);
    setBattle(c.coreSize, 2, 50);
    setQueue(0, run(100, c.current), 96);
    setQueue(1, run(200, c.other), 30);
    cdbState.otherWarrior = &simState.warriors[1];
    std::vector<std::string> lines = linesOf(output([&] { showRegisters(); }));
    // Three lines describe the current warrior after the round line, and three more the other one,
    // so the queues are at index 3 and 6.
    ASSERT_EQ(lines.size(), 7u);
    // The count is padded to six columns, which keeps the text after it in place.
    EXPECT_EQ(lines[2], "Processes active " + std::to_string(c.current) +
                            std::string(6 - std::to_string(c.current).size(), ' ') +
                            " Process queue:\n");
    EXPECT_EQ(lines[3], c.currentLine);
    EXPECT_EQ(lines[6], c.otherLine);
  }
}

TEST_F(Registers, TwoWarriors) {
  simState.warriors[0].name = "Imp";
  simState.warriors[1].name = "Dwarf";
  setQueue(0, {100, 101}, 50);
  setQueue(1, {4000}, 0);
  cdbState.otherWarrior = &simState.warriors[1];
  options.ROUNDS = 10;
  simState.currentRound = 3;
  // Two warriors share the remaining cycles, and the odd one rounds up: 159999 shows as 80000.
  simState.cyclesRemaining = 159999;
  EXPECT_EQ(output([&] { showRegisters(); }),
            "Round 3   of 10         Cycle 80000\n"
            "Currently executing warrior 0: Imp                           \n"
            "Processes active 2      Process queue:\n"
            "101 [100]-> \n"
            "Other warrior: Dwarf                         \n"
            "Processes active 1      Process queue:\n"
            "[4000]-> \n");
}

TEST_F(Registers, ThreeWarriorsAndADeath) {
  // Three warriors with 10 processes each get separate stretches of the queue buffer, starting at
  // 20, 10 and 0.
  setBattle(8000, 3, 10);
  makeCurrent(1);
  setQueue(0, {300}, 20);
  setQueue(1, {400, 401}, 10);
  setQueue(2, {500, 501}, 0);
  // 7 cycles among three living warriors round up to 3.
  simState.cyclesRemaining = 7;
  const char* const head =
      "Round 1   of 1          Cycle 3\n"
      "Currently executing warrior 1: W1                            \n"
      "Processes active 2      Process queue:\n"
      "401 [400]-> \n"
      "Warrior 0: W0 at address [300] has 1 active process\n";
  EXPECT_EQ(output([&] { showRegisters(); }),
            std::string(head) + "Warrior 2: W2 at address [500] has 2 active processes\n"
                                "3 of 3 warriors are alive\n");
  // A dead warrior keeps its line and its last queue address, with a count of 0. The cycles are
  // now divided by the two still alive, so 8 gives 4.
  simState.warriors[2].processCount = 0;
  simState.aliveCount = 2;
  simState.cyclesRemaining = 8;
  std::string shown = output([&] { showRegisters(); });
  EXPECT_EQ(shown.substr(0, 30), "Round 1   of 1          Cycle ");
  EXPECT_EQ(linesOf(shown)[0], "Round 1   of 1          Cycle 4\n");
  EXPECT_EQ(linesOf(shown)[5], "Warrior 2: W2 at address [500] has 0 active processes\n");
  EXPECT_EQ(linesOf(shown)[6], "2 of 3 warriors are alive\n");
}

TEST_F(Registers, CyclesRoundUpAndNeverDivideByZero) {
  // With nobody alive the remaining cycles are shown undivided. The largest 32-bit value checks
  // that rounding up does not overflow: adding 1 before halving in 32 bits would.
  const struct { int32_t remaining, alive; const char* cycle; } cases[] = {
      {159999, 2, "Cycle 80000\n"},
      {160000, 2, "Cycle 80000\n"},
      {5, 0, "Cycle 5\n"},
      {2147483647, 2, "Cycle 1073741824\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cycle);
    setQueue(0, {100}, 50);
    simState.cyclesRemaining = c.remaining;
    simState.aliveCount = c.alive;
    std::string first = linesOf(output([&] { showRegisters(); }))[0];
    // Cuts off the round part, so that only the cycle text is compared.
    EXPECT_EQ(first.substr(first.find("Cycle")), c.cycle);
  }
}

TEST_F(Registers, PrefixSendsTheDisplayToTheLogOnly) {
  cdbState.logFile = scratchFile();
  cdbState.outputMode = 1;
  setQueue(0, {100}, 50);
  EXPECT_EQ(output([&] { showRegisters(); }), "");
  // The log receives the whole display, exactly as the screen would have without the prefix.
  EXPECT_EQ(contents(cdbState.logFile),
            "Round 1   of 1          Cycle 0\n"
            "Currently executing warrior 0: W0                            \n"
            "Processes active 1      Process queue:\n"
            "[100]-> \n");
  cdbState.logFile = nullptr;
}

TEST_F(Registers, ProgressIgnoresPrefixesAndCopiesToTheLog) {
  std::FILE* alone = scratchFile();
  // The expected text comes from the report code itself, written to a file of its own, so this
  // test does not fix the report's wording.
  report::Report(options, registers, simState.warriors.data()).printResults(alone);
  const std::string report = contents(alone);
  // An empty report would let the comparisons below pass without proving anything.
  ASSERT_NE(report, "");
  cdbState.logFile = scratchFile();
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    cdbState.outputMode = mode;
    EXPECT_EQ(output([&] { showProgress(); }), report);
  }
  // One copy per mode: even mode 2, which keeps ordinary output out of the log, does not stop this
  // one.
  EXPECT_EQ(contents(cdbState.logFile), report + report + report);
  cdbState.logFile = nullptr;
}

class Help : public StoppedBattle {};

TEST_F(Help, PagesWithReturnAllAndQuit) {
  // The help has 48 lines: 22 before the first prompt, 23 before the second and 3 after it.
  // Quitting at the second therefore leaves 45 lines and the closing newline. An answer other than
  // q or a, such as x, simply continues.
  const struct { const char* answers; int prompts; int lines; } cases[] = {
      {"\n\n", 2, 48},
      {"a\n", 1, 48},
      {"q\n", 1, 22 + 1},  // the newline that ends it
      {"x\nQ\n", 2, 45 + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers);
    // Starts each case from a clean state, so that an answer given in one case cannot affect the
    // paging of the next.
    cdbState = CdbState{};
    feedInput(c.answers);
    std::string shown = output([&] { showHelp(); });
    int prompts = 0;
    for (size_t at = shown.find(pagePrompt); at != std::string::npos;
         at = shown.find(pagePrompt, at + 1))
      ++prompts;
    EXPECT_EQ(prompts, c.prompts);
    EXPECT_EQ(countLines(shown), c.lines);
    EXPECT_EQ(shown.find("Command groups:\n"), 0u);
    // 22 lines stand before the first prompt.
    std::vector<std::string> lines = linesOf(shown);
    ASSERT_GE(lines.size(), 23u);
    EXPECT_EQ(lines[21], "(l)ist [range]         list core addresses\n");
    // The prompt has no newline and answers from a file are not echoed, so the next help line
    // follows on the same line; only its beginning is compared.
    EXPECT_EQ(lines[22].substr(0, std::string(pagePrompt).size()), pagePrompt);
  }
  cdbState = CdbState{};
  // Two Returns get past both prompts, so that the end of the help can be checked too.
  feedInput("\n\n");
  std::vector<std::string> lines = linesOf(output([&] { showHelp(); }));
  EXPECT_EQ(lines.back(), "!!: loop start, ![e]: loop end, e: iterations\n");
  EXPECT_EQ(lines[lines.size() - 7], "range: { e | e,e | e, | ,e | , }\n");
}

TEST_F(Help, NoPagesUnderAPrefix) {
  cdbState.outputMode = 2;
  feedInput("q\n");
  // Neither help nor prompt appears, although an answer is waiting in the input.
  EXPECT_EQ(output([&] { showHelp(); }), "");
}


}  // namespace
}  // namespace korvo::cdb::testing
