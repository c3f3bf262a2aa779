// cdbPrint's routing by prefix and force, the log file, and the page prompt.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cdb/debugger.h"
#include "session_support.h"

namespace korvo::cdb {
namespace {

using testing::CdbSession;
using testing::fileText;

using Output = CdbSession;

// Drives cdbPrint, pager and readCommand directly, with scratch files as input, screen and log. In
// outputMode 0 text goes to screen and log, in 1 to the log alone, in 2 to neither; force
// overrides the mode. The Pager fixture imitates a listing loop: it asks pager before each line
// and prints through cdbPrint, so a page prompt takes its answer from the same input and command
// chain as readCommand does.
TEST_F(Output, RoutingByModeAndForce) {
  struct Case {
    int mode;
    bool forced;
    bool onScreen, inLog;
  };
  const Case cases[] = {
      {0, false, true, true},  {1, false, false, true}, {2, false, false, false},
      {0, true, true, true},   {1, true, true, true},   {2, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << (c.forced ? " forced" : ""));
    for (bool withLog : {false, true}) {
      reset();
      if (withLog) cdbState.logFile = std::tmpfile();
      cdbState.outputMode = c.mode;
      // The text contains %d and must come out unchanged, which shows that it is not used as a
      // format.
      cdbPrint("text %d\n", c.forced);
      EXPECT_EQ(screen(), c.onScreen ? "text %d\n" : "");
      if (withLog) {
        EXPECT_EQ(fileText(cdbState.logFile), c.inLog ? "text %d\n" : "");
      }
    }
  }
}

TEST_F(Output, FailedLogWriteIsReportedPerTextAndTheScreenStillGetsIt) {
  cdbState.logFile = std::fopen("/dev/full", "w");
  if (cdbState.logFile == nullptr) GTEST_SKIP() << "no /dev/full here to make a write fail";
  ::testing::internal::CaptureStderr();
  cdbPrint("one\n", false);
  cdbPrint("two\n", true);
  // One report per text, forced or not: a failed write neither closes the log nor silences later
  // reports.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Write error - disk full?\nWrite error - disk full?\n");
  EXPECT_EQ(screen(), "one\ntwo\n");
}

TEST_F(Output, ATypedLineCopiedToAFailingLogIsNotReported) {
  cdbState.logFile = std::fopen("/dev/full", "w");
  if (cdbState.logFile == nullptr) GTEST_SKIP() << "no /dev/full here to make a write fail";
  feed("s\n");
  ::testing::internal::CaptureStderr();
  EXPECT_STREQ(readCommand("> "), "s");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Write error - disk full?\n");  // the prompt's
  EXPECT_EQ(screen(), "> ");
}

class Pager : public CdbSession {
 public:
  // A listing of `lines` numbered lines; the last one is last of its range
  // when `range` is set, as in the core listing.
  std::string list(int lines, bool range = false) {
    // The counter lives across the whole loop, because pager uses it to tell when a page is full.
    int counter = 0;
    for (int i = 1; i <= lines; ++i) {
      if (!pager(counter, range && i == lines)) break;
      cdbPrint((std::to_string(i) + "\n").c_str(), false);
    }
    return screen();
  }
  static std::string numbers(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += std::to_string(i) + "\n";
    return text;
  }
};

constexpr char pagePrompt[] = " RET for more, q to quit, a for all ";

TEST_F(Pager, AnswersAtThePagePrompt) {
  struct Case {
    const char* answers;
    int lines;
    std::string shown;
  };
  const std::string page = numbers(1, 22) + pagePrompt;
  const Case cases[] = {
      {" \n", 30, page + numbers(23, 30)},
      {"x\nq\n", 60, page + numbers(23, 45) + pagePrompt + "\n"},
      {"q\n", 30, page + "\n"},
      {"  Q\n", 30, page + "\n"},
      {"a\n", 80, page + numbers(23, 80)},
      {"A\n", 80, page + numbers(23, 80)},
      {"", 23, page + "EOF reading command input\n" + numbers(23, 23)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    reset();
    feed(c.answers);
    EXPECT_EQ(list(c.lines), c.shown);
  }
}

TEST_F(Pager, LastLineOfARangeAndPrefixedOutputNeverAsk) {
  feed("");
  EXPECT_EQ(list(23, true), numbers(1, 23));
  EXPECT_EQ(list(24, true), numbers(1, 22) + pagePrompt + "EOF reading command input\n" +
                                numbers(23, 24));
  cdbState.logFile = std::tmpfile();
  cdbState.outputMode = 1;
  EXPECT_EQ(list(50), "");
  EXPECT_EQ(fileText(cdbState.logFile), numbers(1, 50));
}

TEST_F(Pager, TheNextLinkOfTheChainIsTheAnswer) {
  feed("l~q~s\n");
  EXPECT_STREQ(readCommand("> "), "l");
  // The chained q ends the listing without the prompt text being shown, and s stays for the next
  // read.
  EXPECT_EQ(list(30), "> " + numbers(1, 22) + "\n");
  EXPECT_STREQ(readCommand("> "), "s");
}

}  // namespace
}  // namespace korvo::cdb
