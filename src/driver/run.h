// driver/run.h - one run of the program as a value, its sequence, and the
// single way out of the program.
#pragma once

#include "asm/evaluate.h"
#include "base/status.h"
#include "driver/options.h"
#include "sim/simulate.h"

namespace korvo::driver {

enum ExitCode : int {
  EXIT_NORMAL = base::STATUS_OK, EXIT_OPTIONS = base::STATUS_OPTIONS,
  EXIT_ASSEMBLY = base::STATUS_ASSEMBLY, EXIT_QUIT = base::STATUS_QUIT,
  EXIT_FATAL = base::STATUS_FATAL, EXIT_NO_MEMORY = base::STATUS_NO_MEMORY,
  EXIT_INTERRUPTED = 130,  // Ctrl-C at a terminal; a query does not replace it
};

// Everything one run of the program holds: its settings, the registers that
// its option checks, assembler, debugger and report share, and the battle
// its warriors are assembled into and played in.
struct Run {
  Options options;
  assembler::Registers registers;
  sim::SimState simState;
  int runStatus = 0;  // 0 so far so good, 2 options rejected, 3 assembly errors
};

// Assembles, lists, plays and reports; leaves the status in run.runStatus.
void runAll(Run& run);
// Ends the process; with -Q the query status replaces the code.
[[noreturn]] void finish(Run& run, int code);
#ifdef KORVO_FUZZ
// The fuzz targets run many inputs in one process: there finish unwinds to
// the target with the exit status instead of ending the process.
struct FinishUnwind {
  int status;
};
#endif
int runMain(int argc, char** argv);

}  // namespace korvo::driver
