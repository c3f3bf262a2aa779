// The bash completion that is installed with korvo: options after a "-", file
// names elsewhere and after -@, nothing where a number or a formula is due.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "shell.h"

namespace {

using namespace korvo::docs;

const std::string script = std::string(KORVO_SOURCE_DIR) + "/completion/korvo.bash";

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

  // What the function that `complete -p korvo` names offers for the words,
  // the last being the one under the cursor; sorted, each in brackets.
  std::string offered(const std::string& words) {
    ShellResult result = runShell(dir, "cd names && source '" + script + "'\n" +
                                           "function=$(complete -p korvo | sed -n 's/.*-F \\([^ ]*\\) .*/\\1/p')\n"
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
  };
  for (const Case& c : cases) EXPECT_EQ(offered(c.words), c.offered) << c.words;
}

TEST_F(Completion, OffersEveryOptionOfTheUsageScreen) {
  ShellResult usage = runShell(dir, std::string("'") + KORVO_BINARY + "' --help");
  ASSERT_EQ(usage.status, 0);
  std::set<std::string> shown = {"-Q", "--help", "--version"};  // not on the screen
  std::regex row(R"(  (-.) [#$ ] )");
  for (std::sregex_iterator it(usage.output.begin(), usage.output.end(), row), end; it != end; ++it)
    shown.insert((*it)[1].str());
  ASSERT_GT(shown.size(), 10u);
  std::string got = offered("korvo -");
  std::set<std::string> offeredSet;
  const std::regex bracketed(R"(\[([^\]]*)\])");
  for (std::sregex_iterator it(got.begin(), got.end(), bracketed), end; it != end; ++it)
    offeredSet.insert((*it)[1].str());
  EXPECT_EQ(offeredSet, shown) << got;
}

}  // namespace
