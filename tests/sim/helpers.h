// tests/sim/helpers.h - cells written the way players read them, and a reset
// of the options and the simulation state between tests.
#pragma once
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include <vector>

#include "asm/assembler.h"
#include "base/settings.h"
#include "sim/core.h"
#include "sim/simulate.h"

namespace testing_sim {

using korvo::sim::Instruction;

// "MOV.I $0, $1", "SNE.X *1, }2" or "DAT.F #0, #-1 T"; numbers are reduced into the core
// size given, and a trailing T sets the trace mark.
inline Instruction cell(const char* text, int32_t coreSize = 8000) {
  using namespace korvo::sim;
  Instruction c{};
  int op = 0;
  while (std::strncmp(opcodeNames[op], text, 3) != 0) ++op;
  const char* p = text + 4;
  int mod = 0;
  size_t len = 0;
  while (std::isalpha(static_cast<unsigned char>(p[len]))) ++len;
  while (!(std::strlen(modifierNames[mod]) == len && std::strncmp(modifierNames[mod], p, len) == 0)) ++mod;
  p += len;
  auto field = [&](uint8_t& mode, int32_t& value) {
    while (*p == ' ' || *p == ',') ++p;
    mode = uint8_t(std::strchr(extModeChars, *p) - extModeChars);
    char* end;
    long v = std::strtol(p + 1, &end, 10);
    p = end;
    value = int32_t(((v % coreSize) + coreSize) % coreSize);
  };
  c.opcode = uint8_t(op * 8 + mod);
  field(c.aMode, c.aValue);
  field(c.bMode, c.bValue);
  while (*p == ' ') ++p;
  c.flags = *p == 'T' ? 1 : 0;
  return c;
}

// Settings and a battle as a fresh run would have them, settled as the
// option checks leave them (MINDISTANCE already defaulted); a test resets
// them, sets warriors into them and plays them.
class SimTest : public ::testing::Test {
 protected:
  korvo::base::Settings options;
  korvo::sim::SimState simState;

  void resetAll() {
    options = korvo::base::Settings{};
    options.MINDISTANCE = options.MAXLENGTH;
    simState = korvo::sim::SimState{};
  }

  // Gives warrior i the code and start offset; WARRIORS grows to cover it.
  void setWarrior(int i, std::vector<Instruction> code, int32_t offset = 0, const char* name = "W") {
    korvo::sim::Warrior& w = simState.warriors[i];
    w.instructions = std::move(code);
    w.codeLength = int32_t(w.instructions.size());
    w.offset = offset;
    w.name = std::string(name);
    if (options.WARRIORS < i + 1) options.WARRIORS = i + 1;
  }

  // Assembles the file as warrior index of this battle under these settings;
  // returns the assembler's status.
  int assemble(const std::string& path, int index) {
    korvo::assembler::Registers registers;
    korvo::assembler::Assembler assembler(options, registers, simState.warriors.data());
    return assembler.assembleFile(path.c_str(), index);
  }
};

}  // namespace testing_sim
