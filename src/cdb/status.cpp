// cdb/status.cpp - registers, progress and help. (Skeleton.)
#include "cdb/debugger.h"

namespace korvo::cdb {

void showRegisters() {}
void showProgress() {}
void showHelp() {}

}  // namespace korvo::cdb
