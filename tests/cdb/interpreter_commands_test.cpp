// The command table, word by word, and what each command of the interpreter
// does to the screen and the state when run as a single link.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/status.h"
#include "cdb/debugger.h"
#include "driver/options.h"
#include "session_support.h"
#include "sim/simulate.h"

namespace korvo::cdb {
namespace {

using testing::CdbBattle;
using testing::fileText;

// Runs single links through runCommand against a known battle. Each test looks at three things:
// the value handed back, the text printed, and the state left behind, which state() condenses into
// one comparable line.
class Commands : public CdbBattle {
 public:
  // The base class has to build the battle first, because prepare() writes a mark into its core.
  void SetUp() override {
    CdbBattle::SetUp();
    prepare();
  }
  // PC 1000 with one process; the core view at it; cell 6 carries a mark.
  void prepare() {
    // The view starts at 1000, the same place as the first warrior's PC, so "." and PC agree until
    // a command moves one of them.
    cdbState.view = DebugView{VIEW_CORE, 1000, 8000, nullptr};
    // Cell 6 is marked and cell 5 is not, which gives untrace something to clear and trace
    // something to set.
    simState.core[6].flags = 1;
  }
  // The two digits after "marks=" are the flags of cells 5 and 6. "marks=11" means trace has set
  // 5, and "marks=00" means untrace has cleared 6.
  std::string state() {
    char text[160];
    std::snprintf(text, sizeof text, "pc=%d skip=%d chain=%d moveable=%d marks=%d%d view=%d",
                  simState.currentPc, cdbState.skipCount, cdbState.chainFlag, simState.moveable,
                  simState.core[5].flags, simState.core[6].flags, cdbState.view.kind);
    return text;
  }
};

// The state that prepare() leaves behind. A row of the table that gives no state of its own
// expects this one, and so claims that its command changes none of these fields.
constexpr char baseline[] = "pc=1000 skip=0 chain=0 moveable=1 marks=01 view=0";

TEST_F(Commands, EveryWordOfTheTable) {
  struct Case {
    const char* link;
    int handsBack;      // COMMAND_KEEPS_READING or the debugMode
    const char* shown;  // screen and standard output; a leading "^" means "begins with"
    const char* after = baseline;
  };
  // Some rows depend on arithmetic. "execute 8005" wraps to 5 in a core of 8000, and "s 0-1" wraps
  // down to 7999. "s -1" gives 999, because a leading sign counts from "." at 1000. "s 5,7" leaves
  // the PC alone, since a range names no single target. The handed-back values are -1 to go on
  // reading, 0 for continue, 1 for go, and 2 for step, execute, skip and thread.
  const Case cases[] = {
      {"", -1, "[00000]\n"},  // the range of the latest command: none yet
      {"100", -1, "[00100]\n"},
      {"10,12", -1, "[00010]\n[00011]\n[00012]\n"},
      {"l 100", -1, "[00100]\n"}, {"li 100", -1, "[00100]\n"}, {"lis 100", -1, "[00100]\n"},
      {"LISTING 100", -1, "[00100]\n"},
      {"ca 7", -1, "7\n"}, {"cal 3,4", -1, "3,4\n"}, {"calc 5,5", -1, "5\n"},
      {"CALCULATE -2", -1, "998\n"},  // "." in front of a sign: 1000-2
      {"cl", -1, "\x1b[;H\x1b[2J"}, {"cle", -1, "\x1b[;H\x1b[2J"}, {"cls", -1, "\x1b[;H\x1b[2J"},
      {"clear", -1, "\x1b[;H\x1b[2J"},
      {"c", 0, "Exiting cdb to finish simulation\n"}, {"co", 0, "Exiting cdb to finish simulation\n"},
      {"con", 0, "Exiting cdb to finish simulation\n"}, {"CONT", 0, "Exiting cdb to finish simulation\n"},
      {"Con", 0, "Exiting cdb to finish simulation\n"},
      {"continue 77", 0, "Exiting cdb to finish simulation\n", "pc=77 skip=0 chain=0 moveable=1 marks=01 view=0"},
      {"ec hi", -1, "hi\n"}, {"ech  two  words  ", -1, "two  words\n"}, {"echo 100%d", -1, "100%d\n"},
      {"e 5", -1, "[00005]\n[00005]\n"}, {"ed 5", -1, "[00005]\n[00005]\n"},
      {"edi 5", -1, "[00005]\n[00005]\n"},
      {"ex 200", 2, "", "pc=200 skip=0 chain=0 moveable=1 marks=01 view=0"},
      {"exe 201", 2, "", "pc=201 skip=0 chain=0 moveable=1 marks=01 view=0"},
      {"x 202", 2, "", "pc=202 skip=0 chain=0 moveable=1 marks=01 view=0"},
      {"xe 203", 2, "", "pc=203 skip=0 chain=0 moveable=1 marks=01 view=0"},
      {"xec 204", 2, "", "pc=204 skip=0 chain=0 moveable=1 marks=01 view=0"},
      {"execute 8005", 2, "", "pc=5 skip=0 chain=0 moveable=1 marks=01 view=0"},
      {"f 5", -1, "Fill with: "}, {"fi 5", -1, "Fill with: "}, {"fil 5", -1, "Fill with: "},
      {"g", 1, ""}, {"go 300", 1, "", "pc=300 skip=0 chain=0 moveable=1 marks=01 view=0"},
      {"goto", -1, "Unknown command \"goto\"\n"},
      {"h", -1, "^Command groups:\n"}, {"he", -1, "^Command groups:\n"},
      {"hel", -1, "^Command groups:\n"}, {"help", -1, "^Command groups:\n"},
      {"has abc", -1, "#define ABC_H 786\n"}, {"has step", -1, "#define STEP_H 14396\n"},
      {"hash Con", -1, "#define CON_H 2606\n"}, {"has", -1, "#define _H 0\n"},
      {"if 0", -1, "", "pc=1000 skip=0 chain=1 moveable=1 marks=01 view=0"},
      {"if 1", -1, ""}, {"if 1/0", -1, "Bad argument \"1/0\"\n"},
      {"iff 0", -1, "Unknown command \"iff 0\"\n"},
      {"m x,/absent/k.mac", -1, "Cannot open macro file \"/absent/k.mac\"\nUnknown macro \"X\"\n"},
      {"ma x /absent/k.mac", -1, "Cannot open macro file \"/absent/k.mac\"\nUnknown macro \"X\"\n"},
      {"mac ,/absent/k.mac", -1, "Cannot open macro file \"/absent/k.mac\"\n"},
      {"mo of", -1, "", "pc=1000 skip=0 chain=0 moveable=0 marks=01 view=0"},
      {"mov OFF", -1, "", "pc=1000 skip=0 chain=0 moveable=0 marks=01 view=0"},
      {"moveable on", -1, ""}, {"moveable 1", -1, "Usage: moveable on|off\n"},
      {"mo", -1, "Usage: moveable on|off\n"},
      {"pq", -1, "[0->01000]\n", "pc=1000 skip=0 chain=0 moveable=1 marks=01 view=1"},
      {"pqu 2", -1, "[0->02000]\n", "pc=1000 skip=0 chain=0 moveable=1 marks=01 view=1"},
      {"pqueue 3", -1, "[0->01000]\n", "pc=1000 skip=0 chain=0 moveable=1 marks=01 view=1"},
      {"pqueue 1/0", -1, "[0->01000]\n", "pc=1000 skip=0 chain=0 moveable=1 marks=01 view=1"},
      {"pq off", -1, "[01000]\n"},  // leaving a view that was not entered
      {"p", -1, "^W"}, {"pr", -1, "^W"},
      {"pro", -1, "^W"}, {"progress", -1, "^W"},
      {"r", -1, "^Round 1 "}, {"re", -1, "^Round 1 "}, {"reg", -1, "^Round 1 "},
      {"registers", -1, "^Round 1 "},
      {"res", -1, "", "pc=1000 skip=0 chain=2 moveable=1 marks=01 view=0"},
      {"reset", -1, "", "pc=1000 skip=0 chain=2 moveable=1 marks=01 view=0"},
      {"se 01001", -1, "[01001]\n"}, {"sea 01002", -1, "[01002]\n"},
      {"search 01003", -1, "[01003]\n"},
      {"sk 3", 2, "", "pc=1000 skip=3 chain=0 moveable=1 marks=01 view=0"},
      {"ski 2", 2, "", "pc=1000 skip=2 chain=0 moveable=1 marks=01 view=0"},
      {"skip 1,2", -1, "Usage: skip [count]\n"},
      {"s", 2, ""}, {"st", 2, ""}, {"ste", 2, ""}, {"STEP", 2, ""},
      {"s 123", 2, "", "pc=123 skip=0 chain=0 moveable=1 marks=01 view=0"},
      {"s 5,7", 2, ""},
      {"s -1", 2, "", "pc=999 skip=0 chain=0 moveable=1 marks=01 view=0"},
      {"s 0-1", 2, "", "pc=7999 skip=0 chain=0 moveable=1 marks=01 view=0"},
      {"th", 2, "", "pc=1000 skip=1 chain=0 moveable=1 marks=01 view=0"},
      {"thr 9", 2, "", "pc=9 skip=1 chain=0 moveable=1 marks=01 view=0"},
      {"t 5", -1, "", "pc=1000 skip=0 chain=0 moveable=1 marks=11 view=0"},
      {"tr 5", -1, "", "pc=1000 skip=0 chain=0 moveable=1 marks=11 view=0"},
      {"tra 5,6", -1, "", "pc=1000 skip=0 chain=0 moveable=1 marks=11 view=0"},
      {"u 6", -1, "", "pc=1000 skip=0 chain=0 moveable=1 marks=00 view=0"},
      {"un 6", -1, "", "pc=1000 skip=0 chain=0 moveable=1 marks=00 view=0"},
      {"unt 5,6", -1, "", "pc=1000 skip=0 chain=0 moveable=1 marks=00 view=0"},
      {"w", -1, "Usage: write logfile\n"}, {"wr", -1, "Usage: write logfile\n"},
      {"wri", -1, "Usage: write logfile\n"}, {"write", -1, "Usage: write logfile\n"},
      {"w /absent/x.log", -1, "Cannot open logfile\n"},
      {"wq", -1, "[#0:01000]\n", "pc=1000 skip=0 chain=0 moveable=1 marks=01 view=2"},
      {"wqu", -1, "[#0:01000]\n", "pc=1000 skip=0 chain=0 moveable=1 marks=01 view=2"},
      {"wqueue OF", -1, "[01000]\n"},
      {"pspace", -1, "Unknown command \"pspace\"\n"},
      {"  &frob 1 ", -1, "Unknown command \"  &frob 1 \"\n"},
      {"@@list", -1, "Bad argument \"@list\"\n"},  // the word after a prefix is letters only
      {"rex", -1, "Unknown command \"rex\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    reset();
    // Rows change the PC, the marks and the moveable setting, so each one starts from a fresh
    // battle. prepare() comes after setBattle because the new simulator state no longer has the
    // mark on cell 6.
    simState = sim::SimState{};
    setBattle(2);
    prepare();
    // A blank answer leaves a cell as it is, so edit and fill can finish without changing the
    // core. Rows whose command asks for nothing leave this line unread.
    feed(" \n");  // the answer to edit and fill
    // Text still waiting in the stdout buffer is pushed out before the capture starts, or it would
    // be counted as output of this row.
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    const int handsBack = runCommand(c.link);
    std::fflush(stdout);
    // The session's screen text always comes first in the joined string, whatever order the two
    // streams were written in. A row therefore does not tell which stream its text used.
    const std::string shown = screenShown() + ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(handsBack, c.handsBack);
    // For rows marked "^" the comparison takes as many characters as follow the marker, so "^W"
    // checks no more than the first letter. This suits output whose later text the table leaves
    // open.
    if (c.shown[0] == '^')
      EXPECT_EQ(shown.substr(0, std::strlen(c.shown) - 1), c.shown + 1);
    else
      EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(state(), c.after);
  }
}

TEST_F(Commands, CommandCodes) {
  struct Case {
    const char* word;
    int n;
    int32_t code;
  };
  // Letters count from A = 1 to Z = 26 in base 27, and case is ignored. "con" is 3*729 + 15*27 +
  // 14 = 2606. Letters past the nth are dropped, so "continue" has the same code. A short word
  // counts as if filled up with zeros: "c" is 3*729 = 2187, and "o" with n = 2 is 15*27 = 405.
  const Case cases[] = {
      {"con", 3, 2606}, {"CONT", 3, 2606}, {"continue", 3, 2606}, {"", 3, 0},
      {"c", 3, 2187}, {"abc", 3, 786}, {"on", 2, 419}, {"of", 2, 411}, {"OFF", 2, 411},
      {"o", 2, 405}, {"step", 3, 14396}, {"zzz", 3, 26 * 729 + 26 * 27 + 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(commandCode(c.word, c.n), c.code);
  }
}

TEST_F(Commands, ArgumentTextIsCutAt80ButShellWriteAndMacroTakeTheWholeRest) {
  const std::string longText(100, 'x');
  runCommand(("echo " + longText + "   ").c_str());
  EXPECT_EQ(screen(), longText.substr(0, 80) + "\n");
  runCommand(("has " + longText).c_str());
  // The printed name is cut at 80 characters and upper-cased, while the number comes from its
  // first three letters: 24*729 + 24*27 + 24 = 18168.
  EXPECT_EQ(screen(), "#define " + std::string(80, 'X') + "_H 18168\n");

  // The process id keeps runs that share a temporary folder apart, and the 70 letters push the
  // paths below past the 80-character cut.
  const std::string folder = ::testing::TempDir() + "korvo-cdb-" + std::to_string(getpid()) +
                             "-" + std::string(70, 'd');
  ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
  const std::string log = folder + "/session.log";
  // If the path were 80 characters or shorter, the checks below would pass even with the cut
  // applied, so the length is asserted first.
  ASSERT_GT(log.size(), 80u);
  runCommand(("write " + log + "  ").c_str());
  EXPECT_EQ(screen(), "Opening logfile\n");
  ASSERT_NE(cdbState.logFile, nullptr);
  // Without a name, write closes the open log. With no log open the same link prints the usage
  // text instead, as the command table shows.
  runCommand("write");
  EXPECT_EQ(screen(), "Closing logfile\n");
  EXPECT_EQ(cdbState.logFile, nullptr);

  const std::string made = folder + "/made";
  runCommand(("shell echo " + longText + " > '" + made + "'").c_str());
  std::FILE* file = std::fopen(made.c_str(), "r");
  ASSERT_NE(file, nullptr);
  // All 100 letters must arrive, followed by the newline that the shell's echo adds.
  EXPECT_EQ(fileText(file), longText + "\n");
  std::fclose(file);

  const std::string macros = folder + "/k.mac";
  file = std::fopen(macros.c_str(), "w");
  std::fputs("k=echo from a long path\n", file);
  std::fclose(file);
  runCommand(("macro k," + macros).c_str());
  EXPECT_EQ(screen(), "");
  // The macro command does not run the body itself. It stores the index of the macro, here 0 for
  // the first name in the table, and the next read of the command input puts the body into the
  // chain.
  EXPECT_EQ(cdbState.pendingMacro, 0);
  EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
}

TEST_F(Commands, ShellFlushesWhatWasPrintedBeforeItRuns) {
  const std::string path = ::testing::TempDir() + "korvo-shell-" + std::to_string(getpid());
  cdbState.logFile = std::fopen(path.c_str(), "w");
  ASSERT_NE(cdbState.logFile, nullptr);
  cdbPrint("before\n", false);
  // The shell command runs as a separate process and sees just what has reached the file. If
  // "before" were still in this process's stdio buffer, cat would copy an empty file.
  runCommand(("sh cat '" + path + "' > '" + path + ".copy'").c_str());
  std::FILE* copy = std::fopen((path + ".copy").c_str(), "r");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(fileText(copy), "before\n");
  std::fclose(copy);
  std::remove((path + ".copy").c_str());
  std::remove(path.c_str());
}

TEST_F(Commands, CalcKeepsTheRangeAndSetsRegisters) {
  // The steps build on one another, so their order matters. "calc" alone repeats the latest range,
  // and the failed "1/0" in between leaves that range at 7. "C=5" stores a register that "c*2"
  // then reads, in either case of the letter. If one side of the comma is missing it becomes 1000,
  // the current position, while a lone comma gives the previous 1000,20 again.
  const struct {
    const char* link;
    const char* shown;
  } steps[] = {
      {"calc 7", "7\n"}, {"calc", "7\n"}, {"calc 1/0", "Bad argument \"1/0\"\n"}, {"calc", "7\n"},
      {"calc C=5", "5\n"}, {"calc c*2", "10\n"}, {"calc 10,", "10,1000\n"},
      {"calc ,20", "1000,20\n"}, {"calc ,", "1000,20\n"}, {"calc $", "7999\n"},
      {"calc PC", "1000\n"}, {"calc PC2", "2000\n"}, {"calc LINES", "23\n"},
  };
  // There is no reset between steps, since the kept range and the register are what is being
  // tested.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.link);
    runCommand(step.link);
    EXPECT_EQ(screen(), step.shown);
  }
}

TEST_F(Commands, QueueViewsComeAndGo) {
  setQueue(0, {1000, 1001, 1002});
  setQueue(1, {2000, 2005});
  // The argument counts warriors from 1, while setQueue counts from 0: "pqueue 2" shows the queue
  // of warrior 1, whose two processes give the view a size of 2.
  runCommand("pqueue 2");
  EXPECT_EQ(screenShown(), "[0->02000]\n");
  EXPECT_EQ(cdbState.view.size, 2);
  runCommand("l 0,1");
  EXPECT_EQ(screenShown(), "[0->02000]\n[1->02005]\n");
  runCommand("pqueue off");  // "." was 1: the second of warrior 1's processes
  EXPECT_EQ(screenShown(), "[02005]\n");
  EXPECT_EQ(cdbState.view.kind, VIEW_CORE);
  EXPECT_EQ(cdbState.view.size, 8000);
  runCommand("wqueue");
  EXPECT_EQ(screenShown(), "[#0:01000]\n");
  // A bare number moves "." as well as printing the line. That is why leaving the view afterwards
  // lands on 2000, the address of warrior 1.
  runCommand("1");
  EXPECT_EQ(screenShown(), "[#1:02000]\n");
  runCommand("pq of");  // either command leaves either view
  EXPECT_EQ(screenShown(), "[02000]\n");
  runCommand("pq");
  // Without a number pqueue shows warrior 0, with its three processes, even though "." was at 2000
  // in warrior 1's code.
  EXPECT_EQ(cdbState.view.size, 3);
  runCommand("wq");  // from one queue view straight into the other
  // The screen was not read after "pq", so its line comes first here, ahead of the one from "wq".
  EXPECT_EQ(screenShown(), "[0->01000]\n[#0:01000]\n");
}

TEST_F(Commands, WriteOpensClosesAndSwitchesLogs) {
  const std::string a = ::testing::TempDir() + "korvo-a-" + std::to_string(getpid()) + ".log";
  const std::string b = ::testing::TempDir() + "korvo-b-" + std::to_string(getpid()) + ".log";
  // Leftover files are removed first, so what is read back at the end can only come from this run.
  std::remove(a.c_str());
  std::remove(b.c_str());
  runCommand(("write " + b).c_str());
  runCommand("echo into b");
  // Opening a second log closes the first one. The closing message is printed while b is still
  // open and ends up in it, and the opening message becomes the first line of a.
  runCommand(("write " + a).c_str());
  runCommand("@echo only in a");
  runCommand("&echo nowhere");
  // The "&" prefix silences the output of a command, but not the complaint about an unknown one,
  // which reaches both the screen and the log.
  runCommand("&frob");
  runCommand("continue");
  // Continue closes the log without a closing message, so the exit line is the last text in a. The
  // files are read back after this point, when their contents are complete.
  EXPECT_EQ(cdbState.logFile, nullptr);
  EXPECT_EQ(screen(),
            "Opening logfile\ninto b\nClosing logfile\nOpening logfile\n"
            "Unknown command \"&frob\"\nExiting cdb to finish simulation\n");
  for (const auto& [path, text] :
       {std::pair{b, "Opening logfile\ninto b\nClosing logfile\n"},
        std::pair{a, "Opening logfile\nonly in a\nUnknown command \"&frob\"\n"
                     "Exiting cdb to finish simulation\n"}}) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(fileText(file), text);
    std::fclose(file);
    std::remove(path.c_str());
  }
}

// The quit leaves the session with status 4 for the program's driver, which
// ends the process (and applies -Q) in the one place it does.
TEST_F(Commands, QuitEndsTheRunWithStatusFour) {
  for (const char* word : {"q", "qu", "qui", "QUIT"}) {
    SCOPED_TRACE(word);
    // Starting from 0 makes the check below fail if runCommand returns normally instead of
    // throwing.
    int status = 0;
    try {
      runCommand(word);
    } catch (const base::Abort& end) {
      status = end.status;
    }
    EXPECT_EQ(status, 4);
  }
}

}  // namespace
}  // namespace korvo::cdb
