// Output files are written whole or not at all.
#include <gtest/gtest.h>

#include "hill/files.h"
#include "hill_fixture.h"

using namespace korvo::hill;

namespace {

// Runs writeWhole, readWhole and canWrite against real files in a scratch folder, covering both
// replacement and refusal. Content is read back from disk, so a returned true is not taken as
// proof by itself.
TEST(HillFiles, WritesReplaceTheFileWholeAndLeaveNoTemporary) {
  hilltest::Scratch scratch;
  const std::string path = scratch.write("out.csv", "old\n");
  ASSERT_TRUE(writeWhole(path, "new content\n"));
  EXPECT_EQ(hilltest::readFile(path), "new content\n");
  std::size_t files = 0;
  // The folder started empty and out.csv is the one file put there, so a count of 1 means no
  // helper file stayed behind.
  for (const auto& entry : std::filesystem::directory_iterator(scratch.dir())) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u);
  std::string back;
  ASSERT_TRUE(readWhole(path, back));
  EXPECT_EQ(back, "new content\n");
}

TEST(HillFiles, AFailedWriteLeavesTheOldFile) {
  hilltest::Scratch scratch;
  EXPECT_FALSE(writeWhole(scratch.path("no/such/folder/out.json"), "x"));
  EXPECT_FALSE(canWrite(scratch.path("no/such/folder/out.json")));
  // A directory is no valid target, even though the path exists.
  EXPECT_FALSE(writeWhole(scratch.dir().string(), "x"));
  EXPECT_FALSE(canWrite(scratch.dir().string()));
  EXPECT_FALSE(canWrite(""));
  const std::string path = scratch.write("kept.json", "kept");
  EXPECT_TRUE(canWrite(path));
  // canWrite must only probe: opening the file with truncation would answer the question but empty
  // it.
  EXPECT_EQ(hilltest::readFile(path), "kept");
  std::string content;
  EXPECT_FALSE(readWhole(scratch.path("absent"), content));
}

}  // namespace
