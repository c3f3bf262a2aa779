// Output files are written whole or not at all, by the rule korvo-view shares:
// ordinary files replaced by a rename, links followed, devices and FIFOs
// written where they are.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <csignal>

#include "common/output_file.h"
#include "hill/files.h"
#include "hill_fixture.h"

using namespace korvo::hill;
namespace fs = std::filesystem;

namespace {

// The names in the folder, the dot files (temporaries) included.
std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(HillFiles, WritesReplaceTheFileWholeAndLeaveNoTemporary) {
  hilltest::Scratch scratch;
  const std::string path = scratch.write("out.csv", "old\n");
  ASSERT_TRUE(writeWhole(path, "new content\n"));
  EXPECT_EQ(hilltest::readFile(path), "new content\n");
  EXPECT_EQ(namesIn(scratch.dir()), std::vector<std::string>{"out.csv"});
  std::string back;
  ASSERT_TRUE(readWhole(path, back));
  EXPECT_EQ(back, "new content\n");
}

TEST(HillFiles, AFailedWriteLeavesTheOldFile) {
  hilltest::Scratch scratch;
  int error = 0;
  EXPECT_FALSE(writeWhole(scratch.path("no/such/folder/out.json"), "x", &error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(canWrite(scratch.path("no/such/folder/out.json")));
  EXPECT_FALSE(writeWhole(scratch.dir().string(), "x", &error));
  EXPECT_EQ(error, EISDIR);
  EXPECT_FALSE(canWrite(scratch.dir().string()));
  EXPECT_FALSE(canWrite(""));
  const std::string path = scratch.write("kept.json", "kept");
  EXPECT_TRUE(canWrite(path));
  EXPECT_EQ(hilltest::readFile(path), "kept");
  std::string content;
  EXPECT_FALSE(readWhole(scratch.path("absent"), content));
}

// A link stays a link: what it names (through a chain, a relative link from
// another folder, or a name not there yet) gets the content.
TEST(HillFiles, SymlinksAreFollowedToWhatTheyName) {
  hilltest::Scratch scratch;
  fs::create_directory(scratch.dir() / "elsewhere");
  const std::string target = scratch.write("elsewhere/real.csv", "old\n");
  fs::create_symlink("elsewhere/real.csv", scratch.dir() / "first");
  fs::create_symlink(scratch.dir() / "first", scratch.dir() / "second");
  fs::create_symlink("elsewhere/new.csv", scratch.dir() / "dangling");
  fs::create_symlink("loop", scratch.dir() / "loop");
  ASSERT_TRUE(writeWhole(scratch.path("second"), "via two links\n"));
  EXPECT_EQ(hilltest::readFile(target), "via two links\n");
  ASSERT_TRUE(writeWhole(scratch.path("dangling"), "created\n"));
  EXPECT_EQ(hilltest::readFile(scratch.path("elsewhere/new.csv")), "created\n");
  for (const char* link : {"first", "second", "dangling"}) EXPECT_TRUE(fs::is_symlink(scratch.dir() / link)) << link;
  EXPECT_EQ(namesIn(scratch.dir() / "elsewhere"), (std::vector<std::string>{"new.csv", "real.csv"}));
  int error = 0;
  EXPECT_FALSE(writeWhole(scratch.path("loop"), "x", &error));
  EXPECT_EQ(error, ELOOP);
}

// The temporary is a new name of the process's own making: links planted at
// the names a temporary once had (PATH.tmp-PID-N) lead nowhere.
TEST(HillFiles, TemporariesFollowNoPlantedLink) {
  hilltest::Scratch scratch;
  const std::string victim = scratch.write("victim", "precious\n");
  const std::string path = scratch.path("out.csv");
  for (int n = 0; n < 16; ++n)
    fs::create_symlink(victim, path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(n));
  ASSERT_TRUE(canWrite(path));
  ASSERT_TRUE(writeWhole(path, "mine\n"));
  EXPECT_EQ(hilltest::readFile(victim), "precious\n");
  EXPECT_EQ(hilltest::readFile(path), "mine\n");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
}

// A new file has the mode the umask leaves of 0666, as fopen would give it.
TEST(HillFiles, NewFilesTakeTheirModeFromTheUmask) {
  hilltest::Scratch scratch;
  for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(0)}) {
    const mode_t before = umask(mask);
    const std::string path = scratch.path("mode-" + std::to_string(mask));
    const bool written = writeWhole(path, "x");
    umask(before);
    ASSERT_TRUE(written);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << std::oct << mask;
  }
}

// A FIFO and a device are written where they are, and stay what they are.
TEST(HillFiles, FifosAndDevicesAreWrittenInPlace) {
  hilltest::Scratch scratch;
  const std::string fifo = scratch.path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A reader is there before the write, so the write cannot wait for one.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(writeWhole(fifo, "through the fifo\n"));
  char got[64] = {};
  EXPECT_EQ(read(reader, got, sizeof got - 1), 17);
  close(reader);
  EXPECT_STREQ(got, "through the fifo\n");
  EXPECT_TRUE(fs::is_fifo(fifo));

  // A device of the scratch folder's own where one can be made (as root),
  // so that no fault here can replace the system's.
  const std::string null = scratch.path("null"), full = scratch.path("full");
  const int opened = mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
                             mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0
                         ? open(null.c_str(), O_WRONLY)
                         : -1;
  if (opened < 0) GTEST_SKIP() << "no device nodes can be made or opened here";
  close(opened);
  EXPECT_TRUE(canWrite(null));
  EXPECT_TRUE(writeWhole(null, "gone\n"));
  EXPECT_TRUE(fs::is_character_file(null));
  int error = 0;
  EXPECT_FALSE(writeWhole(full, "no room\n", &error));
  EXPECT_EQ(error, ENOSPC);
  EXPECT_TRUE(fs::is_character_file(full));
  EXPECT_EQ(namesIn(scratch.dir()), (std::vector<std::string>{"fifo", "full", "null"}));
}

// A write that fails half-way (the file size limit, SIGXFSZ ignored) leaves
// the old file and no temporary.
TEST(HillFiles, ATooLargeFileLeavesTheOldOne) {
  hilltest::Scratch scratch;
  const std::string path = scratch.write("big.json", "old\n");
  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &small);
    int error = 0;
    const bool written = writeWhole(path, std::string(100000, 'x'), &error);
    _exit(!written && error == EFBIG ? 0 : 1);
  }
  ASSERT_GE(child, 0);
  bool hung = false;
  const int status = korvo::support::waitBounded(child, korvo::support::TIME_LIMIT, hung);
  EXPECT_TRUE(!hung && status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(hilltest::readFile(path), "old\n");
  EXPECT_EQ(namesIn(scratch.dir()), std::vector<std::string>{"big.json"});
}

}  // namespace
