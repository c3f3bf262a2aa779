// cmake --install lays korvo out as a Debian package does, the installed
// program runs on its own with the installed examples, and cpack builds that
// package.
#include <gtest/gtest.h>

#include <string>

#include "shell.h"

namespace {

using namespace korvo::docs;

const std::string sourceDir = KORVO_SOURCE_DIR;

std::string buildDir() {
  std::string binary = KORVO_BINARY;
  return binary.substr(0, binary.rfind('/'));
}

// True when the ELF file still has its symbol table; readelf is there wherever
// the compiler's binutils are.
bool hasSymbolTable(const std::string& dir, const std::string& file) {
  return runShell(dir, "readelf -S '" + file + "' | grep -q '\\.symtab'").status == 0;
}

// What an installed tree holds under its prefix, relative to the prefix.
const char* const installedFiles[] = {
    "bin/korvo",
    "share/man/man1/korvo.1",
    "bin/korvo-view",
    "share/man/man1/korvo-view.1",
    "share/bash-completion/completions/korvo",
    "share/korvo/icws94.par",
    "share/korvo/icws88.par",
    "share/korvo/korvo.mac",
    "share/korvo/imp.red",
    "share/korvo/dwarf.red",
    "share/korvo/extended/switcher.red",
    "share/doc/korvo/README.md",
    "share/doc/korvo/tutorial.md",
};

TEST(Install, InstalledProgramExamplesAndManualPageWork) {
  if (!haveProgram("cmake")) GTEST_SKIP() << "cmake is not on the PATH";
  std::string prefix = makeScratchDir();
  ASSERT_FALSE(prefix.empty());

  ShellResult install = runShell(prefix, "cmake --install '" + buildDir() + "' --strip --prefix '" + prefix + "'");
  ASSERT_EQ(install.status, 0) << install.output;
  for (const char* file : installedFiles)
    EXPECT_EQ(runShell(prefix, std::string("test -s ") + file).status, 0) << file << " is not installed";
  EXPECT_EQ(readFile(prefix + "/share/man/man1/korvo.1"), readFile(sourceDir + "/docs/korvo.1"));
  EXPECT_EQ(readFile(prefix + "/share/korvo/icws94.par"), readFile(sourceDir + "/examples/icws94.par"));
  if (haveProgram("readelf")) {
    EXPECT_FALSE(hasSymbolTable(prefix, "bin/korvo")) << "--strip left the symbols";
  }

  // A battle of the installed warriors under the installed hill settings, from
  // a folder that is neither the build nor the source.
  ShellResult battle = runShell(prefix, "bin/korvo -@ share/korvo/icws94.par -b -f -r 10 "
                                        "share/korvo/imp.red share/korvo/dwarf.red");
  EXPECT_EQ(battle.status, 0);
  EXPECT_EQ(battle.output, "Imp by korvo examples scores 3\nDwarf by korvo examples scores 24\nResults: 0 7 3\n");

  // korvo-view, installed beside it, records a round of the installed warriors.
  EXPECT_EQ(readFile(prefix + "/share/man/man1/korvo-view.1"), readFile(sourceDir + "/docs/korvo-view.1"));
  ShellResult view = runShell(prefix, "bin/korvo-view --seed 1 -c 50 --output page.html "
                                      "share/korvo/imp.red share/korvo/imp.red");
  EXPECT_EQ(view.status, 0);
  EXPECT_EQ(view.output, "Round 1: a tie, 2 warriors alive after 50 cycles\npage.html\n");
  removeTree(prefix);
}

TEST(Install, DebianPackageHoldsTheInstalledTree) {
  if (!haveProgram("cpack")) GTEST_SKIP() << "cpack is not on the PATH";
  if (!haveProgram("dpkg-deb")) GTEST_SKIP() << "dpkg-deb is not installed (Debian package dpkg)";
  std::string dir = makeScratchDir();
  ASSERT_FALSE(dir.empty());

  ShellResult pack = runShell(dir, "cpack -G DEB --config '" + buildDir() + "/CPackConfig.cmake' -B '" + dir + "/out'");
  ASSERT_EQ(pack.status, 0) << pack.output;
  ShellResult found = runShell(dir, "ls out/*.deb");
  ASSERT_EQ(found.status, 0) << found.output;
  const std::string deb = found.output.substr(0, found.output.find('\n'));

  ShellResult fields = runShell(dir, "dpkg-deb -f '" + deb + "' Package Version Architecture");
  ASSERT_EQ(fields.status, 0) << fields.output;
  EXPECT_NE(fields.output.find("Package: korvo\n"), std::string::npos) << fields.output;
  EXPECT_NE(fields.output.find("Version: 0.1"), std::string::npos) << fields.output;

  ShellResult contents = runShell(dir, "dpkg-deb -c '" + deb + "'");
  ASSERT_EQ(contents.status, 0) << contents.output;
  for (const char* file : installedFiles)
    EXPECT_NE(contents.output.find(std::string(" ./usr/") + file + "\n"), std::string::npos)
        << file << " is not in the package:\n" << contents.output;

  ASSERT_EQ(runShell(dir, "dpkg-deb -x '" + deb + "' tree").status, 0);
  if (haveProgram("readelf")) {
    EXPECT_FALSE(hasSymbolTable(dir, "tree/usr/bin/korvo")) << "the package's korvo is not stripped";
  }
  ShellResult version = runShell(dir, "tree/usr/bin/korvo --version");
  EXPECT_EQ(version.output, "korvo 0.1\n");
  removeTree(dir);
}

}  // namespace
