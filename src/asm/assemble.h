// asm/assemble.h - the assembler's two entries: a whole warrior source, and one
// line of text straight into core cells for the debugger's edit and fill.
#pragma once
#include <cstdint>
#include <cstdio>

#include "sim/core.h"

namespace korvo::assembler {

// Fills warrior index; returns 0, or 3 when it had errors (also left in runStatus).
// source, when given, is read instead of opening sourceName (which then only
// names it; "" names standard input) and starts a section series of its own.
int assembleFile(const char* sourceName, int index, std::FILE* source = nullptr);
// text is changed in place (cut at its ';'). Returns cells written, or -1 on error.
int assembleText(char* text, sim::Instruction* destination, int32_t address);
void definePredefined();

}  // namespace korvo::assembler
