// asm/evaluate.cpp - expression evaluator. (Skeleton.)
#include "asm/evaluate.h"

namespace korvo::assembler {

int evaluate(const char*, int32_t& result) { result = 0; return -1; }
void setRegister(char, int32_t) {}
void clearRegisters() {}

}  // namespace korvo::assembler
