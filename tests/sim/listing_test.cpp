/*
 * Pins down, character by character, the text made from core cells: single instructions, numbered
 * core lines and whole warrior listings. Expected strings are written out in full, so a changed
 * column width or trailing blank fails. The functions under test read the core size and the 88
 * rules from the fixture's options, so a test sets these before asking for text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "helpers.h"
#include "sim/listing.h"

using namespace korvo::sim;
using testing_sim::cell;

namespace {

class Listing : public testing_sim::SimTest {
 protected:
  void SetUp() override { resetAll(); }
  // The returned string copies the text before the local buffer goes away.
  std::string text(const Instruction& c, bool listing = true) {
    char buffer[TEXT_BUFFER];
    return instructionText(c, buffer, listing, options);
  }
  // listWarrior prints instead of returning text, so standard output is captured around the call.
  std::string listed(const std::vector<Instruction>& code, int32_t offset) {
    ::testing::internal::CaptureStdout();
    listWarrior(code.data(), int32_t(code.size()), offset, options);
    return ::testing::internal::GetCapturedStdout();
  }
};

TEST_F(Listing, InstructionTextColumns) {
  struct Case {
    const char* what;
    Instruction cell;
    int32_t coreSize;
    bool icws88, listing;
    const char* text;
  };
  // Numbers above half the core size are shown as negative: with 8000, 4000 stays but 4001 becomes
  // 4001 - 8000 = -3999; with 7, half rounds down to 3, so 4 shows as -3. Undefined parts keep
  // their columns: 202 is 25 * 8 + 2, so the opcode is blank but .AB still appears.
  const Case cases[] = {
      {"plain", cell("MOV.I $0, $1"), 8000, false, true, "MOV.I  $     0, $     1     "},
      {"88 rules drop the modifier", cell("MOV.I $0, $1"), 8000, true, true, "MOV    $     0, $     1     "},
      {"trace mark, negative shown", cell("DAT.F #0, #-1 T"), 8000, false, true, "DAT.F  #     0, #    -1    T"},
      {"half the core stays positive", cell("JMP.AB @4000, <4001"), 8000, false, true, "JMP.AB @  4000, < -3999     "},
      {"odd core: 3 is 3, 4 is -3", cell("SPL.BA >3, $4", 7), 7, false, true, "SPL.BA >     3, $    -3     "},
      {"fill cell outside listings is empty", cell("DAT.F $0, $0"), 8000, false, false, ""},
      {"fill cell in a listing", cell("DAT.F $0, $0"), 8000, false, true, "DAT.F  $     0, $     0     "},
      {"a trace mark is never blanked", cell("DAT.F $0, $0 T"), 8000, false, false, "DAT.F  $     0, $     0    T"},
      {"undefined modifier", Instruction{7, 0, 1, 1, 0, 0}, 8000, false, true, "MOV.   $     0, $     0     "},
      {"undefined opcode and mode", Instruction{202, 0, 9, 1, 0, 0}, 8000, false, true, "   .AB ?     0, $     0     "},
      // The extended dialect's opcodes and modes.
      {"SNE.I with A-field modes", cell("SNE.I *3, }4"), 8000, false, true, "SNE.I  *     3, }     4     "},
      {"SEQ.AB", cell("SEQ.AB {1, $2"), 8000, false, true, "SEQ.AB {     1, $     2     "},
      {"NOP.F", cell("NOP.F $3, $0"), 8000, false, true, "NOP.F  $     3, $     0     "},
      {"LDP.AB", cell("LDP.AB #0, $4"), 8000, false, true, "LDP.AB #     0, $     4     "},
      {"STP.BA with a trace mark", cell("STP.BA $1, {-2 T"), 8000, false, true, "STP.BA $     1, {    -2    T"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Has to equal the size given to cell() in the row, or the sign would be worked out against a
    // different core.
    options.CORESIZE = c.coreSize;
    options.icws88 = c.icws88;
    EXPECT_EQ(text(c.cell, c.listing), c.text);
  }
}

TEST_F(Listing, CoreLineBlanksTheFillOnly) {
  simState.core.assign(100, fillInstruction);
  simState.core[7] = cell("ADD.AB #4, $-1");
  char buffer[TEXT_BUFFER];
  EXPECT_STREQ(coreLine(simState, 42, buffer, options), "00042   \n");
  EXPECT_STREQ(coreLine(simState, 7, buffer, options), "00007   ADD.AB #     4, $    -1     \n");
  // The widest text a cell can have still fits the line whole.
  simState.core[8] = Instruction{100, 1, 0, 4, INT32_MIN, INT32_MIN};
  // Opcode byte 100 is 12 * 8 + 4, DAT.F. Numbers wider than their column push the text along
  // rather than being cut.
  EXPECT_STREQ(coreLine(simState, 8, buffer, options), "00008   DAT.F  #-2147483648, >-2147483648    T\n");
}

TEST_F(Listing, WarriorListingMarksTheStart) {
  const std::vector<Instruction> code = {cell("ADD.AB #4, $3"), cell("MOV.I $2, @2"), cell("JMP.B $-2, $0"),
                                         cell("DAT.F #0, #0")};
  EXPECT_EQ(listed(code, 1),
            "       ORG      START\n"
            "       ADD.AB #     4, $     3     \n"
            "START  MOV.I  $     2, @     2     \n"
            "       JMP.B  $    -2, $     0     \n"
            "       DAT.F  #     0, #     0     \n");
  // A start offset outside the code, past the end or negative, gives neither an ORG line nor a
  // START label. The fill cell is still written out.
  EXPECT_EQ(listed({cell("DAT.F $0, $0")}, 5), "       DAT.F  $     0, $     0     \n");
  EXPECT_EQ(listed({cell("DAT.F $0, $0")}, -1), "       DAT.F  $     0, $     0     \n");
  EXPECT_EQ(listed({}, 0), "");
  // Under the 88 rules the start is named by a closing END line instead of a leading ORG, and
  // modifiers are left off.
  options.icws88 = 1;
  EXPECT_EQ(listed({cell("MOV.I $0, $1")}, 0),
            "START  MOV    $     0, $     1     \n"
            "       END      START\n");
}

}  // namespace
