// Helpers for korvo-hill's tests: scratch folders, files and small hills.
#pragma once
#include <unistd.h>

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

}  // namespace hilltest
