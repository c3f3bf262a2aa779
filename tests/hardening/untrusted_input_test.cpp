// What a hill meets when it plays submitted warriors unattended: sources that
// never end, warriors whose text asks for the debugger, and results that can
// no longer be written. The korvo program runs in a scratch folder with its
// standard streams wired to files, devices or pipes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/sanitizer.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;

using korvo::support::Outcome;
using korvo::support::sanitized;

// Standard input: empty, the file "stdin" of the folder, a pipe kept open and
// never written, a pipe fed " dat 0, 0" lines for ever, or /dev/zero.
enum class In { EMPTY, FILE, OPEN_PIPE, ENDLESS_PIPE, ZERO };
// Standard output: a file, /dev/full, closed, or a pipe nobody reads (SIGPIPE ignored).
enum class Out { FILE, FULL, CLOSED, BROKEN_PIPE };

struct Launch {
  std::vector<std::string> args;
  In in = In::EMPTY;
  Out out = Out::FILE;
  bool errorsToFull = false;  // standard error to /dev/full
  rlim_t addressLimit = 0;    // bytes, 0 = none
};

// A run that waits for input it will never get is stopped here and fails its
// test; a sound run ends in a fraction of this.
constexpr std::chrono::milliseconds WAIT_BOUND{120000};

class Scratch : public korvo::support::Scratch {
 public:
  Outcome run(const Launch& r) const {
    Outcome outcome;
    int inPipe[2] = {-1, -1};
    if ((r.in == In::OPEN_PIPE || r.in == In::ENDLESS_PIPE) && pipe(inPipe) != 0) return outcome;
    pid_t feeder = -1;
    if (r.in == In::ENDLESS_PIPE) {
      feeder = fork();
      if (feeder == 0) {
        close(inPipe[0]);
        static const char line[] = " dat 0, 0\n";
        std::string chunk;
        for (int i = 0; i < 400; ++i) chunk += line;
        // Ends when korvo has gone and the pipe breaks.
        while (::write(inPipe[1], chunk.data(), chunk.size()) > 0) {
        }
        _exit(0);
      }
    }
    pid_t child = fork();
    if (child == 0) childSide(r, inPipe);
    if (inPipe[0] >= 0) close(inPipe[0]);
    // An open pipe stays open, unwritten, until korvo has ended.
    if (r.in == In::ENDLESS_PIPE) close(inPipe[1]);
    if (child > 0) korvo::support::settle(outcome, korvo::support::waitBounded(child, WAIT_BOUND, outcome.hung));
    if (r.in == In::OPEN_PIPE) close(inPipe[1]);
    if (feeder > 0) {
      kill(feeder, SIGKILL);
      waitpid(feeder, nullptr, 0);
    }
    outcome.out = read("actual.stdout");
    outcome.err = read("actual.stderr");
    return outcome;
  }

