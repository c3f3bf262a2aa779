// hill/hill.h - korvo-hill from the command line to the exit status.
#pragma once
#include <string>

namespace korvo::hill {

// Exit statuses beyond korvo's own.
inline constexpr int EXIT_INTERRUPTED = 130;

int runHill(int argc, char** argv);

// Whether a source line that korvo's diagnostics quote uses a word or a mode
// of the extended dialect: what -x would have let through.
bool namesExtendedDialect(const std::string& diagnostics);

// For tests: called after each output file is written (or has failed), with
// the count so far, at the point where a Ctrl-C is most harmful.
void setWriteHook(void (*hook)(int filesWritten));

}  // namespace korvo::hill
