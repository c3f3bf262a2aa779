// korvo-hill run as a service runs it: output read by a script that may have
// gone, paths that are not plain files, a Ctrl-C while the files are being
// put in place, and limits set by the operator.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <csignal>

#include "hill/hill.h"
#include "hill_fixture.h"
#include "support/sanitizer.h"

using hilltest::Result;
using hilltest::Scratch;

namespace {

const std::string EXAMPLES = KORVO_SOURCE_DIR "/examples/";
const std::string HILL = KORVO_HILL_BINARY;

std::string quoted(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += " '" + w + "'";
  return out;
}

const std::string FOUR = quoted({EXAMPLES + "copier.red", EXAMPLES + "dwarf.red", EXAMPLES + "imp.red",
                                 EXAMPLES + "lookout.red"});

Result shell(const std::string& script, const Scratch& scratch) {
  return hilltest::runProgram("/bin/bash", {"-c", "cd '" + scratch.dir().string() + "' && " + script}, scratch);
}

// Standard output that no longer reaches anyone: a full device, a closed
// descriptor, a pipe whose reader is gone (SIGPIPE ignored, so the write
// fails with EPIPE). korvo's rule: one line, 255 in place of 0.
TEST(HillUnattended, LostStandardOutputIsNoSuccess) {
  Scratch scratch;
  const std::string run = "'" + HILL + "' -r 5 --seed 4";
  ASSERT_EQ(shell(run + " --shard 1/2 --json part1.json" + FOUR + " >/dev/null", scratch).status, 0);
  ASSERT_EQ(shell(run + " --shard 2/2 --json part2.json" + FOUR + " >/dev/null", scratch).status, 0);
  const std::string brokenPipe = "mkfifo gone && exec 3<>gone 4>gone 3<&- && trap '' PIPE && ";
  const std::pair<std::string, std::string> ways[] = {
      {"", " >/dev/full"}, {"", " >&-"}, {brokenPipe, " >&4"}};
  const std::string commands[] = {run + FOUR, "'" + HILL + "' --merge part1.json part2.json", "'" + HILL + "' --help"};
  for (const auto& [before, redirect] : ways) {
    for (const std::string& command : commands) {
      SCOPED_TRACE(command + redirect);
      std::filesystem::remove(scratch.path("gone"));
      const Result r = shell(before + command + redirect, scratch);
      EXPECT_EQ(r.status, 255);
      EXPECT_EQ(r.err, "korvo-hill: Output lost: a write to standard output failed\n");
    }
  }
}

// /dev/stdout is not replaced but written: into a pipe, and into the file
// standard output is, after what went there before and before the table.
TEST(HillUnattended, CsvToStandardOutputGoesWhereStandardOutputGoes) {
  Scratch scratch;
  const std::string run = "'" + HILL + "' -r 5 --seed 4";
  const Result files = shell(run + " --csv r.csv" + FOUR, scratch);
  ASSERT_EQ(files.status, 0) << files.err;
  const std::string want = hilltest::readFile(scratch.path("r.csv")) + files.out;
  const Result piped = shell(run + " --csv /dev/stdout" + FOUR + " | cat", scratch);
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, want);
  const Result toFile = shell(run + " --csv /dev/stdout" + FOUR + " >out.txt && cat out.txt", scratch);
  EXPECT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_EQ(toFile.out, want);
}

// The test hook stands for the operator's Ctrl-C at the worst moment: after
// the first file is in place and again after the second, with two to go.
void interruptTwice(int filesWritten) {
  if (filesWritten <= 2) std::raise(SIGINT);
}

struct Ended {
  bool exited = false;
  int status = -1;
  std::string out;
};

Ended runHillHere(const std::vector<std::string>& args, const Scratch& scratch, void (*hook)(int)) {
  Ended ended;
  const std::string out = scratch.path(".hook-out");
  const pid_t child = fork();
  if (child == 0) {
    if (!std::freopen(out.c_str(), "wb", stdout) || !std::freopen("/dev/null", "wb", stderr)) _exit(125);
    std::vector<std::string> words = {"korvo-hill"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    korvo::hill::setWriteHook(hook);
    _exit(korvo::hill::runHill(static_cast<int>(words.size()), argv.data()));
  }
  bool hung = false;
  const int status = child < 0 ? -1 : korvo::support::waitBounded(child, korvo::support::TIME_LIMIT, hung);
  if (status == -1 || hung) return ended;
  ended.exited = WIFEXITED(status);
  ended.status = ended.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  ended.out = hilltest::readFile(out);
  return ended;
}

TEST(HillUnattended, CtrlCWhileTheFilesAreWrittenWaitsForThemAll) {
  Scratch scratch;
  std::filesystem::create_directory(scratch.dir() / "calm");
  std::filesystem::create_directory(scratch.dir() / "stopped");
  const char* names[] = {"r.csv", "p.csv", "r.json", "r.html"};
  auto args = [&](const std::string& folder) {
    std::vector<std::string> a = {"-r", "8", "--seed", "5", "--csv", scratch.path(folder + "/r.csv"),
                                  "--pairs-csv", scratch.path(folder + "/p.csv"), "--json",
                                  scratch.path(folder + "/r.json"), "--html", scratch.path(folder + "/r.html")};
    for (const char* w : {"copier.red", "dwarf.red", "imp.red", "lookout.red"}) a.push_back(EXAMPLES + w);
    return a;
  };
  for (const char* name : names) scratch.write(std::string("stopped/") + name, "old\n");
  const Ended calm = runHillHere(args("calm"), scratch, nullptr);
  ASSERT_TRUE(calm.exited);
  ASSERT_EQ(calm.status, 0);
  const Ended stopped = runHillHere(args("stopped"), scratch, interruptTwice);
  EXPECT_TRUE(stopped.exited) << "killed by signal " << stopped.status;
  EXPECT_EQ(stopped.status, korvo::hill::EXIT_INTERRUPTED);
  EXPECT_EQ(stopped.out, calm.out);
  for (const char* name : names)
    EXPECT_EQ(hilltest::readFile(scratch.path(std::string("stopped/") + name)),
              hilltest::readFile(scratch.path(std::string("calm/") + name)))
        << name;
  // Outside the writing a Ctrl-C is again the system's.
  EXPECT_EQ(std::signal(SIGINT, SIG_DFL), SIG_DFL);
}

// Under a limit of address space not every thread asked for can start: the
// hill plays on those that do, with the same result.
TEST(HillUnattended, ThreadsThatCannotStartAreDoneWithout) {
  if (korvo::support::shadowMemory) GTEST_SKIP() << "the sanitizers' shadow memory needs an unlimited address space";
  if (!hilltest::haveSharedWarriors()) GTEST_SKIP() << "the real warriors (../shared/warriors/hill88) are absent";
  Scratch scratch;
  const std::string twelve = quoted(hilltest::hill88(12));
  const Result alone = shell("'" + HILL + "' -r 1 -j 1 --seed 3" + twelve, scratch);
  ASSERT_EQ(alone.status, 0) << alone.err;
  for (const char* limits : {"ulimit -v 150000; ", "ulimit -v 100000; "}) {
    for (const char* threads : {" -j 64", ""}) {
      SCOPED_TRACE(std::string(limits) + threads);
      const Result r = shell(limits + ("'" + HILL + "' -r 1 --seed 3") + threads + twelve, scratch);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, alone.out);
    }
  }
}

}  // namespace
