// tests/asm/warriors_test.cpp - every players' warrior of the dialect
// assembles without an error and to the instruction count the independent
// filter found; every one outside it ends with diagnostics and status 3.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <cstring>

#include "../shared_warriors.h"
#include "asm_fixture.h"
#include "sim/listing.h"
#include "support/process.h"
#include "support/scratch.h"

using namespace korvo;
using namespace korvo::assembler::testing;
namespace fs = std::filesystem;

namespace {

// KORVO_SHARED_DIR comes from the build. The folder may be absent, which the RealWarriors fixture
// checks before a test reads from it.
const fs::path warriorsDir = fs::path(KORVO_SHARED_DIR) / "warriors";

// Lists one folder without its subfolders. A directory iterator gives entries in no fixed order,
// so the sort keeps runs repeatable, including the pairings below that pick files by index. It
// throws when the folder does not exist.
std::vector<fs::path> redFiles(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".red") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// file (relative to warriors/) -> instruction count, from MANIFEST.tsv.
std::map<std::string, int> manifestCounts() {
  std::map<std::string, int> counts;
  std::ifstream in(warriorsDir / "MANIFEST.tsv");
  std::string line;
  // The first row holds the column titles and is dropped.
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::stringstream fields(line);
    // The columns have to be read in order to reach the fourth one; repository and path are only
    // passed over. A row without a count makes no entry, which the lookup in the test then
    // reports.
    std::string file, repository, path, instructions;
    std::getline(fields, file, '\t');
    std::getline(fields, repository, '\t');
    std::getline(fields, path, '\t');
    std::getline(fields, instructions, '\t');
    if (!instructions.empty()) counts[file] = std::atoi(instructions.c_str());
  }
  return counts;
}

class RealWarriors : public AsmTest {
 protected:
  // GTEST_SKIP returns from SetUp at once, so neither the base setup nor the test body runs
  // without the warriors.
  void SetUp() override {
    if (!fs::is_directory(warriorsDir))
      GTEST_SKIP() << korvo::testing_shared::warriorsAbsent << warriorsDir.string() << " is absent";
    AsmTest::SetUp();
  }
};

TEST_F(RealWarriors, DialectWarriorsAssembleToTheFilteredCounts) {
  std::map<std::string, int> counts = manifestCounts();
  int assembled = 0;
  for (const char* folder : {"hill88", "ctf2023"}) {
    for (const fs::path& file : redFiles(warriorsDir / folder)) {
      std::string relative = std::string(folder) + "/" + file.filename().string();
      SCOPED_TRACE(relative);
      resetAll();
      Result r = assembleNamed(file.string());
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err.find("Error"), std::string::npos) << r.err;
      // This has to come before counts[relative], because operator[] would quietly insert a 0 for
      // a file the manifest does not list.
      ASSERT_TRUE(counts.count(relative));
      EXPECT_EQ(r.warrior->codeLength, counts[relative]);
      EXPECT_EQ(int(r.warrior->instructions.size()), r.warrior->codeLength);
      assembled += r.status == 0;
    }
  }
  // Without this, two empty folders would let the test pass with nothing assembled.
  EXPECT_GT(assembled, 0);
}

TEST_F(RealWarriors, DialectWarriorsBattleThroughTheProgram) {
  const std::string imp = (fs::path(KORVO_SOURCE_DIR) / "examples" / "imp.red").string();
  for (const char* folder : {"hill88", "ctf2023"}) {
    for (const fs::path& file : redFiles(warriorsDir / folder)) {
      SCOPED_TRACE(file.filename().string());
      // The command goes through a shell, so the quotes keep paths with blanks in one piece. Input
      // from /dev/null keeps the program from waiting at a terminal; only the exit status is
      // looked at.
      std::string command = std::string("'") + KORVO_BINARY + "' -b -r 1 '" + file.string() +
                            "' '" + imp + "' >/dev/null 2>&1 </dev/null";
      EXPECT_EQ(std::system(command.c_str()), 0);
    }
  }
}

TEST_F(AsmTest, ExamplesAssembleSilently) {
  // examples/extended holds the extended dialect's, which assemble with -x only.
  std::vector<fs::path> files = redFiles(fs::path(KORVO_SOURCE_DIR) / "examples");
  const std::vector<fs::path> extended = redFiles(fs::path(KORVO_SOURCE_DIR) / "examples" / "extended");
  // redFiles does not descend into subfolders, so the extended examples are added by hand.
  files.insert(files.end(), extended.begin(), extended.end());
  int seen = 0;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    resetAll();
    if (file.parent_path().filename() == "extended") {
      // Each extended example is first assembled plainly to show that it needs the option. The
      // options are set after the second resetAll, and the next such file expects status 3 again,
      // so the reset has to clear them.
      EXPECT_EQ(assembleNamed(file.string()).status, 3) << "assembles without -x";
      resetAll();
      options.extendedDialect = 1;
      options.PSPACESIZE = 500;
    }
    Result r = assembleNamed(file.string());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_GT(r.warrior->codeLength, 0);
    // "Unknown" and "Anonymous" are the names given when a source has none, so an example must
    // state both its name and its author.
    EXPECT_NE(r.warrior->name, "Unknown");
    EXPECT_NE(r.warrior->author, "Anonymous");
    ++seen;
  }
  EXPECT_GE(seen, 5);
}

