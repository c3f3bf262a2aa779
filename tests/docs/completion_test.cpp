// The bash completions installed with korvo, korvo-hill and korvo-view:
// options after a "-", file names elsewhere and after -@ or an output option,
// folders after --bench, nothing where a number or a formula is due.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "shell.h"

namespace {

using namespace korvo::docs;

std::string script(const std::string& program) {
  return std::string(KORVO_SOURCE_DIR) + "/completion/" + program + ".bash";
}

// Where a program is built: beside korvo.
std::string binary(const std::string& program) {
  std::string korvo = KORVO_BINARY;
  return korvo.substr(0, korvo.rfind('/') + 1) + program;
}

class Completion : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveProgram("bash")) GTEST_SKIP() << "bash is not on the PATH";
    dir = makeScratchDir();
    ASSERT_FALSE(dir.empty());
    // The names are completed in a folder of their own, away from runShell's files.
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "/names/sub'").c_str()), 0);
    for (const char* name : {"imp.red", "icws94.par", "my warrior.red"}) writeFile(dir + "/names/" + name, "");
  }
  void TearDown() override { removeTree(dir); }

  // What the function that `complete -p PROGRAM` names offers for the words
  // (the first being the program), the last being the one under the cursor;
  // sorted, each in brackets.
  std::string offered(const std::string& words) {
    const std::string program = words.substr(0, words.find(' '));
    ShellResult result = runShell(dir, "cd names && source '" + script(program) + "'\n" +
                                           "function=$(complete -p " + program +
                                           " | sed -n 's/.*-F \\([^ ]*\\) .*/\\1/p')\n"
                                           "COMP_WORDS=(" + words + ")\n"
                                           "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                                           "\"$function\" korvo \"${COMP_WORDS[COMP_CWORD]}\"\n"
                                           "for word in \"${COMPREPLY[@]}\"; do printf '[%s]\\n' \"$word\"; done | sort | tr -d '\\n'\n");
    EXPECT_EQ(result.status, 0) << result.output;
    return result.output;
  }

  std::string dir;
};

TEST_F(Completion, OffersWhatEachPlaceTakes) {
  struct Case {
    const char* words;
    const char* offered;
  } cases[] = {
      {"korvo -@ ''", "[icws94.par][imp.red][my warrior.red][sub]"},
      {"korvo -@ ic", "[icws94.par]"},
      {"korvo -b@ i", "[icws94.par][imp.red]"},  // -@ at the end of a group of flags
      {"korvo -b i", "[icws94.par][imp.red]"},
      {"korvo -r 10 my", "[my warrior.red]"},     // one name, blank and all
      {"korvo imp.red s", "[sub]"},
      {"korvo -r ''", ""},                        // a number is due
      {"korvo -br ''", ""},
      {"korvo -F 40", ""},
      {"korvo -= ''", ""},                        // a score formula is due
      {"korvo - = ''", ""},                       // ... as bash splits "-=" at its "="
      {"korvo --he", "[--help]"},
      {"korvo -b --he", ""},                      // --help counts only alone
      {"korvo -b -@ x -=", "[-=]"},
      {"korvo-hill --bench ''", "[sub]"},              // a folder of warriors
      {"korvo-hill --csv i", "[icws94.par][imp.red]"},
      {"korvo-hill -r ''", ""},
      {"korvo-hill --seed ''", ""},
      {"korvo-hill --shard ''", ""},
      {"korvo-hill --sk", "[--skip-bad]"},
      {"korvo-hill --he", "[--help]"},
      {"korvo-hill -r 100 --he", ""},
      {"korvo-hill -b@ i", "[icws94.par][imp.red]"},
      {"korvo-hill -r 10 my", "[my warrior.red]"},
      {"korvo-hill s", "[serve][status][sub][submit]"},  // a sub-command or a warrior
      {"korvo-hill imp.red s", "[sub]"},
      {"korvo-hill create hill.db 94 --", "[--public][--seed][--size]"},
      {"korvo-hill submit hill.db --", "[--hill][--queue-only][--token]"},
      {"korvo-hill submit hill.db --hill ''", ""},
      {"korvo-hill status hill.db 94 -", "[--csv][--json]"},
      {"korvo-hill status hill.db 94 --json ''", "[icws94.par][imp.red][my warrior.red][sub]"},
      {"korvo-hill remove hill.db 94 Imp --note ''", ""},
      {"korvo-hill se", "[serve]"},
      {"korvo-hill serve hill.db --re", "[--replays-per-minute][--request-timeout][--requests-per-minute]"},
      {"korvo-hill serve hill.db --play ''", "[sub]"},
      {"korvo-hill serve hill.db --listen ''", ""},
      {"korvo-view --output i", "[icws94.par][imp.red]"},
      {"korvo-view --round ''", ""},
      {"korvo-view -= ''", ""},
      {"korvo-view --ou", "[--output]"},
      {"korvo-view -c 50 imp.red s", "[sub]"},
  };
  for (const Case& c : cases) EXPECT_EQ(offered(c.words), c.offered) << c.words;
}

// Every option a program's usage screen shows is offered after a "-", and
// nothing more: a new option cannot be added to one and forgotten in the other.
TEST_F(Completion, OffersEveryOptionOfTheUsageScreen) {
  struct Case {
    const char* program;
    std::set<std::string> unlisted;  // options the screen names in its prose only
  } cases[] = {
      {"korvo", {"-Q", "--help", "--version"}},
      {"korvo-hill", {"--help", "--version"}},
      {"korvo-view", {"--help", "--version"}},
  };
  // A row of the screen: an option at the start of a column, then its value or a blank.
  const std::regex row(R"((?:^|  )(-.|--[a-z-]+) (?:[#$ ] |[A-Z/]+ ))");
  const std::regex prose(R"( (-[^ ,])(?= ))");
  for (const Case& c : cases) {
#ifndef KORVO_HAVE_HILL
    if (std::string(c.program) == "korvo-hill") continue;  // not built without nlohmann-json
#endif
    ShellResult usage = runShell(dir, "'" + binary(c.program) + "' --help");
    ASSERT_EQ(usage.status, 0) << c.program;
    std::set<std::string> shown = c.unlisted;
    for (std::sregex_iterator it(usage.output.begin(), usage.output.end(), row), end; it != end; ++it)
      shown.insert((*it)[1].str());
    // korvo-view names korvo's options in a sentence.
    const std::size_t sentence = usage.output.find("korvo's options ");
    if (std::string(c.program) == "korvo-view" && sentence != std::string::npos) {
      const std::string line = usage.output.substr(sentence, usage.output.find('\n', sentence) - sentence);
      for (std::sregex_iterator it(line.begin(), line.end(), prose), end; it != end; ++it) {
        const std::string option = (*it)[1].str();
        if (option != "-o" && option != "-e") shown.insert(option);  // the two it refuses
      }
    }
    ASSERT_GT(shown.size(), 10u) << c.program;
    std::string got = offered(std::string(c.program) + " -");
    std::set<std::string> offeredSet;
    const std::regex bracketed(R"(\[([^\]]*)\])");
    for (std::sregex_iterator it(got.begin(), got.end(), bracketed), end; it != end; ++it)
      offeredSet.insert((*it)[1].str());
    EXPECT_EQ(offeredSet, shown) << c.program << ": " << got;
  }
}

}  // namespace
