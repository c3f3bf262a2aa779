// driver/console.h - what every program korvo installs answers alike: --help
// and --version, each only when it is the one argument, so that every other
// command line keeps the meaning it has always had.
#pragma once
#include <cstdint>

namespace korvo::driver {

enum SoleArgument : uint8_t { SOLE_NONE = 0, SOLE_HELP = 1, SOLE_VERSION = 2 };

SoleArgument soleArgument(int argc, char** argv);
// "program 0.1" on standard output: the project's version, set once in CMake.
void printVersion(const char* program);

}  // namespace korvo::driver
