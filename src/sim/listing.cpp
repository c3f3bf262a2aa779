// sim/listing.cpp - instruction text and warrior listing. (Skeleton.)
#include "sim/listing.h"

namespace korvo::sim {

char* instructionText(const Instruction&, char* buffer, bool) { buffer[0] = 0; return buffer; }
char* coreLine(int32_t, char* buffer) { buffer[0] = 0; return buffer; }
void listWarrior(const Instruction*, int32_t, int32_t) {}

}  // namespace korvo::sim
