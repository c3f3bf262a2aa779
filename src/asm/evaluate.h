// asm/evaluate.h - the one integer expression evaluator of the program, with
// the 26 calculator registers A..Z that keep their values between calls.
#pragma once
#include <cstdint>

namespace korvo::assembler {

// One run's registers: the option checks, the assembler, the debugger's
// calculator and the score formula all read and set the same ones.
struct Registers {
  int32_t registers[26] = {};
  int status = 0;  // of the evaluation in progress

  // Status: 0 ok, -1 syntax error, -2 division by zero. result is meaningful only for 0.
  int evaluate(const char* text, int32_t& result);
  void setRegister(char letter, int32_t value);  // 'A'..'Z'
  void clearRegisters();
};

}  // namespace korvo::assembler
