// cdb/input.cpp - command input, chains, loops and macros. (Skeleton.)
#include "cdb/debugger.h"

namespace korvo::cdb {

const char* readCommand(const char*) { return "con"; }
bool pager(int&, bool) { return true; }

}  // namespace korvo::cdb
