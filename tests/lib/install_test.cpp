// The installed library: find_package(korvo) and korvo::korvo work from the
// installed tree alone, and the example evolver built on them plays.
#include <gtest/gtest.h>

#include <string>

#include "../docs/shell.h"

namespace {

using namespace korvo::docs;

TEST(LibraryInstall, ExampleBuildsAndPlaysAgainstTheInstalledTree) {
  if (!haveProgram("cmake")) GTEST_SKIP() << "cmake is not on the PATH";
  const std::string binary = KORVO_BINARY;
  const std::string buildDir = binary.substr(0, binary.rfind('/'));
  const std::string root = makeScratchDir();
  ASSERT_FALSE(root.empty());
  const std::string prefix = root + "/prefix";
  const ShellResult install = runShell(root, "cmake --install '" + buildDir + "' --prefix '" + prefix + "'");
  ASSERT_EQ(install.status, 0) << install.output;
  // The public header only: nothing of the program's insides is installed.
  EXPECT_EQ(readFile(prefix + "/include/korvo/korvo.h"),
            readFile(std::string(KORVO_SOURCE_DIR) + "/include/korvo/korvo.h"));
  EXPECT_EQ(runShell(prefix, "ls include").output, "korvo\n");

  const ShellResult build = runShell(root, "cmake -S '" + std::string(KORVO_SOURCE_DIR) +
                                               "/examples/evolver' -B ev -DCMAKE_PREFIX_PATH='" + prefix +
                                               "' -DCMAKE_CXX_FLAGS='" + KORVO_EXAMPLE_FLAGS +
                                               "' > /dev/null && cmake --build ev > /dev/null");
  ASSERT_EQ(build.status, 0) << build.output;

  writeFile(root + "/imp.red", ";name Imp\n;assert 1\nmov 0, 1\n");
  writeFile(root + "/dwarf.red", ";name Dwarf\n;assert 1\nadd #4, 3\nmov 2, @2\njmp -2\ndat #0, #0\n");
  const std::string play = "ev/evolver -g 30 -b 20 -s 5 imp.red dwarf.red";
  const ShellResult first = runShell(root, play);
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_EQ(first.output.rfind("battles 1200\nbest score ", 0), 0u) << first.output;
  // The same seed evolves the same candidate.
  EXPECT_EQ(runShell(root, play).output, first.output);
  // What it prints is a warrior the installed program takes.
  const size_t code = first.output.find(";name candidate");
  ASSERT_NE(code, std::string::npos);
  writeFile(root + "/best.red", first.output.substr(code));
  const ShellResult check = runShell(root, prefix + "/bin/korvo -b -k -r 3 -f best.red imp.red");
  EXPECT_EQ(check.status, 0) << check.output;
  removeTree(root);
}

}  // namespace
