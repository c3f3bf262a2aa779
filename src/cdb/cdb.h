// cdb/cdb.h - the debugger's entry from the simulation loop.
#pragma once

namespace korvo::cdb {

// notice: already formatted, empty for an ordinary stop. Returns the new
// debugMode (0, 1 or 2); does not return on quit.
int cdbEnter(const char* notice);

}  // namespace korvo::cdb
