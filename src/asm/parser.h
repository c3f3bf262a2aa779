// asm/parser.h - the instruction parser: one expanded line into opcode,
// modifier, modes and the two operand texts, with the '94 defaults and the
// '88 checks. parseInstruction, parseTokens and normalize are members of
// Assembler.
#pragma once
#include <cstdint>

#include "asm/assembler.h"
#include "sim/core.h"

namespace korvo::assembler {

enum ParserState : int {
  STATE_OPCODE = 0, STATE_AFTER_OPCODE = 1, STATE_MODIFIER = 2, STATE_AFTER_MODIFIER = 3,
  STATE_A_OPERAND = 4, STATE_AFTER_COMMA = 5, STATE_B_OPERAND = 6,
};

}  // namespace korvo::assembler
