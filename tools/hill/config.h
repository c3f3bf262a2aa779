// hill/config.h - korvo-hill's command line: korvo's run options, read
// through korvo's own option table and token reader, plus the hill's options.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "korvo/korvo.h"

namespace korvo::hill {

struct Config {
  Settings settings;  // as read; checkSettings settles it
  int32_t threads = 0;  // -j; 0: every core
  bool runOptionGiven = false;  // any of korvo's run options (refused with --merge)
  std::vector<std::string> operands;  // warrior files, or partials with --merge
  std::optional<int32_t> seed;
  std::optional<std::string> benchDir;
  std::string csv, json, pairsCsv, html;
  int32_t shard = 0, shards = 0;  // --shard K/N; 0/0: the whole schedule
  bool merge = false;
  bool skipBad = false;
  bool help = false, version = false;  // only as the sole argument
};

struct Parsed {
  Config config;
  std::string error;  // one line without "korvo-hill: " or a line end; "" on success
};

// argv[0] is the program name, as main receives it. Reads option files.
Parsed parseCommandLine(int argc, char** argv);

// The hill's own checks once the options are read (shard needs a seed and
// JSON, merge takes no run options, ...). "" when the configuration holds.
std::string checkConfig(const Config& config);

// The usage screen for --help.
std::string usageText();

}  // namespace korvo::hill
