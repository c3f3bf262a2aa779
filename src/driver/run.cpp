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

namespace {

// The results travel on standard output: once a write there is lost, nothing
// the run does later can reach its reader, so the run ends at the next step.
void stopIfResultsLost() {
  if (std::ferror(stdout)) finish(runStatus);
}

// Flushes both streams and tells whether any write to them has failed.
// Says so on standard error, as far as that can still be written.
bool outputLost() {
  const bool outLost = std::fflush(stdout) != 0 || std::ferror(stdout);
  const bool errLost = std::fflush(stderr) != 0 || std::ferror(stderr);
  if (!outLost && !errLost) return false;
  const char* streams = !errLost  ? msg::driver::standardOutput
                        : !outLost ? msg::driver::standardError
                                   : msg::driver::bothStreams;
  std::fprintf(stderr, msg::driver::outputLost, streams);
  std::fflush(stderr);
  return true;
}

}  // namespace

void runAll() {
  for (int i = 0; i < options.WARRIORS && runStatus == 0; ++i) {
    sim::Warrior& w = sim::simState.warriors[i];
    runStatus = assembler::assembleFile(w.sourceName.c_str(), i);
    if (runStatus != 0 || options.briefMode != 0) continue;
    std::printf(msg::driver::programHeader, w.name.c_str(), w.codeLength, w.author.c_str());
    sim::listWarrior(w.instructions.data(), w.codeLength, w.offset);
    std::fputs("\n", stdout);
    stopIfResultsLost();
  }
  if (options.ROUNDS == 0 || runStatus != 0) return;
  // With two or more warriors the option checks keep them inside the core; a
  // lone warrior is only measured once it is assembled.
  if (options.WARRIORS == 1 && sim::simState.warriors[0].codeLength > options.CORESIZE) {
    std::fputs(msg::driver::coreTooSmall, stderr);
    finish(EXIT_OPTIONS);
  }
  stopIfResultsLost();
  sim::simulate();
  if (options.kothFormat != 0)
    printKothResults();
  else
    printResults(stdout);
}

void finish(int code) {
  if (finishUnwinds) throw FinishUnwind{code};
  // Lost output is never a success: a run that would end with 0 ends with
  // -1; a failure the code already reports keeps its own status.
  if (outputLost() && code == EXIT_NORMAL) code = EXIT_FATAL;
  if (options.queryValue >= 0) code = queryStatus();
  std::fflush(nullptr);
  // Outside 0..255 the status goes to exit unchanged; the system keeps its low 8 bits.
  std::exit(code);
}

int runMain(int argc, char** argv) {
  switch (soleArgument(argc, argv)) {
    case SOLE_HELP: printUsage(defaultTable(), stdout); finish(EXIT_NORMAL);
    case SOLE_VERSION: printVersion(msg::driver::programName); finish(EXIT_NORMAL);
    case SOLE_NONE: break;
  }
  runStatus = parseOptions(argc, argv);
  if (runStatus != 0) finish(runStatus);
  resetState();
  runAll();
  finish(runStatus);
}

}  // namespace korvo::driver
