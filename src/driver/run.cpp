// driver/run.cpp - the run sequence from the first warrior to the report, and
// finish, the one way out of the program.
#include "driver/run.h"

#include <cstdio>
#include <cstdlib>

#include "asm/assemble.h"
#include "driver/console.h"
#include "driver/options.h"
#include "driver/results.h"
#include "messages/messages.h"
#include "sim/listing.h"
#include "sim/simulate.h"

namespace korvo::driver {

int runStatus = 0;
#ifdef KORVO_FUZZ
// The fuzz targets run many inputs in one process.
thread_local bool finishUnwinds = true;
#else
thread_local bool finishUnwinds = false;
#endif

void resetState() {
  sim::fillInstruction = sim::Instruction{100, 0, 1, 1, 0, 0};
  runStatus = 0;
}

void runAll() {
  for (int i = 0; i < options.WARRIORS && runStatus == 0; ++i) {
    sim::Warrior& w = sim::simState.warriors[i];
    runStatus = assembler::assembleFile(w.sourceName.c_str(), i);
    if (runStatus != 0 || options.briefMode != 0) continue;
    std::printf(msg::driver::programHeader, w.name.c_str(), w.codeLength, w.author.c_str());
    sim::listWarrior(w.instructions.data(), w.codeLength, w.offset);
    std::fputs("\n", stdout);
  }
  if (options.ROUNDS == 0 || runStatus != 0) return;
  // With two or more warriors the option checks keep them inside the core; a
  // lone warrior is only measured once it is assembled.
  if (options.WARRIORS == 1 && sim::simState.warriors[0].codeLength > options.CORESIZE) {
    std::fputs(msg::driver::coreTooSmall, stderr);
    finish(EXIT_OPTIONS);
  }
  sim::simulate();
  if (options.kothFormat != 0)
    printKothResults();
  else
    printResults(stdout);
}

void finish(int code) {
  if (finishUnwinds) throw FinishUnwind{code};
  if (options.queryValue >= 0) code = queryStatus();
  std::fflush(nullptr);
  // Outside 0..255 the status goes to exit unchanged; the system keeps its low 8 bits.
  std::exit(code);
}

int runMain(int argc, char** argv) {
  switch (soleArgument(argc, argv)) {
    case SOLE_HELP: printUsage(defaultTable(), stdout); return std::fflush(stdout) == 0 ? 0 : 1;
    case SOLE_VERSION: printVersion(msg::driver::programName); return std::fflush(stdout) == 0 ? 0 : 1;
    case SOLE_NONE: break;
  }
  runStatus = parseOptions(argc, argv);
  if (runStatus != 0) {
    std::fflush(nullptr);
    return options.queryValue >= 0 ? queryStatus() : runStatus;
  }
  resetState();
  runAll();
  finish(runStatus);
}

}  // namespace korvo::driver
