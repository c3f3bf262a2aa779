// sim/core.cpp - name tables, fill instruction, placement. (Skeleton.)
#include "sim/core.h"

namespace korvo::sim {

const char* const opcodeNames[17] = {"MOV", "ADD", "SUB", "MUL", "DIV", "MOD",
                                     "JMZ", "JMN", "DJN", "CMP", "SLT", "SPL",
                                     "DAT", "JMP", "ORG", "END", ""};
const char* const modifierNames[8] = {"A", "B", "AB", "BA", "F", "X", "I", ""};
Instruction fillInstruction = {100, 0, 1, 1, 0, 0};

int32_t nextRandom(int32_t x) { return x; }
int32_t warriorChecksum() { return 0; }
void seedPositions() {}
void placeWarriors() {}
bool placeRandomly() { return true; }
void placeSpread() {}
void fillCore(int32_t) {}
void loadWarrior(const Warrior&) {}

}  // namespace korvo::sim
