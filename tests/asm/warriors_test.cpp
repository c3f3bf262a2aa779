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

#include "../shared_warriors.h"
#include "asm_fixture.h"

using namespace korvo;
using namespace korvo::assembler::testing;
namespace fs = std::filesystem;

namespace {

const fs::path warriorsDir = fs::path(KORVO_SHARED_DIR) / "warriors";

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
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::stringstream fields(line);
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
      ASSERT_TRUE(counts.count(relative));
      EXPECT_EQ(r.warrior->codeLength, counts[relative]);
      EXPECT_EQ(int(r.warrior->instructions.size()), r.warrior->codeLength);
      assembled += r.status == 0;
    }
  }
  EXPECT_GT(assembled, 0);
}

TEST_F(RealWarriors, DialectWarriorsBattleThroughTheProgram) {
  const std::string imp = (fs::path(KORVO_SOURCE_DIR) / "examples" / "imp.red").string();
  for (const char* folder : {"hill88", "ctf2023"}) {
    for (const fs::path& file : redFiles(warriorsDir / folder)) {
      SCOPED_TRACE(file.filename().string());
      std::string command = std::string("'") + KORVO_BINARY + "' -b -r 1 '" + file.string() +
                            "' '" + imp + "' >/dev/null 2>&1 </dev/null";
      EXPECT_EQ(std::system(command.c_str()), 0);
    }
  }
}

TEST_F(AsmTest, ExamplesAssembleSilently) {
  int seen = 0;
  for (const fs::path& file : redFiles(fs::path(KORVO_SOURCE_DIR) / "examples")) {
    SCOPED_TRACE(file.filename().string());
    resetAll();
    Result r = assembleNamed(file.string());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_GT(r.warrior->codeLength, 0);
    EXPECT_NE(r.warrior->name, "Unknown");
    EXPECT_NE(r.warrior->author, "Anonymous");
    ++seen;
  }
  EXPECT_GE(seen, 4);
}

TEST_F(RealWarriors, OutsideTheDialectEndsWithStatus3) {
  for (const fs::path& file : redFiles(warriorsDir / "outside-dialect")) {
    SCOPED_TRACE(file.filename().string());
    // The ninth different message stops the assembly with status 3.
    int status = 0;
    const std::string err = aborted([&] { status = assembleFile(file.c_str(), 0); }).second;
    EXPECT_EQ(status, 3);
    EXPECT_NE(err.find("Error"), std::string::npos);
  }
}

}  // namespace
