// hill/hill.h - korvo-hill from the command line to the exit status.
#pragma once

namespace korvo::hill {

// Exit statuses beyond korvo's own.
inline constexpr int EXIT_INTERRUPTED = 130;

int runHill(int argc, char** argv);

}  // namespace korvo::hill
