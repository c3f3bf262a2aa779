// A real session at a terminal: korvo runs on a pseudo-terminal, and the test
// types as a person would and reads what the screen shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../terminal.h"
#include "support/scratch.h"

namespace {

using namespace korvo::testing_terminal;

TEST(TerminalSession, PromptStepPagePromptAndQuit) {
  korvo::support::Scratch scratch;
  ASSERT_TRUE(scratch.ready());
  const std::string folder = scratch.dir();
  scratch.write("imp.red", ";redcode\n;name Imp\n;author Tester\n;assert 1\nimp mov 0, 1\nend imp\n");

  {
    Terminal terminal;
    if (!terminal.start(KORVO_BINARY, {folder, {"-e", "imp.red"}, ""})) GTEST_SKIP() << noTerminal;
    std::string shown;
    if (!terminal.waitFor("(cdb) ", &shown)) {
      // 126: the child could not open the terminal's other end.
      if (terminal.exitStatus() == 126) GTEST_SKIP() << noTerminalEnd;
      FAIL() << terminal.screen();
    }
    EXPECT_NE(shown.find("00000   MOV.I  $     0, $     1"), std::string::npos) << shown;

    terminal.type("step\n");  // the terminal echoes what is typed
    ASSERT_TRUE(terminal.waitFor("(cdb) ", &shown)) << terminal.screen();
    EXPECT_NE(shown.find("step"), std::string::npos) << shown;
    EXPECT_NE(shown.find("00001   MOV.I  $     0, $     1"), std::string::npos) << shown;

    // The first page holds 23 lines; cdb waits at the page prompt for an answer.
    terminal.type("list 0,30\n");
    ASSERT_TRUE(terminal.waitFor(" RET for more, q to quit, a for all ", &shown))
        << terminal.screen();
    EXPECT_NE(shown.find("00022   "), std::string::npos) << shown;
    EXPECT_EQ(shown.find("00023   "), std::string::npos) << shown;
    terminal.type("q\n");
    ASSERT_TRUE(terminal.waitFor("(cdb) ", &shown)) << terminal.screen();
    EXPECT_EQ(shown.find("00023   "), std::string::npos) << shown;

    terminal.type("quit\n");
    EXPECT_EQ(terminal.exitStatus(), 4) << terminal.screen();
  }
}

// Up recalls a command typed before, in this session and in the next one: the
// history is kept in the home folder.
TEST(TerminalSession, UpRecallsCommandsAcrossSessions) {
#ifndef KORVO_HAVE_LIBEDIT
  GTEST_SKIP() << "korvo was built without libedit (Debian package libedit-dev): no line editing";
#endif
  korvo::support::Scratch scratch;
  ASSERT_TRUE(scratch.ready());
  const std::string folder = scratch.dir();
  scratch.write("imp.red", ";name Imp\n;assert 1\nmov 0, 1\n");
  const char up[] = "\x1b[A";
  const Launch launch{folder, {"-e", "imp.red"}, ""};

  {
    Terminal terminal;
    if (!terminal.start(KORVO_BINARY, launch)) GTEST_SKIP() << noTerminal;
    if (!terminal.waitFor("(cdb) ")) {
      if (terminal.exitStatus() == 126) GTEST_SKIP() << noTerminalEnd;
      FAIL() << terminal.screen();
    }
    std::string shown;
    terminal.type("ca 1+2\n");
    ASSERT_TRUE(terminal.waitFor("(cdb) ", &shown)) << terminal.screen();
    EXPECT_NE(shown.find("\n3\r\n"), std::string::npos) << shown;
    terminal.type("ca 7*6\n");
    ASSERT_TRUE(terminal.waitFor("(cdb) ", &shown)) << terminal.screen();
    EXPECT_NE(shown.find("\n42\r\n"), std::string::npos) << shown;
    // Up twice: the first command; a bare Enter would repeat the last one.
    ASSERT_TRUE(terminal.waitForKeyMode()) << terminal.screen();
    terminal.type(std::string(up) + up + "\n");
    ASSERT_TRUE(terminal.waitFor("(cdb) ", &shown)) << terminal.screen();
    EXPECT_NE(shown.find("\n3\r\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("42"), std::string::npos) << shown;
    terminal.type("quit\n");
    EXPECT_EQ(terminal.exitStatus(), 4) << terminal.screen();
  }
  {
    Terminal terminal;
    ASSERT_TRUE(terminal.start(KORVO_BINARY, launch));
    ASSERT_TRUE(terminal.waitFor("(cdb) ")) << terminal.screen();
    std::string shown;
    // The history so far: ca 1+2, ca 7*6, ca 1+2, quit.
    ASSERT_TRUE(terminal.waitForKeyMode()) << terminal.screen();
    terminal.type(std::string(up) + up + up + "\n");
    ASSERT_TRUE(terminal.waitFor("(cdb) ", &shown)) << terminal.screen();
    EXPECT_NE(shown.find("\n42\r\n"), std::string::npos) << shown;
    // Ctrl-R searches the history backwards for what is typed next.
    ASSERT_TRUE(terminal.waitForKeyMode()) << terminal.screen();
    terminal.type("\x12" "1+\n");
    ASSERT_TRUE(terminal.waitFor("(cdb) ", &shown)) << terminal.screen();
    EXPECT_NE(shown.find("\n3\r\n"), std::string::npos) << shown;
    terminal.type("quit\n");
    EXPECT_EQ(terminal.exitStatus(), 4) << terminal.screen();
  }
}

}  // namespace
