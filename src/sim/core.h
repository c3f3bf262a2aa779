// sim/core.h - the cells every subsystem shares, how they are numbered, and
// the warriors. Inside the core every field is already reduced into 0..CORESIZE-1.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/settings.h"

namespace korvo::sim {

enum Opcode : uint8_t {
  OP_MOV = 0, OP_ADD = 1, OP_SUB = 2, OP_MUL = 3, OP_DIV = 4, OP_MOD = 5,
  OP_JMZ = 6, OP_JMN = 7, OP_DJN = 8, OP_CMP = 9, OP_SLT = 10, OP_SPL = 11,
  OP_DAT = 12, OP_JMP = 13, OP_ORG = 14, OP_END = 15,
  // The extended dialect's words; PIN, like ORG and END, takes no cell.
  OP_SEQ = 16, OP_SNE = 17, OP_NOP = 18, OP_LDP = 19, OP_STP = 20, OP_PIN = 21,
};
enum Modifier : uint8_t {
  MOD_A = 0, MOD_B = 1, MOD_AB = 2, MOD_BA = 3, MOD_F = 4, MOD_X = 5, MOD_I = 6,
};
enum Mode : uint8_t {
  MODE_IMMEDIATE = 0, MODE_DIRECT = 1, MODE_INDIRECT = 2, MODE_PREDECREMENT = 3,
  MODE_POSTINCREMENT = 4,
  // The extended dialect's modes: indirect through the pointer's A-number.
  MODE_A_INDIRECT = 5, MODE_A_PREDECREMENT = 6, MODE_A_POSTINCREMENT = 7,
};

// Name tables; each ends with an empty entry, so a failed lookup yields its count.
extern const char* const opcodeNames[17];
extern const char* const extOpcodeNames[23];  // the same sixteen, then SEQ .. PIN
extern const char* const modifierNames[8];
inline constexpr char modeChars[] = "#$@<>";      // position = mode code
inline constexpr char extModeChars[] = "#$@<>*{}";  // the same five, then 5, 6, 7

// The table the assembler looks opcodes up in: with the extension the six new
// words are opcodes, without it they are free to be labels.
inline const char* const* opcodeTable(bool extension) { return extension ? extOpcodeNames : opcodeNames; }
// Codes that take a core cell; ORG, END, PIN and a failed lookup do not.
constexpr bool isInstructionCode(int code, bool extension) {
  return code <= OP_JMP || (extension && code >= OP_SEQ && code <= OP_STP);
}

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

inline constexpr int WARRIOR_LIMIT = 36;
inline constexpr int SCORE_COUNTERS = 2 * WARRIOR_LIMIT;

struct Warrior {
  std::string name, version, date;
  std::string sourceName;  // empty: standard input
  std::string author;
  int32_t codeLength = 0;
  int32_t offset = 0;
  std::optional<int32_t> pin;  // the P-space group PIN named, kept as evaluated
  std::vector<Instruction> instructions;
  uint32_t queueHead = 0, queueTail = 0;  // slots of the shared queue buffer
  int32_t processCount = 0;
  Warrior* nextAlive = nullptr;
  // 32 bits wide: at 16 bits the counts wrapped after 32767 rounds.
  int32_t score[SCORE_COUNTERS] = {};
  int32_t position = 0;
  // P-space while a simulation that can use it runs: the cells of the
  // warrior's group (its own when it has no PIN), of which cell 0 is never
  // used, and cell 0 itself, which is the warrior's own in any group: 0 when
  // it died in the last round, else how many warriors were alive at its end
  // (CORESIZE - 1 before the first round).
  int32_t* pspace = nullptr;
  int32_t lastResult = 0;
};

struct SimState;
using base::Settings;

int32_t nextRandom(int32_t x);
int32_t warriorChecksum(const SimState& simState, const Settings& options);
void seedPositions(SimState& simState, const Settings& options);
void placeWarriors(SimState& simState, const Settings& options);
bool placeRandomly(SimState& simState, const Settings& options);
void placeSpread(SimState& simState, const Settings& options);
void fillCore(SimState& simState, const Settings& options, int32_t first);
void loadWarrior(SimState& simState, const Warrior& w);

}  // namespace korvo::sim
