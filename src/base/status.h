// base/status.h - how a run ends, as the values every floor returns. Only the
// program's driver turns one into the process's exit status.
#pragma once

namespace korvo::base {

enum Status : int {
  STATUS_OK = 0, STATUS_OPTIONS = 2, STATUS_ASSEMBLY = 3, STATUS_QUIT = 4,
  STATUS_FATAL = -1, STATUS_NO_MEMORY = -2,
};

// Deep inside the assembler, the engine or the debugger a run can come to its
// end (memory refused, a fatal cell, the debugger's quit). The message is
// printed where that happens, in its place among the other output; the status
// then climbs by this exception to the entry of that floor, which returns it.
struct Abort {
  int status;
};

}  // namespace korvo::base
