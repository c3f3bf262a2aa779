// cdb/views.cpp - ranges, calculator atoms and view positions. (Skeleton.)
#include "cdb/debugger.h"

namespace korvo::cdb {

bool readRange(const char*) { return false; }
int32_t reduceIntoView(int32_t value) { return value; }
int32_t viewAddress(int32_t position) { return position; }
void formatViewLine(int32_t, char* buffer) { buffer[0] = 0; }
int32_t nextAddressOf(const sim::Warrior&) { return 0; }

}  // namespace korvo::cdb
