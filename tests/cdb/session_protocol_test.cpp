// Scripted sessions through cdbEnter: what a stop shows, which commands hand
// control back with which debugMode, and how chains carry over from stop to stop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cdb/cdb.h"
#include "cdb/debugger.h"
#include "driver/options.h"
#include "session_support.h"
#include "sim/simulate.h"

namespace korvo::cdb {
namespace {

using testing::CdbBattle;
using testing::fileText;

// Runs scripted commands through cdbEnter the way a simulator would, one call per stop, and checks
// the returned modes, the screen and the simulation state left behind. The input file, pending
// chain, skip count and view live in the debugger between calls, so one script can serve several
// stops. Each return value tells how to go on: here c gives 0, g gives 1 and s gives 2. Listing
// lines are reduced to their addresses by screenShown, so the expectations do not depend on
// instruction text.
class Session : public CdbBattle {
 public:
  // Enters cdb once per expected mode, the first time with the notice.
  std::vector<int> stops(size_t count, const char* notice = "") {
    std::vector<int> modes;
    for (size_t i = 0; i < count; ++i) modes.push_back(cdbEnter(i == 0 ? notice : ""));
    return modes;
  }
  // The process id keeps test processes that run at the same time from sharing a file.
  std::string tempPath(const char* name) {
    return ::testing::TempDir() + "korvo-" + std::to_string(getpid()) + "-" + name;
  }
};

constexpr char exiting[] = "Exiting cdb to finish simulation\n";

TEST_F(Session, HandBackProtocol) {
  struct Case {
    const char* script;
    std::vector<int> modes;
    std::string shown;
    int processes = 1;
  };
  // The position line takes 8 characters with its newline, so stop.substr(8) in the table is the
  // prompt alone.
  const std::string stop = "[01000]\n(cdb) ";
  // The number of modes is also the number of entries made. With "skip 2" the command itself
  // returns 2, two more stops return 2 unseen, and the fourth entry shows its position and reads
  // c. A bad argument or a usage error returns nothing to the simulator: the prompt comes again
  // within the same stop.
  const Case cases[] = {
      {"c\n", {0}, stop + exiting},
      {"g\n", {1}, stop},
      {"s\n", {2}, stop},
      {"s~s~s\n", {2, 2, 2}, stop + "[01000]\n[01000]\n"},
      {"skip 2\nc\n", {2, 2, 2, 0}, stop + stop + exiting},
      {"skip 0\nc\n", {2, 0}, stop + stop + exiting},
      {"skip 0-4\nc\n", {2, 0}, stop + stop + exiting},  // "-4" alone is 4 before "."
      {"skip -999\nc\n", {2, 2, 0}, stop + stop + exiting},
      {"skip 1,2\nc\n", {0}, stop + "Usage: skip [count]\n(cdb) " + exiting},
      {"l 3~skip\nc\n", {2, 2, 2, 2, 0}, stop + "[00003]\n" + stop + exiting},
      // Two warriors, three processes: five stops pass, the sixth shows.
      {"thread\nc\n", {2, 2, 2, 2, 2, 2, 0}, stop + stop + exiting, 3},
      {"th\nc\n", {2, 2, 0}, stop + stop + exiting},
      {"s 1/0\nc\n", {0}, stop + "Bad argument \"1/0\"\n(cdb) " + exiting},
      {"c 1/0\nc\n", {0}, stop + "Bad argument \"1/0\"\n(cdb) " + exiting},
      {"g (\nskip +\nthread *\nex 9/0\nedit 1/\nfill )\nc\n", {0},
       stop + "Bad argument \"(\"\n(cdb) Bad argument \"+\"\n(cdb) Bad argument \"*\"\n"
              "(cdb) Bad argument \"9/0\"\n(cdb) Bad argument \"1/\"\n(cdb) Bad argument \")\"\n"
              "(cdb) " + exiting},
      {"", {0}, stop + "EOF reading command input\n" + exiting},
      {"frob\n\n", {0}, stop + "Unknown command \"frob\"\n(cdb) Unknown command \"frob\"\n(cdb) "
                           "EOF reading command input\n" + exiting},
      // The prefix covers the next stop too; the prompt is forced.
      {"@s\nc\n", {2, 0}, stop + "(cdb) " + exiting},
      {"!!~@s~!3\nc\n", {2, 2, 2, 0}, stop + "(cdb) " + exiting},
      {"!!~s~!3\nc\n", {2, 2, 2, 0}, stop + "[01000]\n[01000]\n[01000]\n(cdb) " + exiting},
      {"if 0~s~c\n", {0}, stop + exiting},
      {"l 0~if 0~s~l 5\nc\n", {0}, stop + "[00000]\n[00005]\n(cdb) " + exiting},
      {"if 1~echo yes~if 0~echo no~echo end\nc\n", {0}, stop + "yes\nend\n(cdb) " + exiting},
      {"res~s\nc\n", {0}, stop + stop.substr(8) + exiting},  // a new line is read
      {"!!~s~if 0~!\nc\n", {2, 0}, stop + "[01000]\n(cdb) " + exiting},
      {"!!~s~if A~!\nc\n", {2, 0}, stop + "[01000]\n(cdb) " + exiting},  // the cell's A-field is 0
      {"s~\nc\n", {2, 2, 0}, stop + "[01000]\n[01000]\n(cdb) " + exiting},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // The debugger state must be cleared as well as the battle, or a chain or prefix left by one
    // script would run into the next.
    reset();
    setBattle(2);
    if (c.processes == 3) setQueue(0, {1000, 1001, 1002});
    feed(c.script);
    EXPECT_EQ(stops(c.modes.size()), c.modes);
    EXPECT_EQ(screenShown(), c.shown);
    // A positive count here would mean that stops are still to be passed over after the script has
    // ended.
    EXPECT_LE(cdbState.skipCount, 0);
  }
}

TEST_F(Session, AStopShowsItsNoticeThenThePosition) {
  feed("c\n");
  EXPECT_EQ(cdbEnter("Warrior 1: W1 terminated\n"), 0);
  EXPECT_EQ(screenShown(), "Warrior 1: W1 terminated\n[01000]\n(cdb) " + std::string(exiting));
  // With warrior 0 current, the stop itself picks the next living warrior as the other one.
  EXPECT_EQ(cdbState.otherWarrior, &warrior(1));
  feed("c\n");
  // A null notice is accepted and shows the same as an empty one.
  EXPECT_EQ(cdbEnter(nullptr), 0);
  EXPECT_EQ(screenShown(), "[01000]\n(cdb) " + std::string(exiting));
}

TEST_F(Session, ProgramCounterFromTheAddressArgument) {
  struct Case {
    const char* script;
    int32_t pc;
    int32_t rangeStart;
  };
  // A single address moves the program counter, folded into the core of 8000: 8123 becomes 123 and
  // 0-5 becomes 7995. A leading minus counts from the current address, so -5 gives 995. A two-part
  // range such as 5,7 sets rangeStart but leaves the program counter at 1000.
  const Case cases[] = {
      {"s 123\n", 123, 123},  {"s 5,7\n", 1000, 5},    {"s 8123\n", 123, 123},
      {"g -5\n", 995, 995},   {"c 0-5\n", 7995, 7995}, {"th 42\n", 42, 42},
      {"l 10,20~s\n", 1000, 10},  // no argument: the range is not looked at
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    reset();
    setBattle(2);
    feed(c.script);
    cdbEnter("");
    EXPECT_EQ(simState.currentPc, c.pc);
    EXPECT_EQ(cdbState.rangeStart, c.rangeStart);
  }
}

TEST_F(Session, ExecuteMakesTheAddressTheOnlyProcess) {
  setQueue(0, {1000, 1001, 1002, 1003, 1004});
  feed("ex 200\n");
  EXPECT_EQ(cdbEnter(""), 2);
  EXPECT_EQ(simState.currentPc, 200);
  EXPECT_EQ(warrior(0).processCount, 1);
  // The running process is kept off the queue, so one remaining process means an empty queue, with
  // head equal to tail.
  EXPECT_EQ(warrior(0).queueHead, warrior(0).queueTail);
  EXPECT_EQ(warrior(1).processCount, 1);  // the other warrior is left alone

  setQueue(0, {1000, 1001, 1002});
  // Discards what the first half showed, so that the next comparison starts with an empty screen.
  screen();
  // The refused "ex 1,2" changes nothing and the prompt returns. Without an argument, execute
  // takes the address last listed, here 300, whereas s in the same place leaves the program
  // counter alone.
  feed("ex 1,2\nl 300~execute\n");
  EXPECT_EQ(cdbEnter(""), 2);
  EXPECT_EQ(screenShown(), "[01000]\n(cdb) Usage: execute [address]\n(cdb) [00300]\n");
  EXPECT_EQ(simState.currentPc, 300);
  EXPECT_EQ(warrior(0).processCount, 1);
}

TEST_F(Session, ExecuteAtADeathDoesNotBringTheWarriorBack) {
  setQueue(0, {1000});
  warrior(0).processCount = 0;  // its last process just died
  const uint32_t head = warrior(0).queueHead, tail = warrior(0).queueTail;
  feed("ex 200\n");
  // The command still moves the program counter and hands back 2, but the process count and both
  // queue ends must stay as the death left them.
  EXPECT_EQ(cdbEnter("Warrior 0: W0 terminated\n"), 2);
  EXPECT_EQ(simState.currentPc, 200);
  EXPECT_EQ(warrior(0).processCount, 0);
  EXPECT_EQ(warrior(0).queueHead, head);
  EXPECT_EQ(warrior(0).queueTail, tail);
}

TEST_F(Session, AddressesInTheQueueViewsNameCells) {
  struct Case {
    const char* script;
    int32_t pc;
    int32_t processes;
  };
  // After pq a number is a position in the process queue, and after wq a warrior's position, which
  // stands for the address of its next process. So "wq~s 1" goes to 2000, while "pq 2~s 1" takes
  // position 1 of the queue of the warrior at index 1, which is 2005. Only ex reduces the process
  // count.
  const Case cases[] = {
      {"pq~s 2\n", 1002, 3},  {"pq~s 5\n", 1002, 3},  // 5 mod 3
      {"pq~g 1\n", 1001, 3},  {"pq~c 0\n", 1000, 3},
      {"pq~th 2\n", 1002, 3}, {"pq~ex 1\n", 1001, 1},  // looked up before the queue empties
      {"pq 2~s 1\n", 2005, 3}, {"wq~s 1\n", 2000, 3}, {"wq~s 0\n", 1000, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    reset();
    setBattle(2);
    setQueue(0, {1000, 1001, 1002});
    setQueue(1, {2000, 2005});
    feed(c.script);
    cdbEnter("");
    EXPECT_EQ(simState.currentPc, c.pc);
    EXPECT_EQ(warrior(0).processCount, c.processes);
  }
}

TEST_F(Session, EachStopReestablishesTheView) {
  setQueue(0, {1000, 1001, 1002});
  setQueue(1, {2000, 2005});
  feed("pqueue 2~s\ns\nwq~s\nc\n");
  EXPECT_EQ(stops(2), (std::vector<int>{2, 2}));
  // A warrior chosen by number is given up at the next stop: the current one shows.
  EXPECT_EQ(screenShown(), "[01000]\n(cdb) [0->02000]\n[0->01000]\n(cdb) ");
  // The size is again that of warrior 0's queue with its three processes, not the two of the
  // warrior chosen before.
  EXPECT_EQ(cdbState.view.size, 3);
  cdbEnter("");
  // Changes the current warrior by hand, as a turn of the simulation would; the warrior view then
  // has to move from position 0 to 1.
  simState.currentWarrior = &warrior(1);
  simState.currentPc = 2000;
  EXPECT_EQ(cdbEnter(""), 0);
  EXPECT_EQ(screenShown(), "[0->01000]\n(cdb) [#0:01000]\n[#1:02000]\n(cdb) " + std::string(exiting));
  EXPECT_EQ(cdbState.view.position, 1);
  EXPECT_EQ(cdbState.otherWarrior, &warrior(0));
}

TEST_F(Session, SkippedStopsLeaveTheViewAlone) {
  feed("skip 1\nc\n");
  cdbEnter("");
  simState.currentPc = 1234;
  // The skipped stop drops its notice too, and the position stays at 1000 although the program
  // counter is now 1234.
  EXPECT_EQ(cdbEnter("End of round 1\n"), 2);
  EXPECT_EQ(cdbState.view.position, 1000);
  EXPECT_EQ(screenShown(), "[01000]\n(cdb) ");
}

TEST_F(Session, LogFileReceivesPromptsInputAndOutput) {
  const std::string path = tempPath("session.log");
  std::remove(path.c_str());
  // The @ covers only its own link of the chain: the list goes to the log alone, while the echo
  // after it reaches both. Its 31 lines raise no page prompt, which would otherwise take the next
  // line as its answer.
  feed("write " + path + "~s\n@list 0,30~echo shown\n\tc\n");
  EXPECT_EQ(stops(2), (std::vector<int>{2, 0}));
  EXPECT_EQ(screenShown(), "[01000]\n(cdb) Opening logfile\n[01000]\n(cdb) shown\n(cdb) " +
                               std::string(exiting));
  std::FILE* log = std::fopen(path.c_str(), "r");
  ASSERT_NE(log, nullptr);
  // The log begins with the opening message, so the first stop and the write command itself are
  // absent. Typed lines are copied as entered, with prefix and leading tab.
  std::string expected = "Opening logfile\n[01000]\n(cdb) @list 0,30~echo shown\n";
  for (int i = 0; i <= 30; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "[%05d]\n", i);
    expected += line;
  }
  expected += "shown\n(cdb) \tc\n" + std::string(exiting);  // the last line of the log
  EXPECT_EQ(CdbBattle::shown(fileText(log)), expected);
  std::fclose(log);
  std::remove(path.c_str());
}

TEST_F(Session, LongListingsPageUnlessPrefixed) {
  // The line with a single blank answers the prompt that follows address 22. The & list shows
  // nothing and must not ask, or it would swallow the c meant for the command prompt.
  feed("l 0,30\n \n&l 0,99\nc\n");
  cdbEnter("");
  std::string expected = "[01000]\n(cdb) ";
  for (int i = 0; i <= 30; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "[%05d]\n", i);
    expected += line;
    if (i == 22) expected += " RET for more, q to quit, a for all ";
  }
  EXPECT_EQ(screenShown(), expected + "(cdb) (cdb) " + exiting);
}

TEST_F(Session, MacrosRunAcrossStops) {
  const std::string path = tempPath("session.mac");
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  // The three steps of step3 serve three stops from one typed line. In "m show~c" the macro's own
  // links run before the c that follows it, and calc A reads the A-field of the current cell, 17.
  std::fputs("step3=s~s~s\nshow=echo A is ~calc A\n", file);
  std::fclose(file);
  simState.core[1000].aValue = 17;
  feed("m step3," + path + "\nm show~c\n");
  EXPECT_EQ(stops(4), (std::vector<int>{2, 2, 2, 0}));
  EXPECT_EQ(screenShown(), "[01000]\n(cdb) [01000]\n[01000]\n[01000]\n(cdb) A is\n17\n" +
                               std::string(exiting));
  std::remove(path.c_str());
}

}  // namespace
}  // namespace korvo::cdb
