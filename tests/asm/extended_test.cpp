// tests/asm/extended_test.cpp - the extended dialect in the assembler: the new
// opcodes and A-field modes, their defaults, PIN, PSPACESIZE, and what the
// same lines mean without -x and under -8.
#include "asm_fixture.h"

using namespace korvo;
using namespace korvo::assembler;
using namespace korvo::assembler::testing;

namespace {

using Code = std::vector<std::string>;

// The numeric value is what the trace in MessagesInEachDialect prints. EXTENDED_88 turns both
// options on at once, to show which of them prevails.
enum Dialect { BASE, EXTENDED, EXTENDED_88 };

class ExtendedAsm : public AsmTest {
 protected:
  Result line(const std::string& text, Dialect dialect = EXTENDED) {
    return source(";assert 1\n" + text + "\n", dialect);
  }
  Result source(const std::string& text, Dialect dialect = EXTENDED) {
    // The options are set between the reset and assemble(), so one test can assemble the same text
    // under several dialects by calling this again.
    resetAll();
    options.extendedDialect = dialect == BASE ? 0 : 1;
    options.icws88 = dialect == EXTENDED_88 ? 1 : 0;
    // The tests look for this number where a source names PSPACESIZE, as in "jmp PSPACESIZE"
    // giving $500.
    options.PSPACESIZE = 500;
    return assemble(text);
  }
};

TEST_F(ExtendedAsm, OpcodesModesAndDefaultModifiers) {
  struct Case {
    const char* line;
    const char* code;
  };
  // A '*' that opens an operand is a mode, and one after a value multiplies: in "*2*3" the first
  // is the mode and the rest is 6. With a single operand, NOP and JMP keep it as A and get $0 for
  // B, while DAT moves it to B and gets #0 for A. LDP and STP default to .B, or to .AB when A is
  // immediate. Negative values wrap into the core of 8000 cells, so #-1 becomes #7999.
  const Case cases[] = {
      {"mov *1, 2", "MOV.I *1, $2"},        {"mov {1, }2", "MOV.I {1, }2"},
      {"mov.i {1, 2", "MOV.I {1, $2"},      {"add.a #4, }1", "ADD.A #4, }1"},
      {"jmp *3", "JMP.B *3, $0"},           {"dat }5", "DAT.F #0, }5"},
      {"mov.ab 2*3, }4", "MOV.AB $6, }4"},  // '*' after a number multiplies
      {"mov 1, *2*3", "MOV.I $1, *6"},      {"mov (2)*3, 1", "MOV.I $6, $1"},
      {"seq 1, 2", "SEQ.I $1, $2"},         {"seq #1, 2", "SEQ.AB #1, $2"},
      {"seq 1, #2", "SEQ.B $1, #2"},        {"sne 1, 2", "SNE.I $1, $2"},
      {"sne #1, 2", "SNE.AB #1, $2"},       {"sne.x *1, {2", "SNE.X *1, {2"},
      {"nop 1", "NOP.F $1, $0"},            {"nop #1, #2", "NOP.F #1, #2"},
      {"nop }3", "NOP.F }3, $0"},           {"ldp #0, 1", "LDP.AB #0, $1"},
      {"ldp 1, 2", "LDP.B $1, $2"},         {"ldp 1, #2", "LDP.B $1, #2"},
      {"stp 1, 2", "STP.B $1, $2"},         {"stp #9, 1", "STP.AB #9, $1"},
      {"stp.ba $1, #-1", "STP.BA $1, #7999"}, {"Ldp.A 1, 2", "LDP.A $1, $2"},
      {"cmp 1, 2", "CMP.I $1, $2"},         // the base words keep their defaults
      {"jmp PSPACESIZE", "JMP.B $500, $0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Result r = line(c.line);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Comparing with a one-element list also proves that the line produced exactly one
    // instruction.
    EXPECT_EQ(r.code(), Code{c.code});
  }
}

TEST_F(ExtendedAsm, MessagesInEachDialect) {
  struct Case {
    const char* line;
    Dialect dialect;
    std::vector<const char*> messages;
  };
  // SEQ, SNE, LDP and STP need both operands, whereas NOP is content with one but not with none.
  // In the base dialect "seq" can only be a label, so the complaint is about the '1' that then
  // stands where an instruction should. Likewise '*' is only a multiplication there, and without a
  // left side it makes a bad expression.
  const Case cases[] = {
      {"nop", EXTENDED, {"Syntax error"}},
      {"nop {", EXTENDED, {"Syntax error"}},
      {"seq 1", EXTENDED, {"Incomplete operand at instruction 'SEQ'"}},
      {"sne }1", EXTENDED, {"Incomplete operand at instruction 'SNE'"}},
      {"ldp 1", EXTENDED, {"Incomplete operand at instruction 'LDP'"}},
      {"stp #1", EXTENDED, {"Incomplete operand at instruction 'STP'"}},
      {"mov 1, 2 { 3", EXTENDED, {"Improper placement of '{'"}},  // inside an operand
      {"mov 1 }, 2", EXTENDED, {"Improper placement of '}'"}},
      // Without -x the characters and words are what they always were.
      {"mov *1, 2", BASE, {"Bad expression or division by zero"}},
      {"mov {1, 2", BASE, {"Improper placement of '{'", "Incomplete operand at instruction 'MOV'"}},
      {"mov.i {1, 2", BASE, {"Missing 'A-term'", "Incomplete operand at instruction 'MOV'"}},
      {"seq 1, 2", BASE, {"Unrecognized or improper placement of token: '1'"}},
      {"jmp PSPACESIZE", BASE, {"Undefined label or symbol: 'PSPACESIZE'"}},
      // -8 wins over -x.
      {"seq 1, 2", EXTENDED_88, {"Unrecognized or improper placement of token: '1'"}},
      {"mov *1, 2", EXTENDED_88, {"Bad expression or division by zero"}},
      {"jmp PSPACESIZE", EXTENDED_88, {"Undefined label or symbol: 'PSPACESIZE'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " in dialect " + std::to_string(c.dialect));
    Result r = line(c.line, c.dialect);
    EXPECT_EQ(r.status, 3);
    std::string expected;
    // Each message repeats the heading with the source line, so a line with two errors yields two
    // full blocks, in the listed order.
    for (const char* m : c.messages)
      expected += std::string("Error in line 2: '") + c.line + "'\n        " + m + "\n";
    // Only the start is compared, because more output follows the messages of the line.
    EXPECT_EQ(r.err.substr(0, expected.size()), expected) << r.err;
    EXPECT_TRUE(r.warrior->instructions.empty());
  }
}

TEST_F(ExtendedAsm, NewWordsAreLabelsOnlyWithoutTheExtension) {
  const std::string text = ";assert 1\nnop jmp nop\nseq jmp nop\n";
  Result base = source(text, BASE);
  EXPECT_EQ(base.status, 0) << base.err;
  // Here nop labels cell 0 and seq labels cell 1. The first jump targets itself, giving $0, and
  // the second goes back one cell, giving -1, or 7999 in the core.
  EXPECT_EQ(base.code(), (Code{"JMP.B $0, $0", "JMP.B $7999, $0"}));
  // With the extension on, nop and seq are opcodes, so they can neither label a line nor serve as
  // a jump target.
  Result extended = source(text, EXTENDED);
  EXPECT_EQ(extended.status, 3);
  Result rules88 = source(text, EXTENDED_88);
  EXPECT_EQ(rules88.status, 0) << rules88.err;
}

TEST_F(ExtendedAsm, PinNamesTheGroupAndTakesNoCell) {
  struct Case {
    const char* source;
    // An absent PIN and a PIN of 0 are different outcomes, hence the optional: "pin" without an
    // operand must give 0, not nullopt.
    std::optional<int32_t> pin;
    Code code;
    int32_t offset;
  };
  // In the "group" case the label stands for cell 1. PIN reads it as the absolute 1 and gets 1*10,
  // while the jump in that same cell reads it relative to itself and gets 0. In the "start" case
  // the label is again cell 1, which ORG turns into an offset of 1.
  const Case cases[] = {
      {";assert 1\n dat 1\n", std::nullopt, {"DAT.F #0, $1"}, 0},
      {";assert 1\n pin 3\n dat 1\n", 3, {"DAT.F #0, $1"}, 0},
      {";assert 1\n pin -1\n dat 1\n", -1, {"DAT.F #0, $1"}, 0},  // not reduced: -1 is not 7999
      {";assert 1\n pin 7999\n dat 1\n", 7999, {"DAT.F #0, $1"}, 0},
      {";assert 1\n pin 2147483647\n dat 1\n", 2147483647, {"DAT.F #0, $1"}, 0},
      {";assert 1\n pin\n dat 1\n", 0, {"DAT.F #0, $1"}, 0},  // an empty operand counts as 0
      // Labels stay absolute in PIN's operand, and a label before PIN labels the next cell.
      {";assert 1\n dat 1\ngroup pin group*10\n jmp group\n", 10, {"DAT.F #0, $1", "JMP.B $0, $0"}, 0},
      {";assert 1\n dat 1\nstart pin 4\n jmp start\n org start\n", 4, {"DAT.F #0, $1", "JMP.B $0, $0"}, 1},
      {";assert 1\n dat 1\n end\n pin 5\n", std::nullopt, {"DAT.F #0, $1"}, 0},  // after END nothing counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Result r = source(c.source);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.warrior->pin, c.pin);
    EXPECT_EQ(r.code(), c.code);
    EXPECT_EQ(r.warrior->offset, c.offset);
  }
}

TEST_F(ExtendedAsm, PinErrors) {
  Result twice = source(";assert 1\n pin 3\n dat 1\n pin 4\n");
  EXPECT_EQ(twice.status, 3);
  EXPECT_EQ(twice.err.substr(0, twice.err.find("\nSource:")),
            "Error in line 4: ' pin 4'\n        Only one PIN per warrior is allowed\n");
  Result badExpression = source(";assert 1\n pin 1/0\n dat 1\n");
  EXPECT_EQ(badExpression.status, 3);
  EXPECT_EQ(badExpression.err.substr(0, badExpression.err.find("\nSource:")),
            "Error in line 2: ' pin 1/0'\n        Bad expression or division by zero\n");
  Result undefined = source(";assert 1\n pin xy\n dat 1\n");
  EXPECT_EQ(undefined.status, 3);
  EXPECT_EQ(undefined.err.substr(0, undefined.err.find("\nSource:")),
            "Error in line 2: ' pin xy'\n        Undefined label or symbol: 'xy'\n");
  // The next warrior starts without a group.
  Result next = source(";assert 1\n dat 1\n");
  EXPECT_EQ(next.warrior->pin, std::nullopt);
}

TEST_F(ExtendedAsm, PspaceSizeIsTheNinthConstant) {
  Result asserted = source(";assert PSPACESIZE==500\n dat 1\n");
  EXPECT_EQ(asserted.err, "");
  // The chart is a linked list with the newest symbol in front, so comparing with its head checks
  // the order of definition as well as the presence of the name.
  EXPECT_EQ(findSymbol("PSPACESIZE"), asmState.symbols.get()) << "defined last, it heads the chart";
  // Without the extension the name is unknown, so the ;assert cannot be evaluated and is reported
  // as invalid, not as failing.
  Result base = source(";assert PSPACESIZE==500\n dat 1\n", BASE);
  EXPECT_NE(base.err.find("Invalid ';assert' parameter"), std::string::npos) << base.err;
  EXPECT_EQ(findSymbol("PSPACESIZE"), nullptr);
  EXPECT_EQ(findSymbol("ROUNDS"), asmState.symbols.get());
}

TEST_F(ExtendedAsm, DebuggerEditsFollowTheDialect) {
  std::vector<sim::Instruction> core(8000, sim::fillInstruction);
  // Returns what assembleText returns: in this test 1 for an instruction written, 0 for a line
  // that fills no cell and -1 for an error. The message is passed on only to callers that ask for
  // it.
  auto edit = [&](const char* text, int32_t address, std::string* err = nullptr) {
    std::string buffer = text;
    // The text is copied and padded with zeros to 600 characters, so assembleText gets a writable
    // buffer and not the literal.
    buffer.resize(600);
    ::testing::internal::CaptureStderr();
    int n = assembleText(buffer.data(), &core[size_t(address)], address);
    std::string printed = ::testing::internal::GetCapturedStderr();
    if (err) *err = printed;
    return n;
  };
  // Assembling a small warrior first puts the dialect and the predefined symbols in place. The
  // edits below rely on both, for instance to turn #PSPACESIZE into #500.
  source(";assert 1\n dat 1\n");
  EXPECT_EQ(edit("sne.x *1, }2", 10), 1);
  EXPECT_EQ(cellText(core[10]), "SNE.X *1, }2");
  EXPECT_EQ(edit("ldp #PSPACESIZE, 1", 11), 1);
  EXPECT_EQ(cellText(core[11]), "LDP.AB #500, $1");
  // A PIN typed into the debugger is accepted but changes nothing: the cell keeps its fill
  // instruction and warrior 0 stays without a group.
  EXPECT_EQ(edit("pin 4", 12), 0);
  EXPECT_EQ(cellText(core[12]), "DAT.F $0, $0");
  EXPECT_EQ(simState.warriors[0].pin, std::nullopt);

  // From here on the '88 rules hold for the edits too, so nop is no longer an opcode and the cell
  // must stay as it was.
  source(";assert 1\n dat 1\n", EXTENDED_88);
  std::string err;
  EXPECT_EQ(edit("nop 1", 20, &err), -1);
  EXPECT_NE(err.find("Unrecognized or improper placement of token: '1'"), std::string::npos) << err;
  EXPECT_EQ(cellText(core[20]), "DAT.F $0, $0");
}

}  // namespace
