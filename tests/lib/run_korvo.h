// tests/lib/run_korvo.h - runs the korvo program, so that the library's values
// can be held against what the program prints for the same warriors.
#pragma once
#include <string>
#include <vector>

#include "support/process.h"
#include "support/scratch.h"

namespace korvo::testing_lib {

using Run = support::Outcome;
using support::Scratch;

// The program with these arguments, standard input empty.
inline Run runKorvo(const Scratch& scratch, const std::vector<std::string>& args) {
  support::Launch launch;
  launch.program = KORVO_BINARY;
  launch.args = args;
  return support::run(launch, scratch.dir());
}

// What follows the usage screen in the program's standard error.
inline std::string afterUsage(const std::string& err) {
  const std::string end = "  -@ $ Read options from file $\n";
  const size_t at = err.find(end);
  return at == std::string::npos ? err : err.substr(at + end.size());
}

}  // namespace korvo::testing_lib
