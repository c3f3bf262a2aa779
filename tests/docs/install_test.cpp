// cmake --install lays korvo out as a Debian package does, the installed
// program runs on its own with the installed examples, and cpack builds that
// package.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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

const std::string libDir = KORVO_INSTALL_LIBDIR;  // lib/<multiarch> on Debian
const std::string pythonDir = KORVO_PYTHON_DIR;

// What an installed tree holds under its prefix, relative to the prefix.
std::vector<std::string> installedFiles() {
  std::vector<std::string> files = {
      "bin/korvo",
      "bin/korvo-view",
      "share/man/man1/korvo.1.gz",
      "share/man/man1/korvo-view.1.gz",
      "share/bash-completion/completions/korvo",
      "share/bash-completion/completions/korvo-hill",
      "share/bash-completion/completions/korvo-view",
      "share/korvo/icws94.par",
      "share/korvo/icws88.par",
      "share/korvo/korvo.mac",
      "share/korvo/imp.red",
      "share/korvo/dwarf.red",
      "share/korvo/extended/switcher.red",
      "share/doc/korvo/README.md",
      "share/doc/korvo/tutorial.md",
      "share/doc/korvo/LICENSE",
      libDir + "/libkorvo.so.0",
      libDir + "/libkorvo.a",
      libDir + "/cmake/korvo/korvoConfig.cmake",
      "include/korvo/korvo.h",
      "include/korvo/korvo_c.h",
      pythonDir + "/korvo/__init__.py",
  };
#ifdef KORVO_HAVE_HILL
  files.insert(files.end(), {"bin/korvo-hill", "share/man/man1/korvo-hill.1.gz"});
#endif
#ifdef KORVO_PLAY_PAGE
  files.insert(files.end(), {"share/korvo/play/index.html", "share/korvo/play/korvo.wasm"});
#endif
  return files;
}

// The browser page installed under root is the built page, file for file. It
// is installed only when it was built before the build was configured.
void expectInstalledPage(const std::string& dir, const std::string& root) {
#ifdef KORVO_PLAY_PAGE
  ShellResult diff = runShell(dir, std::string("diff -r '") + KORVO_PLAY_PAGE + "' '" + root + "/share/korvo/play'");
  EXPECT_EQ(diff.status, 0) << diff.output;
#else
  (void)dir;
  (void)root;
  std::cout << "the browser page was not built before this build was configured: it is not installed\n";
#endif
}

// The manual pages installed: korvo-hill's where it is built.
std::vector<std::string> manualPages() {
#ifdef KORVO_HAVE_HILL
  return {"korvo.1", "korvo-hill.1", "korvo-view.1"};
#else
  return {"korvo.1", "korvo-view.1"};
#endif
}

// A manual page as installed: gzipped, holding the source's page.
std::string gunzipped(const std::string& dir, const std::string& file) {
  return runShell(dir, "gzip -dc '" + file + "'").output;
}

TEST(Install, InstalledProgramExamplesAndManualPageWork) {
  if (!haveProgram("cmake")) GTEST_SKIP() << "cmake is not on the PATH";
  std::string prefix = makeScratchDir();
  ASSERT_FALSE(prefix.empty());

  ShellResult install = runShell(prefix, "cmake --install '" + buildDir() + "' --strip --prefix '" + prefix + "'");
  ASSERT_EQ(install.status, 0) << install.output;
  for (const std::string& file : installedFiles())
    EXPECT_EQ(runShell(prefix, "test -s " + file).status, 0) << file << " is not installed";
  for (const std::string& page : manualPages())
    EXPECT_EQ(gunzipped(prefix, "share/man/man1/" + page + ".gz"),
              readFile(sourceDir + "/docs/" + page)) << page;
  EXPECT_EQ(readFile(prefix + "/share/korvo/icws94.par"), readFile(sourceDir + "/examples/icws94.par"));
  expectInstalledPage(prefix, prefix);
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
  ShellResult view = runShell(prefix, "bin/korvo-view --seed 1 -c 50 --output page.html "
                                      "share/korvo/imp.red share/korvo/imp.red");
  EXPECT_EQ(view.status, 0);
  EXPECT_EQ(view.output, "Round 1: a tie, 2 warriors alive after 50 cycles\npage.html\n");
  removeTree(prefix);
}

