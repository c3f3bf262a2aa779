// sim/opcodes.h - what each opcode is, one row per opcode: the assembler looks
// its words up and encodes by these rows, the listing names cells by them, and
// the handler tables of every lane (the recording one too) are stamped out from
// them. Adding an opcode is a row here and its body in semantics.h (perform);
// nothing tests a range of codes, so a row's place is only its code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>

#include "sim/instruction.h"

namespace korvo::sim {

// The code is the opcode's part of Instruction::opcode (code * 8 + modifier):
// it is in every core, recorded round and checksum, so a code never changes.
enum Opcode : uint8_t {
  OP_MOV = 0, OP_ADD = 1, OP_SUB = 2, OP_MUL = 3, OP_DIV = 4, OP_MOD = 5,
  OP_JMZ = 6, OP_JMN = 7, OP_DJN = 8, OP_CMP = 9, OP_SLT = 10, OP_SPL = 11,
  OP_DAT = 12, OP_JMP = 13, OP_ORG = 14, OP_END = 15,
  OP_SEQ = 16, OP_SNE = 17, OP_NOP = 18, OP_LDP = 19, OP_STP = 20, OP_PIN = 21,
  OPCODE_COUNT = 22,
  // What a failed lookup gives: the code of no row.
  OP_NONE = 0xff,
};
// An opcode byte holds 32 codes; those without a row are fatal cells.
inline constexpr int OPCODE_CODES = 256 / 8;

// The modifier an instruction written without one gets, chosen by its modes
// after one-operand completion: the first case that applies.
struct DefaultModifiers {
  Modifier aImmediate;  // the A operand is immediate
  Modifier bImmediate;  // else the B operand is
  Modifier otherwise;
};

// What a lone operand means.
enum Completion : uint8_t {
  COMPLETE_NONE,    // nothing: the line is incomplete
  COMPLETE_B_ZERO,  // the B operand is $0
  COMPLETE_DATA,    // it is the B operand, and the A operand is #0
};

// What ICWS'88 rules allow of the opcode.
enum Rule88 : uint8_t {
  RULE88_ANY,                // every mode the rules have
  RULE88_B_NOT_IMMEDIATE,    // an immediate B operand is invalid
  RULE88_A_NOT_IMMEDIATE,    // an immediate A operand is invalid
  RULE88_DATA_MODES,         // both operands immediate or predecrement
  RULE88_ABSENT,             // the word is not in those rules
};

// Whether the opcode stores into its B target, for the recording lane.
enum Writes : uint8_t {
  WRITES_NOTHING,
  WRITES_TARGET,
  // A zero divisor ends the process and stores nothing, unless the modifier
  // works on both numbers: then the other half is stored.
  WRITES_TARGET_UNLESS_DIVISOR_ZERO,
};

// How the body reads the modifier: where it does not, the variants share one
// handler body, which keeps the tables smaller and their compile shorter.
enum ModifierUse : uint8_t {
  MODIFIER_READ,
  MODIFIER_IGNORED,  // all seven run the body of .A
  MODIFIER_FXI_AS_B, // F, X and I run the body of .B
};

struct OpcodeRow {
  Opcode code;
  const char* name;        // the word in source, the listing and the debugger
  bool extended;           // a word only of the extended dialect
  bool takesCell;          // false: it directs the assembler (ORG, END, PIN)
  DefaultModifiers defaults;
  Completion oneOperand;
  Rule88 rule88;
  Writes writes;
  bool pspace;             // reads or writes P-space
  Opcode body;             // whose body in semantics.h runs it
  ModifierUse modifiers;
};

namespace rows {
inline constexpr DefaultModifiers MOVE_LIKE = {MOD_AB, MOD_B, MOD_I};
inline constexpr DefaultModifiers ARITHMETIC = {MOD_AB, MOD_B, MOD_F};
inline constexpr DefaultModifiers A_OR_B = {MOD_AB, MOD_B, MOD_B};
inline constexpr DefaultModifiers ALWAYS_B = {MOD_B, MOD_B, MOD_B};
inline constexpr DefaultModifiers ALWAYS_F = {MOD_F, MOD_F, MOD_F};
}  // namespace rows

// clang-format off
inline constexpr OpcodeRow opcodeRows[OPCODE_COUNT] = {
  // code    name   ext    cell   defaults             lone operand     '88                     writes                             P-sp.  body    modifier
  {OP_MOV, "MOV", false, true,  rows::MOVE_LIKE,  COMPLETE_NONE,   RULE88_B_NOT_IMMEDIATE, WRITES_TARGET,                     false, OP_MOV, MODIFIER_READ},
  {OP_ADD, "ADD", false, true,  rows::ARITHMETIC, COMPLETE_NONE,   RULE88_B_NOT_IMMEDIATE, WRITES_TARGET,                     false, OP_ADD, MODIFIER_READ},
  {OP_SUB, "SUB", false, true,  rows::ARITHMETIC, COMPLETE_NONE,   RULE88_B_NOT_IMMEDIATE, WRITES_TARGET,                     false, OP_SUB, MODIFIER_READ},
  {OP_MUL, "MUL", false, true,  rows::ARITHMETIC, COMPLETE_NONE,   RULE88_ABSENT,          WRITES_TARGET,                     false, OP_MUL, MODIFIER_READ},
  {OP_DIV, "DIV", false, true,  rows::ARITHMETIC, COMPLETE_NONE,   RULE88_ABSENT,          WRITES_TARGET_UNLESS_DIVISOR_ZERO, false, OP_DIV, MODIFIER_READ},
  {OP_MOD, "MOD", false, true,  rows::ARITHMETIC, COMPLETE_NONE,   RULE88_ABSENT,          WRITES_TARGET_UNLESS_DIVISOR_ZERO, false, OP_MOD, MODIFIER_READ},
  {OP_JMZ, "JMZ", false, true,  rows::ALWAYS_B,   COMPLETE_NONE,   RULE88_A_NOT_IMMEDIATE, WRITES_NOTHING,                    false, OP_JMZ, MODIFIER_READ},
  {OP_JMN, "JMN", false, true,  rows::ALWAYS_B,   COMPLETE_NONE,   RULE88_A_NOT_IMMEDIATE, WRITES_NOTHING,                    false, OP_JMN, MODIFIER_READ},
  {OP_DJN, "DJN", false, true,  rows::ALWAYS_B,   COMPLETE_NONE,   RULE88_A_NOT_IMMEDIATE, WRITES_TARGET,                     false, OP_DJN, MODIFIER_READ},
  {OP_CMP, "CMP", false, true,  rows::MOVE_LIKE,  COMPLETE_NONE,   RULE88_B_NOT_IMMEDIATE, WRITES_NOTHING,                    false, OP_CMP, MODIFIER_READ},
  {OP_SLT, "SLT", false, true,  rows::A_OR_B,     COMPLETE_NONE,   RULE88_ANY,             WRITES_NOTHING,                    false, OP_SLT, MODIFIER_READ},
  {OP_SPL, "SPL", false, true,  rows::ALWAYS_B,   COMPLETE_B_ZERO, RULE88_A_NOT_IMMEDIATE, WRITES_NOTHING,                    false, OP_SPL, MODIFIER_IGNORED},
  {OP_DAT, "DAT", false, true,  rows::ALWAYS_F,   COMPLETE_DATA,   RULE88_DATA_MODES,      WRITES_NOTHING,                    false, OP_DAT, MODIFIER_IGNORED},
  {OP_JMP, "JMP", false, true,  rows::ALWAYS_B,   COMPLETE_B_ZERO, RULE88_A_NOT_IMMEDIATE, WRITES_NOTHING,                    false, OP_JMP, MODIFIER_IGNORED},
  {OP_ORG, "ORG", false, false, rows::ALWAYS_B,   COMPLETE_NONE,   RULE88_ABSENT,          WRITES_NOTHING,                    false, OP_ORG, MODIFIER_IGNORED},
  {OP_END, "END", false, false, rows::ALWAYS_B,   COMPLETE_NONE,   RULE88_ANY,             WRITES_NOTHING,                    false, OP_END, MODIFIER_IGNORED},
  {OP_SEQ, "SEQ", true,  true,  rows::MOVE_LIKE,  COMPLETE_NONE,   RULE88_ABSENT,          WRITES_NOTHING,                    false, OP_CMP, MODIFIER_READ},
  {OP_SNE, "SNE", true,  true,  rows::MOVE_LIKE,  COMPLETE_NONE,   RULE88_ABSENT,          WRITES_NOTHING,                    false, OP_SNE, MODIFIER_READ},
  {OP_NOP, "NOP", true,  true,  rows::ALWAYS_F,   COMPLETE_B_ZERO, RULE88_ABSENT,          WRITES_NOTHING,                    false, OP_NOP, MODIFIER_IGNORED},
  {OP_LDP, "LDP", true,  true,  rows::A_OR_B,     COMPLETE_NONE,   RULE88_ABSENT,          WRITES_TARGET,                     true,  OP_LDP, MODIFIER_FXI_AS_B},
  {OP_STP, "STP", true,  true,  rows::A_OR_B,     COMPLETE_NONE,   RULE88_ABSENT,          WRITES_NOTHING,                    true,  OP_STP, MODIFIER_FXI_AS_B},
  {OP_PIN, "PIN", true,  false, rows::ALWAYS_B,   COMPLETE_NONE,   RULE88_ABSENT,          WRITES_NOTHING,                    false, OP_PIN, MODIFIER_IGNORED},
};
// clang-format on

consteval bool rowsAreInCodeOrder() {
  for (int i = 0; i < OPCODE_COUNT; ++i)
    if (opcodeRows[i].code != i) return false;
  return true;
}
static_assert(rowsAreInCodeOrder(), "a row's place in opcodeRows is its code");

// A code that is no row's has no row: nullptr.
constexpr bool hasRow(int code) { return code >= 0 && code < OPCODE_COUNT; }
// The functions below that tables evaluate at compile time test hasRow, not
// this pointer: under the undefined-behaviour sanitizer g++ 12 cannot
// evaluate a null test of an array element's address as a constant.
constexpr const OpcodeRow* opcodeRow(int code) { return hasRow(code) ? &opcodeRows[code] : nullptr; }

// The word of a code, empty for a code without a row, so that a cell edited
// into an undefined code still has a text.
constexpr const char* opcodeName(int code) { return hasRow(code) ? opcodeRows[code].name : ""; }

// The modifier an instruction of this opcode written without one gets.
constexpr Modifier defaultModifier(const OpcodeRow& row, int aMode, int bMode) {
  const DefaultModifiers& d = row.defaults;
  return aMode == MODE_IMMEDIATE ? d.aImmediate : bMode == MODE_IMMEDIATE ? d.bImmediate : d.otherwise;
}

// Whether the word is an opcode of the dialect.
constexpr bool inDialect(const OpcodeRow& row, bool extension) { return extension || !row.extended; }

// The code of the word (already upper case) in the dialect, else OP_NONE;
// without the extension its words are free to be labels.
constexpr Opcode findOpcode(const char* word, bool extension) {
  for (const OpcodeRow& row : opcodeRows) {
    if (!inDialect(row, extension)) continue;
    std::size_t i = 0;
    while (row.name[i] != 0 && row.name[i] == word[i]) ++i;
    if (row.name[i] == 0 && word[i] == 0) return row.code;
  }
  return OP_NONE;
}

// Codes the assembler puts in a cell: not ORG, END, PIN, a word of another
// dialect or a failed lookup.
constexpr bool isInstructionCode(int code, bool extension) {
  return hasRow(code) && opcodeRows[code].takesCell && inDialect(opcodeRows[code], extension);
}

namespace detail {
template <class>
struct OpcodeNameList;
template <std::size_t... I>
struct OpcodeNameList<std::index_sequence<I...>> {
  static constexpr const char* names[] = {opcodeRows[I].name..., ""};
};
}  // namespace detail
// The word of every code, in code order, then an empty entry.
inline constexpr const auto& opcodeNames =
    detail::OpcodeNameList<std::make_index_sequence<OPCODE_COUNT>>::names;

}  // namespace korvo::sim
