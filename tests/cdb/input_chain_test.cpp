// The command input on its own: the links handed out for a script, with the
// few commands that act on the chain (if 0, reset, macro) played by the test.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "cdb/debugger.h"
#include "session_support.h"
#include "support/scratch.h"

namespace korvo::cdb {
namespace {

using testing::CdbSession;
using testing::fileText;

class ChainInput : public CdbSession {
 public:
  // The links of `calls` reads joined by "|".
  std::string links(int calls, const char* prompt = "> ") {
    std::string joined;
    for (int i = 0; i < calls; ++i) {
      const std::string link = readCommand(prompt);
      joined += (i > 0 ? "|" : "") + link;
      const std::string command = link.substr(link.find_first_not_of(' ') == std::string::npos
                                                  ? link.size()
                                                  : link.find_first_not_of(' '));
      if (command == "if 0")
        cdbState.chainFlag = 1;
      else if (command == "reset")
        cdbState.chainFlag = 2;
      else if (command.rfind("m ", 0) == 0)
        macroCommand(command.c_str() + 2);
    }
    return joined;
  }
};

struct ChainCase {
  const char* script;
  int calls;
  const char* links;
};

void runCases(ChainInput& test, const ChainCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const ChainCase& c = cases[i];
    SCOPED_TRACE(c.script);
    test.reset();
    test.feed(c.script);
    EXPECT_EQ(test.links(c.calls), c.links);
  }
}

TEST_F(ChainInput, LinksEmptyLinksAndLastLine) {
  const ChainCase cases[] = {
      {"s~s~s\n", 4, "s|s|s|con"},
      {"s~\n", 3, "s|s |con"},
      {"s~~\n", 4, "s|s |s  |con"},
      {"l 5\n\n", 3, "l 5|l 5|con"},
      {"l 5\n \n\n", 4, "l 5| |l 5|con"},       // a blank line is not remembered
      {"x\n s\n\n", 4, "x| s|x|con"},           // nor one that starts with a blank
      {"\n", 2, "|con"},                        // nothing remembered yet
      {"~s\n", 3, "|s|con"},
      {"!5\n", 2, "!5|con"},                    // a lone "!" first in the buffer is text
      {" !5\nl\n", 2, "l|con"},                  // after a blank it is a loop end
      {"s~!!~~l\n", 3, "s|l|con"},              // an empty link after a marker is passed over
      {"s~!!~\n", 2, "s|con"},
      {"l\r\ns\n", 3, "l|s|con"},
      {"@s ~ &l\n", 3, "@s | &l|con"},
  };
  runCases(*this, cases, std::size(cases));
}

TEST_F(ChainInput, IfAndResetActOnTheChain) {
  const ChainCase cases[] = {
      {"l 0~if 0~s~l 5\n", 4, "l 0|if 0|l 5|con"},
      {"if 0\ns\nl\n", 3, "if 0|l|con"},           // the left-out link may be on the next line
      {"if 0~!!~s~!~l\n", 3, "if 0|l|con"},        // the whole loop is left out
      {"if 0~!!~s\nl\n", 3, "if 0|l|con"},         // a loop start with no end: the chain is done
      {"if 0~!!~!!~s~!~t~!~l\n", 3, "if 0|l|con"},  // its end is found by nesting
      {"!!~s~if 0~!~l\n", 4, "s|if 0|l|con"},     // leaving out the loop end leaves the loop
      {"s~reset~l\nx\n", 4, "s|reset|x|con"},
      {"!!~s~reset~!\nl\n", 4, "s|reset|l|con"},
      {"if 0~~l\n", 3, "if 0|l|con"},               // the repeat of the if is what is left out
  };
  runCases(*this, cases, std::size(cases));
}

TEST_F(ChainInput, EndlessLoopsAndRestoredSeparators) {
  const ChainCase cases[] = {
      {"!!~s~!\n", 5, "s|s|s|s|s"},
      {"!!~s~~!\n", 6, "s|s |s|s |s|s "},          // the repeat's blank is a separator again
      {"!!~a~!!~b~!~!\n", 4, "a|b|b|b"},
      {"!!~!\nl\n", 2, "l|con"},                    // a pass without links ends its loop
      {"!!~!!~!~!\nl\n", 2, "l|con"},
  };
  runCases(*this, cases, std::size(cases));
}

TEST_F(ChainInput, CountedLoops) {
  const ChainCase cases[] = {
      {"!!~s~!3\n", 4, "s|s|s|con"},
      {"!!~s~! 1+1 ~l\n", 4, "s|s|l|con"},
      {"s~!3\n", 4, "s|s|s|con"},                   // no loop start: the body is the chain so far
      {" !3~l 1\n", 2, "l 1|con"},                  // a blank first: a loop end, not the text " !3"
      {" !)\nl\n", 2, "l|con"},                      // whose count is evaluated
      {"!!~a~!!~b~!2~!2\n", 7, "a|b|b|a|b|b|con"},
      {"!!~!!~b~!2~a~!2\n", 7, "b|b|a|b|b|a|con"},  // a body that opens with a loop re-enters it
      {"!!~s~!0\n", 4, "s|s|s|s"},
      {"!!~s~!-2\n", 4, "s|s|s|s"},
      {"!!~s~!1/0\nl\n", 3, "s|l|con"},
      {"!!~s~!)\nl\n", 3, "s|l|con"},
      {"!!~s~!2~!!~t~!2\n", 5, "s|s|t|t|con"},
  };
  runCases(*this, cases, std::size(cases));
}

TEST_F(ChainInput, NestingLimitIsTwelve) {
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += "!!~";
  feed(twelve + "s\n!!~" + twelve + "s\nl\n");
  EXPECT_EQ(links(3), "s|l|con");
  EXPECT_EQ(screen(), "> > Maximum loop nesting exceeded\n> > EOF reading command input\n");
  // Twelve open loops, each run twice: the innermost body 2^12 times.
  std::string ends;
  for (int i = 0; i < 12; ++i) ends += "~!2";
  feed(twelve + "s" + ends + "\n");
  int steps = 0;
  while (std::string(readCommand("> ")) == "s") ++steps;
  EXPECT_EQ(steps, 4096);
}

TEST_F(ChainInput, PromptOnlyForNewLinesAndEndOfInput) {
  feed("s~l\n");
  EXPECT_EQ(links(4), "s|l|con|con");
  EXPECT_EQ(screen(), "> > EOF reading command input\n> EOF reading command input\n");
}

TEST_F(ChainInput, LongLineKeepsItsFirst500Characters) {
  const std::string line = "echo " + std::string(600, 'a');
  cdbState.logFile = std::tmpfile();
  feed(line + "\ns\n");
  EXPECT_EQ(links(2), line.substr(0, 500) + "|s");
  EXPECT_EQ(fileText(cdbState.logFile), "> " + line + "\n> s\n");
}

// Macro definitions come from a scratch folder that becomes the working
// folder, so the default file is found there.
class MacroInput : public ChainInput {
 public:
  void SetUp() override {
    ChainInput::SetUp();
    ASSERT_TRUE(scratch_.ready());
    ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
    ASSERT_EQ(chdir(scratch_.dir().c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(previous_), 0);
    ChainInput::TearDown();
  }
  void write(const char* name, const std::string& text) {
    std::FILE* file = std::fopen(name, "w");
    ASSERT_NE(file, nullptr);
    std::fputs(text.c_str(), file);
    std::fclose(file);
  }
  korvo::support::Scratch scratch_;  // removed once the test is back where it was
  char previous_[4096] = {};
};

TEST_F(MacroInput, FileFormat) {
  write("korvo.mac",
        "Step5 = s~s~s~s~s\n"
        "no equals sign here\n"
        "list=l 0,10\r\n"
        " two words =echo x\n" +
            std::string("long=") + std::string(85, 'x') + "=y\n"
        ".\n"
        "after=never\n");
  feed("");
  macroCommand("");
  ASSERT_EQ(cdbState.macros.size(), 5u);
  EXPECT_EQ(cdbState.macros[0], "STEP5= s~s~s~s~s");
  EXPECT_EQ(cdbState.macros[1], "LIST=l 0,10");
  EXPECT_EQ(cdbState.macros[2], "TWOWORDS=echo x");
  EXPECT_EQ(cdbState.macros[3], "LONG= echo Macro LONG is too long (>= 80 chars)~reset");
  EXPECT_EQ(cdbState.macros[4], std::string(10, 'X') + "=y");  // the rest of the long line
  EXPECT_EQ(screen(),
            "STEP5= s~s~s~s~s\nLIST=l 0,10\nTWOWORDS=echo x\n"
            "LONG= echo Macro LONG is too long (>= 80 chars)~reset\nXXXXXXXXXX=y\n");
}

TEST_F(MacroInput, LineOf79CharactersAndItsEndIsTooLong) {
  write("korvo.mac", "a=" + std::string(77, 'b') + "\nc=" + std::string(76, 'd') + "\n");
  feed("");
  macroCommand("");
  ASSERT_EQ(cdbState.macros.size(), 2u);
  EXPECT_EQ(cdbState.macros[0], "A= echo Macro A is too long (>= 80 chars)~reset");
  EXPECT_EQ(cdbState.macros[1], "C=" + std::string(76, 'd'));
}

TEST_F(MacroInput, RunSplicesTheBodyInPlaceOfTheLink) {
  write("korvo.mac", "Step5 = s~s~s~s~s\nTwo=l 1~l 2\n");
  write("other.mac", "two=echo other\n");
  const ChainCase cases[] = {
      {"m step5~l\n", 8, "m step5| s|s|s|s|s|l|con"},
      {"m two\n", 4, "m two|l 1|l 2|con"},
      {"m two~\n", 5, "m two|l 1|l 2|l 2 |con"},
      {"if 0~m two~l\n", 3, "if 0|l|con"},           // a left-out macro link is not expanded
      {"m nosuch~l\n", 3, "m nosuch|l|con"},
      {"!!~m two~!\n", 5, "m two|l 1|l 2|l 1|l 2"},  // the body took the link's place
  };
  runCases(*this, cases, std::size(cases));
  reset();  // the last case is still looping
  feed("m two\nm two,other.mac\n");
  EXPECT_EQ(links(3), "m two|l 1|l 2");  // loads first: the definition is replaced in its place
  EXPECT_EQ(links(2), "m two,other.mac|echo other");
  EXPECT_EQ(cdbState.macros[1], "TWO=echo other");
  screen();
  feed("m nosuch\n");
  links(1);
  EXPECT_EQ(screen(), "> Unknown macro \"NOSUCH\"\n");
}

TEST_F(MacroInput, ArgumentForms) {
  write("my file.mac", "x=echo from file\n");
  for (const char* argument : {"x,my file.mac", "x my file.mac", "x , my file.mac"}) {
    SCOPED_TRACE(argument);
    cdbState = CdbState{};
    cdbState.output = screen_;
    macroCommand(argument);
    ASSERT_GE(cdbState.pendingMacro, 0);
    EXPECT_EQ(cdbState.macros[cdbState.pendingMacro], "X=echo from file");
  }
  cdbState.macros.clear();
  screen();
  macroCommand(",my file.mac");  // no name: load and list
  EXPECT_EQ(screen(), "X=echo from file\n");
  macroCommand("");  // the table is not empty: the default file is not read
  EXPECT_EQ(screen(), "X=echo from file\n");
}

TEST_F(MacroInput, RecursionStopsAtTheChainLimit) {
  write("korvo.mac", "again=s~m again\n");
  feed("m again\nl\n");
  int steps = 0;
  std::string link;
  for (;;) {
    link = readCommand("> ");
    if (link == "s") {
      ++steps;
      continue;
    }
    if (link.rfind("m ", 0) != 0) break;
    macroCommand(link.c_str() + 2);
  }
  EXPECT_EQ(link, "l");
  // "m again" is 7 characters and grows the chain by 2 per call until 500 is passed.
  EXPECT_EQ(steps, 243);
  EXPECT_NE(screen().find("Macro string expansion too long\n> "), std::string::npos);
}

TEST_F(MacroInput, KeyboardDefinitionsAndFailures) {
  feed("k=echo typed\nBad line\n.\nl\n");
  macroCommand("k,user");
  EXPECT_EQ(cdbState.macros.size(), 1u);
  EXPECT_EQ(cdbState.pendingMacro, 0);
  EXPECT_EQ(screen(), "[\".\" by itself ends keyboard input]\n");
  EXPECT_EQ(links(2), "echo typed|l");           // the "." line did not become a link
  EXPECT_STREQ(cdbState.lastLine, "l");
  macroCommand(",absent.mac");
  EXPECT_EQ(screen(), "> Cannot open macro file \"absent.mac\"\nK=echo typed\n");
  cdbState.macros.clear();
  macroCommand("");
  EXPECT_EQ(screen(), "Cannot open macro file \"korvo.mac\"\n");
}

TEST_F(MacroInput, TableHoldsOneHundredNames) {
  std::string text;
  for (int i = 0; i < 101; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "m%d=echo %d\n", i, i);
    text += line;
  }
  text += "m5=echo again\n";
  write("korvo.mac", text);
  feed("");
  cdbState.outputMode = 1;  // no listing on the screen, the message is forced
  macroCommand("");
  EXPECT_EQ(cdbState.macros.size(), 100u);
  EXPECT_EQ(screen(), "Maximum number of macros exceeded\n");
  write("more.mac", "m5=echo again\n");
  macroCommand("m5,more.mac");
  EXPECT_EQ(cdbState.macros[5], "M5=echo again");
  EXPECT_EQ(screen(), "");
}

TEST_F(MacroInput, ListingPages) {
  std::string text, expected;
  for (int i = 0; i < 30; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "M%d=echo %d\n", i, i);
    text += line;
    if (i < 22) expected += line;
  }
  write("korvo.mac", text);
  feed("q\n");
  macroCommand("");
  EXPECT_EQ(screen(), expected + " RET for more, q to quit, a for all \n");
}

TEST_F(MacroInput, ExpansionThatDoesNotFitDropsTheChain) {
  write("korvo.mac", "big=" + std::string(70, 'x') + "\n");
  const std::string fits(424, 'y'), overflows(426, 'y');
  feed("m big~" + fits + "\n");  // 430 + 70 is exactly 500
  EXPECT_EQ(links(3), "m big|" + std::string(70, 'x') + "|" + fits);
  feed(overflows + "~m big\nl\n");
  EXPECT_EQ(links(3), overflows + "|m big|l");
  EXPECT_EQ(screen(), "> > Macro string expansion too long\n> ");
}

}  // namespace
}  // namespace korvo::cdb