// The four packages, each with the files of its part and none of another's;
// unpacked together into a root of their own, the programs run, and the
// Python package imports and plays on the unpacked libkorvo.so.0.
TEST(Install, DebianPackagesSplitAsDebianDoes) {
#ifdef KORVO_SANITIZED
  GTEST_SKIP() << "a sanitized build: its libkorvo.so.0 cannot be loaded by Python, and it is not what ships";
#endif
  if (!haveProgram("cpack")) GTEST_SKIP() << "cpack is not on the PATH";
  if (!haveProgram("dpkg-deb")) GTEST_SKIP() << "dpkg-deb is not installed (Debian package dpkg)";
  std::string dir = makeScratchDir();
  ASSERT_FALSE(dir.empty());

  ShellResult pack = runShell(dir, "cpack -G DEB --config '" + buildDir() + "/CPackConfig.cmake' -B '" + dir + "/out'");
  ASSERT_EQ(pack.status, 0) << pack.output;
  ShellResult found = runShell(dir, "cd out && ls *.deb");
  ASSERT_EQ(found.status, 0) << found.output;

  struct Package {
    const char* name;
    const char* architecture;  // amd64 stands for whatever dpkg calls this machine
    std::vector<std::string> holds;
  } packages[] = {
      {"korvo", "", {"bin/korvo", "bin/korvo-view", "share/man/man1/korvo.1.gz", "share/man/man1/korvo-view.1.gz",
                     "share/bash-completion/completions/korvo-hill", "share/korvo/imp.red",
                     "share/korvo/extended/switcher.red", "share/doc/korvo/README.md", "share/doc/korvo/copyright",
                     "share/doc/korvo/changelog.gz"}},
      {"libkorvo0", "", {libDir + "/libkorvo.so.0", "share/doc/libkorvo0/copyright"}},
      {"libkorvo-dev", "", {libDir + "/libkorvo.so", libDir + "/libkorvo.a", libDir + "/cmake/korvo/korvoConfig.cmake",
                            "include/korvo/korvo.h", "include/korvo/korvo_c.h", "share/doc/libkorvo-dev/copyright"}},
      {"python3-korvo", "all", {pythonDir + "/korvo/__init__.py", pythonDir + "/korvo/_native.py",
                                "share/doc/python3-korvo/copyright"}},
  };
#ifdef KORVO_PLAY_PAGE
  packages[0].holds.insert(packages[0].holds.end(), {"share/korvo/play/index.html", "share/korvo/play/korvo.wasm"});
#endif
  const std::string architecture = runShell(dir, "dpkg --print-architecture").output;
  std::map<std::string, std::string> owner;  // file -> the package that holds it
  for (const Package& p : packages) {
    SCOPED_TRACE(p.name);
    const std::string arch = *p.architecture ? p.architecture : architecture.substr(0, architecture.find('\n'));
    const std::string deb = std::string("out/") + p.name + "_0.1_" + arch + ".deb";
    ShellResult fields = runShell(dir, "dpkg-deb -f '" + deb + "' Package Version");
    ASSERT_EQ(fields.status, 0) << found.output << fields.output;
    EXPECT_EQ(fields.output, std::string("Package: ") + p.name + "\nVersion: 0.1\n");
    ShellResult contents = runShell(dir, "dpkg-deb -c '" + deb + "' | awk '{print $6}' | grep -v '/$'");
    ASSERT_EQ(contents.status, 0) << contents.output;
    for (const std::string& file : p.holds)
      EXPECT_NE(contents.output.find("./usr/" + file + "\n"), std::string::npos)
          << file << " is not in " << p.name << ":\n" << contents.output;
    std::istringstream lines(contents.output);
    for (std::string line; std::getline(lines, line);) {
      auto [where, fresh] = owner.emplace(line, p.name);
      EXPECT_TRUE(fresh) << line << " is in " << where->second << " and " << p.name;
      // Only the project's own warriors: the players' carry no licence of ours.
      // The browser page offers the same examples.
      if (line.size() > 4 && line.compare(line.size() - 4, 4, ".red") == 0) {
        const std::string prefix = "./usr/share/korvo/";
        const std::string pagePrefix = prefix + "play/examples/";
        ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
        const std::string example = line.substr(line.rfind(pagePrefix, 0) == 0 ? pagePrefix.size() : prefix.size());
        EXPECT_EQ(runShell(dir, "test -f '" + sourceDir + "/examples/" + example + "'").status, 0)
            << line << " is not one of examples/";
      }
    }
    ASSERT_EQ(runShell(dir, "dpkg-deb -x '" + deb + "' tree").status, 0);
  }
  expectInstalledPage(dir, dir + "/tree/usr");
  ShellResult depends = runShell(dir, "dpkg-deb -f out/libkorvo-dev_*.deb Depends; dpkg-deb -f out/python3-korvo_*.deb Depends");
  EXPECT_NE(depends.output.find("libkorvo0 (= 0.1)"), std::string::npos) << depends.output;
  EXPECT_NE(depends.output.find("libkorvo0 (>= 0.1)"), std::string::npos) << depends.output;

  if (haveProgram("readelf")) {
    EXPECT_FALSE(hasSymbolTable(dir, "tree/usr/bin/korvo")) << "the package's korvo is not stripped";
    EXPECT_FALSE(hasSymbolTable(dir, "tree/usr/" + libDir + "/libkorvo.so.0")) << "libkorvo.so.0 is not stripped";
  }
  for (const std::string& page : manualPages())
    EXPECT_EQ(gunzipped(dir, "tree/usr/share/man/man1/" + page + ".gz"), readFile(sourceDir + "/docs/" + page)) << page;
  EXPECT_EQ(runShell(dir, "tree/usr/bin/korvo --version").output, "korvo 0.1\n");
#ifdef KORVO_HAVE_HILL
  EXPECT_EQ(runShell(dir, "tree/usr/bin/korvo-hill --version").output, "korvo-hill 0.1\n");
#endif
  EXPECT_EQ(runShell(dir, "tree/usr/bin/korvo-view --version").output, "korvo-view 0.1\n");
  ShellResult battle = runShell(dir, "tree/usr/bin/korvo -b -f -r 10 tree/usr/share/korvo/imp.red tree/usr/share/korvo/dwarf.red");
  EXPECT_EQ(battle.output, "Imp by korvo examples scores 3\nDwarf by korvo examples scores 24\nResults: 0 7 3\n");

  if (haveProgram("python3")) {
    // Nothing but the unpacked root: no KORVO_LIBRARY, no checkout beside the package.
    ShellResult python = runShell(
        dir, "env -u KORVO_LIBRARY LD_LIBRARY_PATH=\"$PWD/tree/usr/" + libDir + "\" PYTHONPATH=\"$PWD/tree/usr/" +
                 pythonDir + "\" PYTHONDONTWRITEBYTECODE=1 python3 -c '"
                 "import korvo; print(korvo.library_path); "
                 "w = [korvo.assemble(open(\"tree/usr/share/korvo/\" + n + \".red\", \"rb\").read()) for n in (\"imp\", \"dwarf\")]; "
                 "print(korvo.battle(w, rounds=10, fixed_series=True).koth_lines)'");
    EXPECT_EQ(python.status, 0) << python.output;
    EXPECT_NE(python.output.find("/tree/usr/" + libDir + "/libkorvo.so.0"), std::string::npos) << python.output;
    EXPECT_NE(python.output.find("['0 3', '7 3']"), std::string::npos) << python.output;
  }

  // Debian's own checker, where it is installed: no errors (its warnings are
  // listed by the test's output, for whoever looks).
  if (haveProgram("lintian")) {
    ShellResult lint = runShell(dir, "lintian --allow-root --tag-display-limit 0 out/*.deb");
    std::cout << lint.output;
    std::istringstream lines(lint.output);
    for (std::string line; std::getline(lines, line);) EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
  } else {
    std::cout << "lintian is not installed (Debian package lintian): the packages were not checked by it\n";
  }
  removeTree(dir);
}

}  // namespace
