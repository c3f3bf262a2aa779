/*
 * Checks that opcode, modifier and mode codes work as positions in their name tables, so
 * reordering a table or its codes fails here.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "sim/core.h"

using namespace korvo::sim;

TEST(NameTables, CodesAreIndicesAndEmptyEntryEndsEachTable) {
  EXPECT_STREQ(opcodeNames[OP_MOV], "MOV");
  EXPECT_STREQ(opcodeNames[OP_JMP], "JMP");
  EXPECT_STREQ(opcodeNames[OP_END], "END");
  EXPECT_STREQ(opcodeNames[16], "");
  EXPECT_STREQ(modifierNames[MOD_I], "I");
  EXPECT_STREQ(modifierNames[7], "");
  EXPECT_EQ(std::strchr(modeChars, '<') - modeChars, MODE_PREDECREMENT);
}
