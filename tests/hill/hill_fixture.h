// Helpers for korvo-hill's tests: scratch folders, files and small hills.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hill/model.h"

namespace hilltest {

namespace fs = std::filesystem;

class Scratch {
 public:
  Scratch() {
    char pattern[] = "/tmp/korvo-hill-test-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string write(const std::string& name, const std::string& content) const {
    std::ofstream(path(name), std::ios::binary) << content;
    return path(name);
  }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A round robin of the given files, settled settings of 10 rounds, every
// outcome set from the table (one per scheduled pair, in order).
inline korvo::hill::Hill roundRobin(const std::vector<korvo::hill::Entrant>& entrants,
                                    const std::vector<korvo::hill::Outcome>& outcomes, int32_t rounds = 10) {
  korvo::hill::Hill hill;
  hill.settings.ROUNDS = rounds;
  hill.settings.MINDISTANCE = 100;
  hill.settings.PSPACESIZE = 500;
  hill.seed = 7;
  hill.entrants = entrants;
  hill.ranked = static_cast<int>(entrants.size());
  hill.pairs = korvo::hill::schedule(hill.ranked, hill.ranked, false);
  hill.outcomes.assign(hill.pairs.size(), std::nullopt);
  for (std::size_t p = 0; p < outcomes.size() && p < hill.pairs.size(); ++p) hill.outcomes[p] = outcomes[p];
  return hill;
}

struct Result {
  int status = -1;
  std::string out, err;
};

// Runs a program with standard input empty; with interruptAfter, sends it
// SIGINT once that long has passed.
inline Result runProgram(const std::string& program, const std::vector<std::string>& args,
                      const Scratch& scratch, std::chrono::milliseconds interruptAfter = {},
                      int signal = SIGINT) {
  Result run;
  const std::string out = scratch.path(".out"), err = scratch.path(".err");
  const pid_t child = fork();
  if (child == 0) {
    if (!std::freopen("/dev/null", "rb", stdin) || !std::freopen(out.c_str(), "wb", stdout) ||
        !std::freopen(err.c_str(), "wb", stderr))
      _exit(125);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(124);
  }
  if (child < 0) return run;
  if (interruptAfter.count() > 0) {
    std::this_thread::sleep_for(interruptAfter);
    kill(child, signal);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = readFile(out);
  run.err = readFile(err);
  return run;
}

inline Result hill(const std::vector<std::string>& args, const Scratch& scratch,
                std::chrono::milliseconds interruptAfter = {}, int signal = SIGINT) {
  return runProgram(KORVO_HILL_BINARY, args, scratch, interruptAfter, signal);
}

inline bool haveSharedWarriors() { return fs::is_directory(KORVO_SHARED_DIR "/warriors/hill88"); }

// The first `count` hill88 warriors in name order.
inline std::vector<std::string> hill88(std::size_t count) {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(KORVO_SHARED_DIR "/warriors/hill88"))
    if (entry.path().extension() == ".red") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  if (files.size() > count) files.resize(count);
  return files;
}

}  // namespace hilltest
