// sim/instruction.h - one cell of the core: its codes, how they are numbered,
// and the empty core's cell. Everything that touches a cell includes this;
// nothing here depends on the run's settings or on the message table, so the
// handler tables rebuild only when the cell itself changes.
#pragma once
#include <cstdint>

namespace korvo::sim {

enum Modifier : uint8_t {
  MOD_A = 0, MOD_B = 1, MOD_AB = 2, MOD_BA = 3, MOD_F = 4, MOD_X = 5, MOD_I = 6,
};
enum Mode : uint8_t {
  MODE_IMMEDIATE = 0, MODE_DIRECT = 1, MODE_INDIRECT = 2, MODE_PREDECREMENT = 3,
  MODE_POSTINCREMENT = 4,
  // The extended dialect's modes: indirect through the pointer's A-number.
  MODE_A_INDIRECT = 5, MODE_A_PREDECREMENT = 6, MODE_A_POSTINCREMENT = 7,
};

// Ends with an empty entry, so a failed lookup yields its count.
inline constexpr const char* modifierNames[8] = {"A", "B", "AB", "BA", "F", "X", "I", ""};
inline constexpr char modeChars[] = "#$@<>";      // position = mode code
inline constexpr char extModeChars[] = "#$@<>*{}";  // the same five, then 5, 6, 7

struct Instruction {   // copied whole, compared field by field
  uint8_t opcode;      // opcode * 8 + modifier: DAT.F is 100
  uint8_t flags;       // bit 0: trace mark
  uint8_t aMode, bMode;
  int32_t aValue, bValue;
};
static_assert(sizeof(Instruction) == 12);
inline bool operator==(const Instruction& x, const Instruction& y) {
  return x.opcode == y.opcode && x.flags == y.flags && x.aMode == y.aMode &&
         x.bMode == y.bMode && x.aValue == y.aValue && x.bValue == y.bValue;
}

// The empty core's cell. A battle fills its core with a copy of its own
// (SimState::fillInstruction), which tests may vary.
inline constexpr Instruction fillInstruction = {100, 0, 1, 1, 0, 0};  // DAT.F $0, $0

}  // namespace korvo::sim
