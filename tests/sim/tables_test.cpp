/*
 * Checks the lookups between opcode, modifier and mode codes and their text, in both directions
 * and in both dialects. The extension flag passed to findOpcode and isInstructionCode picks the
 * dialect, while semantics::executable takes only a packed opcode * 8 + modifier and so has no
 * dialect.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "sim/core.h"
#include "sim/semantics.h"

using namespace korvo::sim;

TEST(NameTables, ModifiersAndModesAreIndexedByCode) {
  EXPECT_STREQ(modifierNames[MOD_I], "I");
  // Seven modifiers are named, 0 to 6; code 7 still fits the packing, so it has an empty entry.
  EXPECT_STREQ(modifierNames[7], "");
  EXPECT_EQ(std::strchr(modeChars, '<') - modeChars, MODE_PREDECREMENT);
  EXPECT_EQ(std::strchr(extModeChars, '}') - extModeChars, MODE_A_POSTINCREMENT);
}

TEST(OpcodeTable, WordsAreFoundOnlyInTheirDialect) {
  struct Case {
    const char* word;
    bool extension;
    int code;
  };
  // MO and MOVE catch a lookup that compares only a prefix; mov shows that case counts.
  const Case cases[] = {
      {"MOV", false, OP_MOV}, {"JMP", false, OP_JMP}, {"ORG", false, OP_ORG},
      {"END", true, OP_END},  {"SEQ", false, OP_NONE}, {"SEQ", true, OP_SEQ},
      {"PIN", false, OP_NONE}, {"PIN", true, OP_PIN},  {"STP", true, OP_STP},
      {"mov", false, OP_NONE}, {"MO", false, OP_NONE}, {"MOVE", false, OP_NONE},
      {"", true, OP_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + (c.extension ? " -x" : ""));
    EXPECT_EQ(findOpcode(c.word, c.extension), c.code);
  }
}

// Which codes take a cell is what separates a runnable cell from a fatal one
// and an instruction from a directive: named here independently of the rows.
TEST(OpcodeTable, CellTakingCodesAreTheInstructionsOfEachDialect) {
  const char* const base[] = {"MOV", "ADD", "SUB", "MUL", "DIV", "MOD", "JMZ",
                              "JMN", "DJN", "CMP", "SLT", "SPL", "DAT", "JMP"};
  const char* const extended[] = {"SEQ", "SNE", "NOP", "LDP", "STP"};
  auto listed = [](const char* name, const auto& list) {
    for (const char* entry : list)
      if (std::strcmp(entry, name) == 0) return true;
    return false;
  };
  // Runs past the named opcodes: an unnamed code yields an empty name, which is in neither list,
  // so it must be refused everywhere.
  for (int op = 0; op < OPCODE_CODES; ++op) {
    const char* name = opcodeName(op);
    SCOPED_TRACE(std::to_string(op) + " " + name);
    const bool inBase = listed(name, base), inExtended = listed(name, extended);
    EXPECT_EQ(isInstructionCode(op, false), inBase);
    EXPECT_EQ(isInstructionCode(op, true), inBase || inExtended);
    for (int mod = 0; mod < 8; ++mod)
      EXPECT_EQ(semantics::executable(op * 8 + mod), (inBase || inExtended) && mod < 7);
  }
  EXPECT_FALSE(isInstructionCode(OP_NONE, true));
}

TEST(OpcodeTable, NamesFollowTheCodesAndEndWithAnEmptyEntry) {
  // Asserted, not expected, because the loop and the check of the closing entry index by this
  // size.
  ASSERT_EQ(std::size(opcodeNames), std::size_t(OPCODE_COUNT) + 1);
  for (int op = 0; op < OPCODE_COUNT; ++op) {
    EXPECT_STREQ(opcodeNames[op], opcodeRows[op].name);
    // Needs the extended dialect to find every word; a name used twice would fail here for one of
    // its codes.
    EXPECT_EQ(findOpcode(opcodeNames[op], true), op);
  }
  EXPECT_STREQ(opcodeNames[OPCODE_COUNT], "");
  EXPECT_STREQ(opcodeName(OPCODE_CODES - 1), "");
  EXPECT_STREQ(opcodeName(OP_NONE), "");
}
