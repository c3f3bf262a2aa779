// asm/assemble.cpp - assembly driver. (Skeleton.)
#include "asm/assemble.h"

namespace korvo::assembler {

int assembleFile(const char*, int) { return 3; }
int assembleText(char*, sim::Instruction*, int32_t) { return -1; }
void definePredefined() {}

}  // namespace korvo::assembler
