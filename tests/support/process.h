// tests/support/process.h - a program run as a child process, its standard
// streams in files, and stopped when it outlasts its time limit: a test that
// meets a hang fails and names it instead of holding up the suite.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"

namespace korvo::support {

// Far beyond any sound run, even under the sanitizers, and well within the
// suite's own timeout, so a hang fails the test that met it.
inline constexpr std::chrono::milliseconds TIME_LIMIT{600000};

// Standard input of the child: empty, a file, or no descriptor at all.
enum class Input { EMPTY, FILE, CLOSED };

struct Launch {
  std::string program;
  std::vector<std::string> args;
  std::string dir;           // the working folder; "" keeps the test's own
  Input input = Input::EMPTY;
  std::string inputFile;     // with Input::FILE
  rlim_t addressLimit = 0;   // bytes of address space, 0 = no limit
  std::chrono::milliseconds interruptAfter{0};  // the signal below once this has passed, 0 = never
  int interruptSignal = SIGINT;
  std::chrono::milliseconds timeLimit = TIME_LIMIT;
};

struct Outcome {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  int signal = 0;   // that signal, 0 when the program exited
  bool hung = false;  // outlasted the time limit and was killed
  std::string out, err;
};

// Waits for child, killing it once limit has passed (hung is then set).
// Returns waitpid's status word, or -1 when the child cannot be waited for.
inline int waitBounded(pid_t child, std::chrono::milliseconds limit, bool& hung) {
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return status;
    if (done < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() >= deadline) {
      hung = true;
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return status;
    }
    usleep(2000);
  }
}

inline void settle(Outcome& outcome, int status) {
  if (status == -1) return;
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs the program; its standard output and error go to outDir/.out and
// outDir/.err and are read back from there.
inline Outcome run(const Launch& launch, const std::string& outDir) {
  Outcome outcome;
  const std::string outPath = outDir + "/.out", errPath = outDir + "/.err";
  const pid_t child = fork();
  if (child == 0) {
    // Every descriptor is opened before a standard one is replaced or closed,
    // so none lands on a closed standard number.
    int in = -1;
    if (launch.input == Input::EMPTY) in = open("/dev/null", O_RDONLY);
    if (launch.input == Input::FILE) in = open(launch.inputFile.c_str(), O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || (launch.input != Input::CLOSED && in < 0)) _exit(121);
    if (launch.input == Input::CLOSED) close(0);
    else if (dup2(in, 0) < 0) _exit(122);
    if (dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(122);
    if (!launch.dir.empty() && chdir(launch.dir.c_str()) != 0) _exit(120);
    if (launch.addressLimit != 0) {
      struct rlimit limit = {launch.addressLimit, launch.addressLimit};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(123);
    }
    std::vector<char*> argv = {const_cast<char*>(launch.program.c_str())};
    for (const std::string& a : launch.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(launch.program.c_str(), argv.data());
    _exit(124);
  }
  if (child < 0) return outcome;
  if (launch.interruptAfter.count() > 0) {
    // Until it is waited for, the child's number stays its own, ended or not.
    std::this_thread::sleep_for(launch.interruptAfter);
    kill(child, launch.interruptSignal);
  }
  settle(outcome, waitBounded(child, launch.timeLimit, outcome.hung));
  outcome.out = readFile(outPath);
  outcome.err = readFile(errPath);
  return outcome;
}

}  // namespace korvo::support
