// korvo-view's manual page: it renders without warnings, describes every word
// of the command line, and its example prints what the page shows.
#include <gtest/gtest.h>

#include <string>

#include "docs/shell.h"

namespace {

using namespace korvo::docs;

const std::string manualPath = std::string(KORVO_SOURCE_DIR) + "/docs/korvo-view.1";

TEST(ViewManual, RendersAndDescribesTheCommandLine) {
  if (!haveProgram("groff")) GTEST_SKIP() << "groff is not installed";
  const std::string dir = makeScratchDir();
  ASSERT_FALSE(dir.empty());
  // With -z groff prints no page, so what is left in the output is its warnings, and -ww turns all
  // of them on.
  ShellResult lint = runShell(dir, "groff -man -Tutf8 -ww -z '" + manualPath + "'");
  EXPECT_EQ(lint.status, 0);
  EXPECT_EQ(lint.output, "") << "the page draws warnings";
  // The -P options make the terminal driver leave out bold, underlining and overstriking. Without
  // them, control characters could split words such as "--round N" and the searches below would
  // miss them.
  const std::string page = runShell(dir, "groff -man -Tutf8 -P-cbou '" + manualPath + "'").output;
  const std::string help = runShell(dir, "'" KORVO_VIEW_BINARY "' --help").output;
  for (const char* word : {"--output page", "--round N", "--seed N", "--hide-code", "--help", "--version",
                           "EXIT STATUS"}) {
    EXPECT_NE(page.find(word), std::string::npos) << word;
  }
  for (const char* word : {"--output", "--round", "--seed", "--hide-code", "-o", "-e"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
  removeTree(dir);
}

// The example in the manual and the README, run from a copy of examples/.
TEST(ViewManual, ExamplePrintsWhatItShows) {
  const std::string dir = makeScratchDir();
  ASSERT_FALSE(dir.empty());
  ASSERT_EQ(std::system(("cp '" KORVO_SOURCE_DIR "/examples/dwarf.red' '" KORVO_SOURCE_DIR
                         "/examples/imp.red' '" + dir + "/'").c_str()),
            0);
  // The seed fixes the battle, so the winner and the 3899 cycles come out the same on each run.
  // The relative names are found in the scratch directory.
  ShellResult r = runShell(dir, "'" KORVO_VIEW_BINARY "' --seed 1 --output battle.html dwarf.red imp.red");
  EXPECT_EQ(r.status, 0);
  const std::string shown = "Round 1: Dwarf by korvo examples wins after 3899 cycles\nbattle.html\n";
  EXPECT_EQ(r.output, shown);
  std::string manual = readFile(manualPath);
  // The page's source writes a hyphen as a backslash and a hyphen; dropping the backslash turns
  // \-\-seed into --seed, as typed in the command.
  for (size_t at = manual.find("\\-"); at != std::string::npos; at = manual.find("\\-", at)) manual.erase(at, 1);
  // The command and its output must stand together in the page, line for line, so a change to
  // either needs the page changed too.
  EXPECT_NE(manual.find("$ korvo-view --seed 1 --output battle.html dwarf.red imp.red\n" + shown),
            std::string::npos);
  removeTree(dir);
}

}  // namespace