TEST_F(RealWarriors, OutsideTheDialectEndsWithStatus3) {
  for (const fs::path& file : redFiles(warriorsDir / "outside-dialect")) {
    SCOPED_TRACE(file.filename().string());
    // The ninth different message stops the assembly with status 3.
    int status = 0;
    // The status is handed out through the captured variable, as the pair's second part is taken
    // for the error text.
    const std::string err = aborted([&] { status = assembleFile(file.c_str(), 0); }).second;
    EXPECT_EQ(status, 3);
    EXPECT_NE(err.find("Error"), std::string::npos);
  }
}

TEST_F(RealWarriors, OutsideTheDialectAssemblesUnderTheExtensionAndListsBack) {
  int assembled = 0;
  for (const fs::path& file : redFiles(warriorsDir / "outside-dialect")) {
    SCOPED_TRACE(file.filename().string());
    resetAll();
    options.extendedDialect = 1;
    options.PSPACESIZE = 500;
    Result r = assembleNamed(file.string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("Error"), std::string::npos) << r.err;
    ASSERT_GT(r.warrior->codeLength, 0);
    ASSERT_EQ(int(r.warrior->instructions.size()), r.warrior->codeLength);
    assembled += r.status == 0;
    // Every listed cell, read back as a debugger edit, is the cell again.
    std::vector<sim::Instruction> core(size_t(options.CORESIZE), sim::fillInstruction);
    for (const sim::Instruction& cell : r.warrior->instructions) {
      char text[sim::TEXT_BUFFER];
      sim::instructionText(cell, text, true, options);
      SCOPED_TRACE(text);
      std::string edit(text);
      // assembleText gets a writable pointer and no length, so the text is padded with zero bytes
      // to give it room beyond the listing.
      edit.resize(600);
      ::testing::internal::CaptureStderr();
      const int written = assembleText(edit.data(), core.data(), 0);
      const std::string err = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(written, 1) << err;
      sim::Instruction back = core[0];
      // The flags are taken over from the original cell, so the comparison rests on the
      // instruction as its text shows it.
      back.flags = cell.flags;
      EXPECT_EQ(cellText(back), cellText(cell));
    }
  }
  EXPECT_EQ(assembled, int(redFiles(warriorsDir / "outside-dialect").size()));
}

// Pairs among the extended dialect's warriors, and each against a base one,
// over 100 rounds: enough for the P-space players to switch strategies.
TEST_F(RealWarriors, OutsideTheDialectBattlesUnderTheExtension) {
  const std::vector<fs::path> extended = redFiles(warriorsDir / "outside-dialect");
  const std::vector<fs::path> base = redFiles(warriorsDir / "hill88");
  // Both lists serve as divisors below, so an empty one must end the test here.
  ASSERT_FALSE(extended.empty());
  ASSERT_FALSE(base.empty());
  const korvo::support::Scratch scratch;
  for (size_t i = 0; i < extended.size(); ++i) {
    // Each extended warrior meets the next one, the last meeting the first, and then a base
    // warrior. The step of 7 spreads the choice: with 10 base files, i = 0, 1, 2 picks 0, 7, 4.
    for (const fs::path& other : {extended[(i + 1) % extended.size()], base[(i * 7) % base.size()]}) {
      SCOPED_TRACE(extended[i].filename().string() + " against " + other.filename().string());
      korvo::support::Launch launch;
      launch.program = KORVO_BINARY;
      launch.args = {"-x", "-b", "-r", "100", extended[i].string(), other.string()};
      const korvo::support::Outcome run = korvo::support::run(launch, scratch.dir());
      EXPECT_EQ(run.status, 0) << run.err;
      // The search starts before the closing newline, or it would find that one. For "a\nb\n" it
      // starts at index 2, finds the newline at 1, and leaves "b\n". Outputs under two characters
      // are taken whole, since size - 2 would wrap around.
      const size_t lastLine = run.out.size() < 2 ? std::string::npos : run.out.rfind('\n', run.out.size() - 2);
      const std::string last = lastLine == std::string::npos ? run.out : run.out.substr(lastLine + 1);
      int wins = -1, losses = -1, ties = -1;
      ASSERT_EQ(std::sscanf(last.c_str(), "Results: %d %d %d", &wins, &losses, &ties), 3) << last;
      EXPECT_EQ(wins + losses + ties, 100) << last;
    }
  }
}

}  // namespace
