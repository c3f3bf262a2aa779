// sim/listing.h - the text form of one cell, shared by warrior listings and
// every debugger listing, so its columns are visible output.
#pragma once
#include <cstdint>

#include "sim/core.h"

namespace korvo::sim {

inline constexpr int TEXT_BUFFER = 256;

// listing false: a cell equal to fillInstruction gives an empty text.
char* instructionText(const Instruction& cell, char* buffer, bool listing, const Settings& options);
char* coreLine(const SimState& simState, int32_t address, char* buffer,
               const Settings& options);  // "%05d   %s\n"
void listWarrior(const Instruction* instructions, int32_t codeLength, int32_t offset,
                 const Settings& options);

}  // namespace korvo::sim
