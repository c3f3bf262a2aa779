// driver/run.cpp - the run sequence from the first warrior to the report, and
// finish, the one way out of the program.
#include "driver/run.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "asm/assemble.h"
#include "cdb/cdb.h"
#include "driver/console.h"
#include "driver/round_watch.h"
#include "messages/messages.h"
#include "report/results.h"
#include "sim/listing.h"
#include "sim/match.h"

namespace korvo::driver {

namespace {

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

// The results travel on standard output: once a write there is lost, nothing
// the run does later can reach its reader, so the run ends at the next step
// (runMain finishes it with the status so far).
bool resultsLost() { return std::ferror(stdout) != 0; }

}  // namespace

void runAll(Run& run) {
  const Options& options = run.options;
  sim::SimState& simState = run.simState;
  int& runStatus = run.runStatus;
  // One assembler for the whole run: the debugger's edits go on where the
  // last warrior's assembly left its symbols.
  assembler::Assembler assembler(options, run.registers, simState.warriors.data(), &simState.moveable);
  for (int i = 0; i < options.WARRIORS && runStatus == 0; ++i) {
    sim::Warrior& w = simState.warriors[i];
    runStatus = assembler.assembleFile(w.sourceName.c_str(), i);
    if (runStatus != 0 || options.briefMode != 0) continue;
    std::printf(msg::driver::programHeader, w.name.c_str(), w.codeLength, w.author.c_str());
    sim::listWarrior(w.instructions.data(), w.codeLength, w.offset, options);
    std::fputs("\n", stdout);
    if (resultsLost()) return;
  }
  if (options.ROUNDS == 0 || runStatus != 0) return;
  // With two or more warriors the option checks keep them inside the core; a
  // lone warrior is only measured once it is assembled.
  if (options.WARRIORS == 1 && simState.warriors[0].codeLength > options.CORESIZE) {
    std::fputs(msg::driver::coreTooSmall, stderr);
    runStatus = EXIT_OPTIONS;
    return;
  }
  if (resultsLost()) return;
  cdb::Debugger debugger(simState, options, assembler);
  simState.debugger = &debugger;
  RoundWatch watch;
  if (options.enterDebugger == 0) watch.begin(simState, options.ROUNDS);
  // Every output is the same for any number of threads (-j).
  sim::Match match;
  runStatus = match.play(simState, options);
  watch.end();
  simState.debugger = nullptr;
  if (runStatus != 0) return;
  // Stopped by Ctrl-C: the counters hold rounds 1 .. roundsPlayed, reported as
  // a run of that many rounds would be.
  report::Report report(options, run.registers, simState.warriors.data());
  if (options.kothFormat != 0)
    report.printKothResults();
  else
    report.printResults(stdout);
  if (watch.interrupted()) {
    std::fflush(stdout);
    std::fprintf(stderr, msg::driver::interruptedAfter, static_cast<long long>(simState.roundsPlayed),
                 static_cast<long long>(options.ROUNDS));
    runStatus = EXIT_INTERRUPTED;
  } else {
    // The debugger's edits and fills are assembled by the run's assembler: a
    // message from the last line it assembled leaves the run at 3, a later
    // line assembled without one at 0 again. A run without edits keeps the
    // 0 of its warriors' assembly.
    runStatus = assembler.runStatus;
  }
}

void finish(Run& run, int code) {
  // Lost output is never a success: a run that would end with 0 ends with
  // -1; a failure the code already reports keeps its own status.
  if (outputLost() && code == EXIT_NORMAL) code = EXIT_FATAL;
  if (run.options.queryValue >= 0 && code != EXIT_INTERRUPTED)
    code = report::Report(run.options, run.registers, run.simState.warriors.data()).queryStatus();
  std::fflush(nullptr);
  // Outside 0..255 the status goes to exit unchanged; the system keeps its low 8 bits.
#ifdef KORVO_FUZZ
  throw FinishUnwind{code};
#else
  std::exit(code);
#endif
}

int runMain(int argc, char** argv) {
  // Too big for the stack of every thread a caller might run this on.
  auto run = std::make_unique<Run>();
  OptionParser parser(run->options, run->simState.warriors.data(), run->registers);
  switch (soleArgument(argc, argv)) {
    case SOLE_HELP: parser.printUsage(OptionParser::defaultTable(run->options), stdout); finish(*run, EXIT_NORMAL);
    case SOLE_VERSION: printVersion(msg::driver::programName); finish(*run, EXIT_NORMAL);
    case SOLE_NONE: break;
  }
  run->runStatus = parser.parseOptions(argc, argv);
  if (run->runStatus != 0) finish(*run, run->runStatus);
  runAll(*run);
  finish(*run, run->runStatus);
}

}  // namespace korvo::driver
