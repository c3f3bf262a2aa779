// asm/parser.h - the instruction parser: one expanded line into opcode,
// modifier, modes and the two operand texts, with the '94 defaults and the
// '88 checks.
#pragma once
#include <cstdint>

#include "sim/core.h"

namespace korvo::assembler {

enum ParserState : int {
  STATE_OPCODE = 0, STATE_AFTER_OPCODE = 1, STATE_MODIFIER = 2, STATE_AFTER_MODIFIER = 3,
  STATE_A_OPERAND = 4, STATE_AFTER_COMMA = 5, STATE_B_OPERAND = 6,
};

void parseInstruction(const char* line, sim::Instruction& instruction);
void parseTokens(const char* text, int state, sim::Instruction& instruction);
int32_t normalize(int64_t value);

}  // namespace korvo::assembler
