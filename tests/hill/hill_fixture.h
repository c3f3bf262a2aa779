// Helpers for korvo-hill's tests: scratch folders, files and small hills.
#pragma once
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "hill/model.h"
#include "support/process.h"
#include "support/scratch.h"

namespace hilltest {

namespace fs = std::filesystem;

// Paths as korvo-hill's tests compose them: dir() is a std::filesystem::path.
class Scratch : public korvo::support::Scratch {
 public:
  fs::path dir() const { return korvo::support::Scratch::dir(); }
};

using korvo::support::readFile;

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
  // Surplus outcomes are ignored; with too few, the remaining pairs stay nullopt, which means not
  // played.
  for (std::size_t p = 0; p < outcomes.size() && p < hill.pairs.size(); ++p) hill.outcomes[p] = outcomes[p];
  return hill;
}

using Result = korvo::support::Outcome;

// Runs a program with standard input empty; with interruptAfter, sends it
// SIGINT once that long has passed.
inline Result runProgram(const std::string& program, const std::vector<std::string>& args,
                         const Scratch& scratch, std::chrono::milliseconds interruptAfter = {},
                         int signal = SIGINT) {
  korvo::support::Launch launch;
  launch.program = program;
  launch.args = args;
  launch.interruptAfter = interruptAfter;
  launch.interruptSignal = signal;
  return korvo::support::run(launch, scratch.dir().string());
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
  // Directory order is unspecified, so sorting must come before the cut for the same warriors to
  // be chosen each time.
  std::sort(files.begin(), files.end());
  if (files.size() > count) files.resize(count);
  return files;
}

}  // namespace hilltest
