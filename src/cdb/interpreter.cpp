// cdb/interpreter.cpp - the command interpreter. (Skeleton.)
#include <cstdio>

#include "cdb/cdb.h"
#include "cdb/debugger.h"

namespace korvo::cdb {

CdbState cdbState;

int cdbEnter(const char* notice) {
  std::fputs(notice, stdout);
  return 0;
}
void cdbPrint(const char* text, bool) { std::fputs(text, stdout); }
int32_t commandCode(const char*, int) { return 0; }

}  // namespace korvo::cdb
