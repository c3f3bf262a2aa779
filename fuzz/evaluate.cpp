// fuzz/evaluate.cpp - the expression evaluator on any text up to the longest
// one a caller hands it (a debugger chain of 500 characters).
#include <cstddef>
#include <cstdint>
#include <string>

#include "asm/evaluate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 500) size = 500;
  std::string text(reinterpret_cast<const char*>(data), size);  // cut at a NUL by the evaluator
  korvo::assembler::Registers registers;  // fresh: the same text always gives the same outcome
  int32_t result = 0;
  int status = registers.evaluate(text.c_str(), result);
  if (status != 0 && status != -1 && status != -2) __builtin_trap();
  return 0;
}
