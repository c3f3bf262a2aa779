// cmake --install puts the program and its manual page under the usual
// prefixes, and the installed program runs on its own.
#include <gtest/gtest.h>

#include <string>

#include "shell.h"

namespace {

using namespace korvo::docs;

TEST(Install, InstalledProgramAndManualPageWork) {
  if (!haveProgram("cmake")) GTEST_SKIP() << "cmake is not on the PATH";
  std::string binary = KORVO_BINARY;
  std::string buildDir = binary.substr(0, binary.rfind('/'));
  std::string prefix = makeScratchDir();
  ASSERT_FALSE(prefix.empty());

  ShellResult install = runShell(prefix, "cmake --install '" + buildDir + "' --prefix '" + prefix + "'");
  ASSERT_EQ(install.status, 0) << install.output;
  EXPECT_EQ(readFile(prefix + "/share/man/man1/korvo.1"),
            readFile(std::string(KORVO_SOURCE_DIR) + "/docs/korvo.1"));

  // A battle with the installed program, from a folder that is not the build.
  writeFile(prefix + "/imp.red", ";name Imp\n;assert 1\nmov 0, 1\n");
  writeFile(prefix + "/sitter.red", ";name Sitter\n;assert 1\njmp 0\n");
  ShellResult battle = runShell(prefix, "bin/korvo -b -k -r 3 imp.red sitter.red");
  EXPECT_EQ(battle.status, 0);
  EXPECT_EQ(battle.output, "0 3\n0 3\n");  // an imp and a loop can only tie

  EXPECT_EQ(readFile(prefix + "/share/man/man1/korvo-view.1"),
            readFile(std::string(KORVO_SOURCE_DIR) + "/docs/korvo-view.1"));
  ShellResult view = runShell(prefix, "bin/korvo-view --seed 1 -c 50 --output page.html imp.red sitter.red");
  EXPECT_EQ(view.status, 0);
  EXPECT_EQ(view.output, "Round 1: a tie, 2 warriors alive after 50 cycles\npage.html\n");
  removeTree(prefix);
}

}  // namespace
