// driver/run.h - the run sequence and the single way out of the program.
#pragma once

namespace korvo::driver {

enum ExitCode : int {
  EXIT_NORMAL = 0, EXIT_OPTIONS = 2, EXIT_ASSEMBLY = 3, EXIT_QUIT = 4,
  EXIT_FATAL = -1, EXIT_NO_MEMORY = -2,
};

extern int runStatus;  // 0 so far so good, 2 options rejected, 3 assembly errors

void resetState();
void runAll();
// Ends the process; with -Q the query status replaces the code. Where the
// calling thread has set finishUnwinds (a library call, which must never end
// the process) it throws FinishUnwind with the status instead.
[[noreturn]] void finish(int code);
struct FinishUnwind {
  int status;
};
extern thread_local bool finishUnwinds;
int runMain(int argc, char** argv);

}  // namespace korvo::driver
