// fuzz/assemble_text.cpp - the debugger's in-place assembly: every line of the
// input (at most 500 characters, the longest text a command link carries) is
// assembled into the core at successive addresses, as edit and fill do, so a
// label defined by one line is seen by the next. Core size and the first
// address come from a hash of the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <memory>

#include "asm/assemble.h"
#include "base/settings.h"
#include "base/status.h"
#include "common.h"
#include "sim/simulate.h"

using namespace korvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint32_t hash = fuzz::inputHash(data, size);
  base::Settings o;
  assembler::Registers registers;
  auto battle = std::make_unique<sim::SimState>();
  sim::SimState& simState = *battle;
  const int32_t cores[] = {8000, 80, 1, 7};
  o.CORESIZE = cores[hash & 3];
  o.icws88 = (hash >> 2) & 1;
  o.WARRIORS = 2;
  assembler::Assembler assembler(o, registers, simState.warriors.data(), &simState.moveable);
  assembler.definePredefined();
  simState.core.assign(static_cast<size_t>(o.CORESIZE), sim::fillInstruction);
  int32_t address = static_cast<int32_t>((hash >> 8) % static_cast<uint32_t>(o.CORESIZE));

  const std::string input(reinterpret_cast<const char*>(data), size);
  try {
    size_t start = 0;
    while (start < input.size()) {
      size_t end = input.find('\n', start);
      if (end == std::string::npos) end = input.size();
      std::string line = input.substr(start, end - start > 500 ? 500 : end - start);
      start = end + 1;
      char text[512];
      std::memcpy(text, line.c_str(), line.size() + 1);  // cut at a NUL like a C string
      int written = assembler.assembleText(text, &simState.core[address], address);
      if (written < -1 || written > o.CORESIZE) __builtin_trap();
      if (written > 0) address = (address + written) % o.CORESIZE;
    }
  } catch (const base::Abort&) {
    // The ninth distinct message ends the whole run, also from the debugger.
  }
  for (const sim::Instruction& cell : simState.core) {
    if (cell.aValue < 0 || cell.aValue >= o.CORESIZE || cell.bValue < 0 ||
        cell.bValue >= o.CORESIZE || cell.aMode > 4 || cell.bMode > 4 || cell.opcode >= 14 * 8)
      __builtin_trap();
  }
  return 0;
}
