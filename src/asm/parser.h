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

// What the '88 rules find wrong with an instruction of this opcode, modes and
// modifier (7: none written), in the order they are reported: each a message
// code and its argument. Shared by the assembler and the library, which builds
// warriors from lists of instructions by the same rules.
struct Rule88Problem {
  int code = 0;  // a MessageCode
  char argument[64] = "";
};
int rule88Problems(const sim::OpcodeRow& row, int modifier, int aMode, int bMode, Rule88Problem (&out)[3]);

}  // namespace korvo::assembler
