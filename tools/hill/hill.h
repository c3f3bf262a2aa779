// hill/hill.h - korvo-hill from the command line to the exit status.
#pragma once

namespace korvo::hill {

// Exit statuses beyond korvo's own.
inline constexpr int EXIT_INTERRUPTED = 130;

int runHill(int argc, char** argv);

// For tests: called after each output file is written (or has failed), with
// the count so far, at the point where a Ctrl-C is most harmful.
void setWriteHook(void (*hook)(int filesWritten));

}  // namespace korvo::hill
