// report/results.h - scores from the formula, the plain and KotH reports, and
// the exit status chosen by -Q: what the program prints at the end of a run and
// the debugger's progress command prints in the middle of one.
#pragma once
#include <cstdint>
#include <cstdio>

#include "asm/evaluate.h"
#include "base/settings.h"
#include "sim/core.h"

namespace korvo::report {

// The counters of options.WARRIORS warriors as the formula scores them. The
// formula runs on the run's registers, so a report reads and sets the same
// ones as the debugger's calculator.
class Report {
 public:
  Report(const base::Settings& options, assembler::Registers& registers, const sim::Warrior* warriors)
      : options(options), registers(registers), ws(warriors) {}

  int32_t computeScore(int w);  // register W must hold WARRIORS
  int32_t countLosses(int w);
  void sortByScore(int* order, const int32_t* scores);
  void printResults(std::FILE* stream);
  void printKothResults();
  int queryStatus();

 private:
  struct Ranking;
  Ranking rank();
  int32_t registerValue(const char* name);
  const int32_t* counters(int w) const { return ws[w].score; }

  const base::Settings& options;
  assembler::Registers& registers;
  const sim::Warrior* ws;
};

}  // namespace korvo::report
