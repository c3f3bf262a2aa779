// driver/run.cpp - the run sequence from the first warrior to the report, and
// finish, the one way out of the program.
#include "driver/run.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "asm/assemble.h"
#include "cdb/cdb.h"
#include "driver/console.h"
#include "messages/messages.h"
#include "report/results.h"
#include "sim/listing.h"

namespace korvo::driver {

void runAll(Run& run) {
  const Options& options = run.options;
  sim::SimState& simState = run.simState;
  int& runStatus = run.runStatus;
  // One assembler for the whole run: the debugger's edits go on where the
  // last warrior's assembly left its symbols.
  assembler::Assembler assembler(options, run.registers, simState.warriors.data(), &simState.moveable,
                                 &simState.debugMode);
  for (int i = 0; i < options.WARRIORS && runStatus == 0; ++i) {
    sim::Warrior& w = simState.warriors[i];
    runStatus = assembler.assembleFile(w.sourceName.c_str(), i);
    if (runStatus != 0 || options.briefMode != 0) continue;
    std::printf(msg::driver::programHeader, w.name.c_str(), w.codeLength, w.author.c_str());
    sim::listWarrior(w.instructions.data(), w.codeLength, w.offset, options);
    std::fputs("\n", stdout);
  }
  if (options.ROUNDS == 0 || runStatus != 0) return;
  // With two or more warriors the option checks keep them inside the core; a
  // lone warrior is only measured once it is assembled.
  if (options.WARRIORS == 1 && simState.warriors[0].codeLength > options.CORESIZE) {
    std::fputs(msg::driver::coreTooSmall, stderr);
    runStatus = EXIT_OPTIONS;
    return;
  }
  cdb::Debugger debugger(simState, options, assembler);
  simState.debugger = &debugger;
  runStatus = sim::simulate(simState, options);
  simState.debugger = nullptr;
  if (runStatus != 0) return;
  report::Report report(options, run.registers, simState.warriors.data());
  if (options.kothFormat != 0)
    report.printKothResults();
  else
    report.printResults(stdout);
}

void finish(Run& run, int code) {
  if (run.options.queryValue >= 0)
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
  switch (soleArgument(argc, argv)) {
    case SOLE_HELP: {
      Options options;
      assembler::Registers registers;
      sim::Warrior none[sim::WARRIOR_LIMIT];
      OptionParser parser(options, none, registers);
      parser.printUsage(OptionParser::defaultTable(options), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    case SOLE_VERSION: printVersion(msg::driver::programName); return std::fflush(stdout) == 0 ? 0 : 1;
    case SOLE_NONE: break;
  }
  // Too big for the stack of every thread a caller might run this on.
  auto run = std::make_unique<Run>();
  OptionParser parser(run->options, run->simState.warriors.data(), run->registers);
  run->runStatus = parser.parseOptions(argc, argv);
  if (run->runStatus != 0) {
    std::fflush(nullptr);
    if (run->options.queryValue < 0) return run->runStatus;
    return report::Report(run->options, run->registers, run->simState.warriors.data()).queryStatus();
  }
  runAll(*run);
  finish(*run, run->runStatus);
}

}  // namespace korvo::driver
