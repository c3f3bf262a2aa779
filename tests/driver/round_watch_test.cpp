// A long run at a terminal: the progress line, and Ctrl-C that ends the run
// with the results of the rounds finished so far. A run whose standard error
// is no terminal keeps Ctrl-C as it always was.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "../terminal.h"
#include "driver/round_watch.h"
#include "support/files.h"
#include "support/process.h"
#include "support/scratch.h"

namespace {

using namespace korvo::testing_terminal;
using korvo::driver::ProgressState;
using korvo::driver::progressLine;

TEST(ProgressLine, RoundsRateAndTimeLeft) {
  struct Case {
    ProgressState state;
    const char* line;
  } cases[] = {
      {{50, 100, 10.0}, "\r50/100 rounds  5 rounds/s  0:00:10 left \033[K"},
      {{1000, 100000, 2.5}, "\r1000/100000 rounds  400 rounds/s  0:04:08 left \033[K"},
      {{3, 1000000, 3.0}, "\r3/1000000 rounds  1 rounds/s  277:46:37 left \033[K"},
      {{0, 100, 2.1}, "\r0/100 rounds  0 rounds/s  ? left \033[K"},  // not one round yet
  };
  for (const Case& c : cases) EXPECT_EQ(progressLine(c.state), c.line) << c.state.roundsDone;
}

using korvo::support::readFile;

class LongRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch.ready());
    scratch.write("imp.red", ";name Imp\n;assert 1\nmov 0, 1\n");
    scratch.write("sitter.red", ";name Sitter\n;assert 1\njmp 0\n");
  }

  // The results a plain run of `rounds` rounds prints, the rest of args alike.
  std::string plainRun(std::vector<std::string> args, long long rounds) {
    std::string command = "cd '" + folder + "' && '" KORVO_BINARY "'";
    for (std::string& a : args) command += " '" + (a == "ROUNDS" ? std::to_string(rounds) : a) + "'";
    command += " > plain.out 2> /dev/null";
    std::system(command.c_str());
    return readFile(folder + "/plain.out");
  }

  korvo::support::Scratch scratch;
  const std::string folder = scratch.dir();
};

// Imps tie every round at the full cycle count, so the run lasts far beyond the
// two seconds after which the line appears; the test ends it with Ctrl-C.
TEST_F(LongRun, ProgressThenCtrlCReportsTheFinishedRounds) {
  const std::vector<std::string> runs[] = {
      {"-b", "-f", "-r", "ROUNDS", "imp.red", "sitter.red"},
      {"-b", "-f", "-k", "-Q", "1", "-r", "ROUNDS", "imp.red", "sitter.red"},  // 130 beats the query
  };
  for (const std::vector<std::string>& run : runs) {
    SCOPED_TRACE(run.size() > 6 ? "with -Q" : "plain");
    std::vector<std::string> args = run;
    for (std::string& a : args)
      if (a == "ROUNDS") a = "2000000000";
    Terminal terminal;
    if (!terminal.start(KORVO_BINARY, {folder, args, folder + "/run.out"})) GTEST_SKIP() << noTerminal;
    std::string shown;
    // Generous bounds: the line is due after two seconds of rounds.
    if (!terminal.waitFor(" rounds/s ", &shown, 60)) {
      if (terminal.exitStatus() == 126) GTEST_SKIP() << noTerminalEnd;
      FAIL() << terminal.screen();
    }
    EXPECT_NE(shown.find("\r"), std::string::npos) << shown;
    EXPECT_NE(shown.find("/2000000000 rounds  "), std::string::npos) << shown;
    terminal.type("\x03");
    ASSERT_TRUE(terminal.waitFor(" rounds\r\n", &shown, 60)) << terminal.screen();
    EXPECT_EQ(terminal.exitStatus(60), 130) << terminal.screen();

    // The line is erased, then the run says where it stopped.
    const size_t cleared = shown.rfind("\r\033[K");
    ASSERT_NE(cleared, std::string::npos) << shown;
    std::smatch found;
    const std::string after = shown.substr(cleared + 4);
    ASSERT_TRUE(std::regex_search(after, found, std::regex("^Interrupted after ([0-9]+) of 2000000000$")))
        << after;
    const long long finished = std::stoll(found[1].str());
    EXPECT_GT(finished, 0);
    // What stdout got is what a run of the finished rounds prints, and no progress.
    const std::string results = readFile(folder + "/run.out");
    EXPECT_EQ(results, plainRun(run, finished));
    EXPECT_EQ(results.find("rounds/s"), std::string::npos);
  }
}

// Standard error in a file, as in a script: Ctrl-C ends korvo as it always has.
TEST_F(LongRun, WithoutTerminalCtrlCEndsTheRunAsBefore) {
  korvo::support::Launch launch;
  launch.program = KORVO_BINARY;
  launch.args = {"-b", "-r", "2000000000", "imp.red", "sitter.red"};
  launch.dir = folder;
  // The signal may come before or during the rounds: either way nothing catches it.
  launch.interruptAfter = std::chrono::milliseconds(300);
  const korvo::support::Outcome quiet = korvo::support::run(launch, folder);
  EXPECT_EQ(quiet.signal, SIGINT) << "exit status " << quiet.status;
  EXPECT_EQ(quiet.out + quiet.err, "");
}

}  // namespace
