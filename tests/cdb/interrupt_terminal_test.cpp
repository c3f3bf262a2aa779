// Ctrl-C in a debugging session: korvo runs on a pseudo-terminal and the test
// presses the key there, so that the terminal raises SIGINT as it does for a
// person. Every wait is for output, bounded.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "../terminal.h"
#include "support/scratch.h"

namespace {

using namespace korvo::testing_terminal;

constexpr char ctrlC[] = "\x03";

class CtrlC : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch.ready());
    folder = scratch.dir();
    scratch.write("imp.red", ";name Imp\n;assert 1\nmov 0, 1\n");
  }

  // Two imps tie only after two billion cycles: a battle nobody waits for.
  Launch longBattle(const std::string& stdoutFile = "", int input = -1) const {
    return {folder, {"-b", "-c", "2000000000", "-e", "imp.red", "imp.red"}, stdoutFile, input};
  }

  // Starts korvo and waits for its first prompt; false: skipped or failed.
  bool started(Terminal& terminal, const Launch& launch) {
    if (!terminal.start(KORVO_BINARY, launch)) {
      skipped = noTerminal;
      return false;
    }
    if (!terminal.waitFor("(cdb) ", nullptr, 60)) {
      if (terminal.exitStatus() == 126) skipped = noTerminalEnd;
      return false;
    }
    return true;
  }

  korvo::support::Scratch scratch;
  std::string folder;
  const char* skipped = nullptr;
};

// Whatever runs when Ctrl-C comes - the battle under go, skip or continue, or
// a loop of the command chain, with or without steps - it stops, the rest of
// the chain is dropped, the instruction about to run is listed and the
// prompt is back; the session then goes on. The key may come before or after
// the chain has reached the command that runs on: either way it stops.
TEST_F(CtrlC, StopsWhatRunsAndBringsBackThePrompt) {
  const char* const chains[] = {"g", "sk 2000000000", "c", "!!~&s~!", "!!~&ca 1~!"};
  for (const char* chain : chains) {
    SCOPED_TRACE(chain);
    Terminal terminal;
    if (!started(terminal, longBattle())) {
      if (skipped != nullptr) GTEST_SKIP() << skipped;
      FAIL() << terminal.screen();
    }
    terminal.type(std::string("ec running~") + chain + "~ec dropped\n");
    // The echo's output (not the terminal's echo of the typed line): the
    // chain has gone past it to the command that runs on.
    ASSERT_TRUE(terminal.waitFor("\r\nrunning\r\n", nullptr, 60)) << terminal.screen();
    terminal.type(ctrlC);
    std::string shown;
    ASSERT_TRUE(terminal.waitFor("(cdb) ", &shown, 60)) << terminal.screen();
    EXPECT_EQ(shown.find("dropped"), std::string::npos) << shown;
    EXPECT_NE(shown.find("MOV.I  $     0, $     1"), std::string::npos) << shown;
    terminal.type("ca 6*7\n");
    ASSERT_TRUE(terminal.waitFor("(cdb) ", &shown, 60)) << terminal.screen();
    EXPECT_NE(shown.find("\r\n42\r\n"), std::string::npos) << shown;
    terminal.type("q\n");
    EXPECT_EQ(terminal.exitStatus(60), 4) << terminal.screen();
  }
}

std::string readWhole(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t countOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// At the prompt Ctrl-C drops what was typed and draws the prompt again,
// with line editing (standard output the terminal) and without it (standard
// output a file, where lines are read as they come); the session goes on.
TEST_F(CtrlC, AtThePromptDrawsItAgain) {
  for (const bool editing : {true, false}) {
    SCOPED_TRACE(editing ? "line editing" : "plain lines");
    const std::string out = editing ? "" : folder + "/session.out";
    Terminal terminal;
    if (!terminal.start(KORVO_BINARY, longBattle(out))) GTEST_SKIP() << noTerminal;
    // Output in a file: the prompts are counted there.
    auto prompts = [&](size_t count) {
      if (editing) return terminal.waitFor("(cdb) ", nullptr, 60);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (countOf(readWhole(out), "(cdb) ") < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      return true;
    };
    if (!prompts(1)) {
      if (terminal.exitStatus() == 126) GTEST_SKIP() << noTerminalEnd;
      FAIL() << terminal.screen() << readWhole(out);
    }
    terminal.type("l 0,9");  // no Enter: dropped by Ctrl-C
    terminal.type(ctrlC);
    ASSERT_TRUE(prompts(2)) << terminal.screen() << readWhole(out);
    terminal.type(ctrlC);  // an empty line the same
    ASSERT_TRUE(prompts(3)) << terminal.screen() << readWhole(out);
    terminal.type("ca 6*7\n");
    ASSERT_TRUE(prompts(4)) << terminal.screen() << readWhole(out);
    terminal.type("q\n");
    EXPECT_EQ(terminal.exitStatus(60), 4) << terminal.screen();
    const std::string shown = editing ? terminal.screen() : readWhole(out);
    // "l 0,9" never ran; "ca 6*7" alone was read, each prompt on a line of
    // its own. (At the terminal the keys typed before Ctrl-C may or may not
    // have been shown, and the key itself as "^C", as the editor had the
    // terminal set when they came.)
    EXPECT_EQ(shown.find("00009"), std::string::npos) << shown;
    if (editing) {
      EXPECT_TRUE(std::regex_search(shown, std::regex("\r\n\\(cdb\\) (\\^C)?\r\n\\(cdb\\) ca 6\\*7"))) << shown;
    } else {
      EXPECT_NE(shown.find("(cdb) \n(cdb) \n(cdb) 42\n"), std::string::npos) << shown;
    }
    // In the file no echo of the typed line comes between the prompt and the answer.
    EXPECT_NE(shown.find(editing ? "\r\n42\r\n" : "(cdb) 42\n"), std::string::npos) << shown;
  }
}

// Standard input a pipe, as in a script: SIGINT during the battle ends korvo
// as the signal does, the session is not kept.
TEST_F(CtrlC, WithoutTerminalEndsKorvoAsBefore) {
  int commands[2];
  ASSERT_EQ(pipe(commands), 0);
  Terminal terminal;
  const bool start = terminal.start(KORVO_BINARY, longBattle("", commands[0]));
  close(commands[0]);
  if (!start) {
    close(commands[1]);
    GTEST_SKIP() << noTerminal;
  }
  const std::string chain = "ec running~g\n";
  ASSERT_EQ(write(commands[1], chain.data(), chain.size()), static_cast<ssize_t>(chain.size()));
  if (!terminal.waitFor("running\r\n", nullptr, 60)) {
    close(commands[1]);
    if (terminal.exitStatus() == 126) GTEST_SKIP() << noTerminalEnd;
    FAIL() << terminal.screen();
  }
  terminal.sendSignal(SIGINT);
  EXPECT_EQ(terminal.exitStatus(60), -2) << terminal.screen();
  EXPECT_EQ(terminal.endingSignal(), SIGINT);
  close(commands[1]);
}

}  // namespace