 private:
  [[noreturn]] void childSide(const Launch& r, const int* inPipe) const {
    if (chdir(dir().c_str()) != 0) _exit(120);
    // Every descriptor is opened before any standard one is replaced or closed,
    // so none of them lands on a closed standard number.
    int in = -1;
    if (r.in == In::EMPTY) in = open("/dev/null", O_RDONLY);
    if (r.in == In::FILE) in = open("stdin", O_RDONLY);
    if (r.in == In::ZERO) in = open("/dev/zero", O_RDONLY);
    if (r.in == In::OPEN_PIPE || r.in == In::ENDLESS_PIPE) {
      in = inPipe[0];
      close(inPipe[1]);
    }
    int out = -1;
    if (r.out == Out::FILE) out = open("actual.stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (r.out == Out::FULL) out = open("/dev/full", O_WRONLY);
    if (r.out == Out::BROKEN_PIPE) {
      int p[2];
      if (pipe(p) != 0) _exit(121);
      close(p[0]);
      out = p[1];
      signal(SIGPIPE, SIG_IGN);  // an ignored signal stays ignored across exec
    }
    int err = r.errorsToFull ? open("/dev/full", O_WRONLY)
                             : open("actual.stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || err < 0 || (r.out != Out::CLOSED && out < 0)) _exit(122);
    if (dup2(in, 0) < 0 || dup2(err, 2) < 0) _exit(123);
    if (r.out == Out::CLOSED) {
      close(1);
    } else if (dup2(out, 1) < 0) {
      _exit(123);
    }
    if (r.addressLimit != 0) {
      struct rlimit limit = {r.addressLimit, r.addressLimit};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(124);
    }
    std::vector<char*> argv = {const_cast<char*>(KORVO_BINARY)};
    for (const std::string& a : r.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(KORVO_BINARY, argv.data());
    _exit(125);
  }
};

constexpr size_t LIMIT = 1048576;

// A loadable warrior of exactly `size` bytes: one instruction, then comment lines.
std::string warriorOfSize(size_t size) {
  std::string text = ";assert 1\n dat 0, 0\n";
  while (text.size() + 100 < size) text += ";" + std::string(98, 'x') + "\n";
  text += ";" + std::string(size - text.size() - 2, 'y') + "\n";
  return text;
}

const char imp[] = ";name Imp\n;assert 1\n mov 0, 1\n";
const char dwarf[] =
    ";name Dwarf\n;assert CORESIZE % 4 == 0\n add #4, 3\n mov 2, @2\n jmp -2\n dat #0, #0\n";

std::string tooLong(const std::string& name) {
  return "Error:\n        Source '" + name + "' is longer than 1048576 bytes\n";
}

TEST(UntrustedInput, SourceOfAtMostOneMebibyte) {
  Scratch scratch;
  ASSERT_TRUE(scratch.ready());
  scratch.write("exact.red", warriorOfSize(LIMIT));
  scratch.write("over.red", warriorOfSize(LIMIT + 1));
  scratch.write("imp.red", imp);
  // On standard input the count starts after the previous warrior's part.
  const std::string first = ";redcode\n;assert 1\n mov 0, 1\n;redcode\n";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out, err;
  };
  const std::string impListing =
      "Program \"Imp\" (length 1) by \"Anonymous\"\n\n       ORG      START\n"
      "START  MOV.I  $     0, $     1     \n\n";
  const Case cases[] = {
      {"a file of exactly the limit is read whole", {"-b", "-r", "0", "exact.red"}, "", 0, "", ""},
      {"one byte more is refused at once: no summary, nothing later runs",
       {"-r", "0", "imp.red", "over.red", "missing.red"}, "", 3, impListing, tooLong("over.red")},
      {"the same on standard input", {"-b", "-r", "0", "-"}, warriorOfSize(LIMIT + 1), 3, "",
       tooLong("standard input")},
      {"a second part of exactly the limit after a first one", {"-b", "-r", "0", "-", "-"},
       first + warriorOfSize(LIMIT), 0, "", ""},
      {"a second part one byte over", {"-b", "-r", "0", "-", "-"}, first + warriorOfSize(LIMIT + 1),
       3, "", tooLong("standard input")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch.write("stdin", c.input);
    const Outcome o = scratch.run({c.args, In::FILE});
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, c.err);
  }
}

// An endless source is refused after the limit, well inside a small address
// space: nothing of it is kept beyond what the limit allows. (The sanitizers'
// shadow memory needs an unlimited address space: there only the refusal is seen.)
TEST(UntrustedInput, EndlessSourcesUnderAMemoryLimit) {
  if (!fs::exists("/dev/zero")) GTEST_SKIP() << "/dev/zero is absent";
  Scratch scratch;
  ASSERT_TRUE(scratch.ready());
  scratch.write("imp.red", imp);
  const rlim_t limit = sanitized ? 0 : rlim_t{256} << 20;
  struct Case {
    const char* what;
    std::vector<std::string> args;
    In in;
    std::string source;
  };
  const Case cases[] = {
      {"/dev/zero named as a warrior", {"-b", "imp.red", "/dev/zero"}, In::EMPTY, "/dev/zero"},
      {"/dev/zero on standard input", {"-b", "imp.red", "-"}, In::ZERO, "standard input"},
      {"a pipe of instructions without end", {"-b", "-", "imp.red"}, In::ENDLESS_PIPE,
       "standard input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = scratch.run({c.args, c.in, Out::FILE, false, limit});
    EXPECT_FALSE(o.hung);
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, tooLong(c.source));
  }
}

// The same for parameter files: an endless one is refused by name after the
// limit, in bounded memory, with the status of refused options.
TEST(UntrustedInput, EndlessParameterFilesUnderAMemoryLimit) {
  if (!fs::exists("/dev/zero")) GTEST_SKIP() << "/dev/zero is absent";
  Scratch scratch;
  ASSERT_TRUE(scratch.ready());
  scratch.write("imp.red", imp);
  const rlim_t limit = sanitized ? 0 : rlim_t{256} << 20;
  struct Case {
    const char* what;
    std::vector<std::string> args;
    In in;
    std::string name;
  };
  const Case cases[] = {
      {"/dev/zero named", {"-b", "-@", "/dev/zero", "imp.red"}, In::EMPTY, "/dev/zero"},
      {"/dev/zero on standard input", {"-b", "-@", "-", "imp.red"}, In::ZERO, "standard input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = scratch.run({c.args, c.in, Out::FILE, false, limit});
    EXPECT_FALSE(o.hung);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    const std::string tail = "\nParameter file '" + c.name + "' is longer than 1048576 bytes\n";
    EXPECT_TRUE(o.err.size() > tail.size() && o.err.ends_with(tail)) << o.err;
  }
}

// The run from the report: a warrior on standard input whose text turns the
// debugger on, followed by debugger commands that would run a shell command.
// The battle comes out as if the directives were not there.
TEST(UntrustedInput, WarriorTextNeverReachesTheDebugger) {
  Scratch scratch;
  ASSERT_TRUE(scratch.ready());
  scratch.write("dwarf.red", dwarf);
  const std::string commands = "shell touch PWNED\nwrite written.log\ncontinue\n";
  const std::vector<std::string> args = {"-k", "-b", "-f", "-r", "4", "-", "dwarf.red"};
  scratch.write("stdin", ";redcode-94\nmov.i 0, 1\n;redcode\n" + commands);
  const Outcome plain = scratch.run({args, In::FILE});
  scratch.write("stdin", ";redcode-94\n;debug\n;trace\nmov.i 0, 1\n;redcode\n" + commands);
  const Outcome o = scratch.run({args, In::FILE});
  EXPECT_EQ(o.status, 0);
  EXPECT_FALSE(scratch.exists("PWNED"));
  EXPECT_FALSE(scratch.exists("written.log"));
  EXPECT_EQ(o.out, plain.out);
  EXPECT_EQ(o.out.find("cdb"), std::string::npos) << o.out;
  EXPECT_EQ(o.err, plain.err);
}

// A ;break in a hill run with standard input a pipe that stays open: the
// battle neither prints debugger text into the result lines nor waits.
TEST(UntrustedInput, BreakDirectiveNeitherPrintsNorWaits) {
  Scratch scratch;
  ASSERT_TRUE(scratch.ready());
  scratch.write("plain.red", ";name Breaker\n;assert 1\n mov 0, 1\n");
  scratch.write("break.red", ";name Breaker\n;assert 1\n;debug\n;break\n mov 0, 1\n");
  scratch.write("dwarf.red", dwarf);
  const Outcome plain = scratch.run({{"-k", "-b", "-f", "-r", "3", "plain.red", "dwarf.red"}});
  const Outcome o =
      scratch.run({{"-k", "-b", "-f", "-r", "3", "break.red", "dwarf.red"}, In::OPEN_PIPE});
  EXPECT_FALSE(o.hung);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, plain.out);
  EXPECT_EQ(o.err, "");
}

bool haveFullDevice() { return fs::exists("/dev/full"); }

const std::string lostStdout = "Output lost: a write to standard output failed\n";

TEST(LostOutput, EveryWayStandardOutputFails) {
  if (!haveFullDevice()) GTEST_SKIP() << "/dev/full is absent";
  Scratch scratch;
  ASSERT_TRUE(scratch.ready());
  scratch.write("imp.red", imp);
  scratch.write("dwarf.red", dwarf);
  const std::vector<std::string> duel = {"-b", "-k", "-r", "10", "imp.red", "dwarf.red"};
  std::vector<std::string> query = duel;
  query.insert(query.begin(), {"-Q", "1000"});
  struct Case {
    const char* what;
    std::vector<std::string> args;
    Out out;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"a full device", duel, Out::FULL, 255, lostStdout},
      {"a closed standard output", duel, Out::CLOSED, 255, lostStdout},
      {"a pipe nobody reads", duel, Out::BROKEN_PIPE, 255, lostStdout},
      {"a query status stands", query, Out::FULL, 80, lostStdout},
      {"an assembly error keeps its status", {"-r", "0", "imp.red", "missing.red"}, Out::FULL, 3,
       "Error:\n        Unable to open file 'missing.red'\n" + lostStdout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = scratch.run({c.args, In::EMPTY, c.out});
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.err, c.err);
  }
  // The same runs with output that can be written succeed.
  EXPECT_EQ(scratch.run({duel}).status, 0);
}

// Once the results stream has failed nothing can reach its reader: the run
// ends before the next warrior is even read. A failing standard error only
// costs the status; the results still arrive.
TEST(LostOutput, ResultsStreamStopsTheRunErrorStreamOnlyTheStatus) {
  if (!haveFullDevice()) GTEST_SKIP() << "/dev/full is absent";
  Scratch scratch;
  ASSERT_TRUE(scratch.ready());
  std::string hundred = ";assert 1\n";
  for (int i = 0; i < 100; ++i) hundred += " mov 0, 1\n";
  scratch.write("long.red", hundred);
  // Five listings of a hundred lines overflow any output buffer on the way.
  std::vector<std::string> args(5, "long.red");
  args.push_back("missing.red");
  const Outcome listed = scratch.run({args, In::EMPTY, Out::FULL});
  EXPECT_EQ(listed.status, 255);
  EXPECT_EQ(listed.err, lostStdout);

  scratch.write("imp.red", " mov 0, 1\n");  // no ;assert: a warning on standard error
  scratch.write("dwarf.red", dwarf);
  Launch warned{{"-b", "-k", "-f", "-r", "2", "imp.red", "dwarf.red"}};
  const Outcome written = scratch.run(warned);
  EXPECT_EQ(written.status, 0);
  EXPECT_NE(written.err.find("Missing ';assert'"), std::string::npos) << written.err;
  warned.errorsToFull = true;
  const Outcome o = scratch.run(warned);
  EXPECT_EQ(o.status, 255);
  EXPECT_EQ(o.out, written.out);
  EXPECT_NE(o.out, "");

  Launch refused{{"-r", "-1", "imp.red"}};
  refused.errorsToFull = true;
  EXPECT_EQ(scratch.run(refused).status, 2);  // refused options keep their status
}

}  // namespace
