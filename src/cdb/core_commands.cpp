// cdb/core_commands.cpp - list, edit, fill, search, trace. (Skeleton.)
#include "cdb/debugger.h"

namespace korvo::cdb {

void listPositions(int32_t, int32_t) {}
void editPositions(int32_t, int32_t) {}
void fillPositions(int32_t, int32_t) {}
void searchPattern(const char*) {}
bool matchesPattern(const char*, const char*) { return false; }
void tracePositions(int32_t, int32_t, bool) {}

}  // namespace korvo::cdb
