// driver/run.cpp - the run sequence and finish. (Skeleton: completed by the driver work.)
#include "driver/run.h"

#include <cstdio>
#include <cstdlib>

#include "asm/assemble.h"
#include "driver/options.h"
#include "driver/results.h"
#include "sim/listing.h"
#include "sim/simulate.h"

namespace korvo::driver {

int runStatus = 0;

void resetState() {
  sim::fillInstruction = sim::Instruction{100, 0, 1, 1, 0, 0};
  runStatus = 0;
}

void runAll() {}

void finish(int code) {
  if (options.queryValue >= 0) code = queryStatus();
  std::fflush(stdout);
  std::exit(code);
}

int runMain(int argc, char** argv) {
  runStatus = parseOptions(argc, argv);
  if (runStatus != 0) return options.queryValue >= 0 ? queryStatus() : runStatus;
  resetState();
  runAll();
  finish(runStatus);
}

}  // namespace korvo::driver
