// driver/console.cpp - the conventions shared by every installed program.
#include "driver/console.h"

#include <cstdio>
#include <cstring>

#include "messages/messages.h"

#ifndef KORVO_VERSION
#error "KORVO_VERSION comes from the project's version in CMakeLists.txt"
#endif

namespace korvo::driver {

SoleArgument soleArgument(int argc, char** argv) {
  // argv[0] is counted, so one argument makes argc 2. A line such as "--help x" has argc 3 and
  // gives SOLE_NONE, as does a single word that matches neither text.
  if (argc != 2) return SOLE_NONE;
  if (std::strcmp(argv[1], "--help") == 0) return SOLE_HELP;
  if (std::strcmp(argv[1], "--version") == 0) return SOLE_VERSION;
  return SOLE_NONE;
}

void printVersion(const char* program) { std::printf(msg::driver::versionLine, program, KORVO_VERSION); }

}  // namespace korvo::driver
