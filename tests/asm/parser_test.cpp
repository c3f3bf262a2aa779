// tests/asm/parser_test.cpp - default modifiers, one-operand completion, the
// parser's messages and the '88 checks, through whole one-line sources.
#include "asm/parser.h"

#include "asm_fixture.h"

using namespace korvo;
using namespace korvo::assembler;
using namespace korvo::assembler::testing;

namespace {

// Runs one instruction at a time through the whole assembler, so defaults and messages are seen as
// a user would get them.
class ParserTest : public AsmTest {
 protected:
  // One instruction line after an ;assert, so no warning stands in the way.
  Result line(const std::string& text) { return assemble(";assert 1\n" + text + "\n"); }
};

TEST_F(ParserTest, DefaultModifiersAndCompletion) {
  struct Case {
    const char* line;
    const char* code;
  };
  // An immediate A operand turns the default into .AB for MOV, ADD and SLT, but not for JMZ, which
  // stays .B, or DAT, which stays .F. A '<' opening an operand is a mode, and one inside it
  // compares, so "1<2" becomes $1. Values are reduced to the core size: 8001 gives 1 and -1 gives
  // 7999. The single letter x is a register holding 0, not an undefined label.
  const Case cases[] = {
      {"MOV 0, 1", "MOV.I $0, $1"},      {"MOV #1, 2", "MOV.AB #1, $2"},
      {"MOV 1, #2", "MOV.B $1, #2"},     {"MOV #1, #2", "MOV.AB #1, #2"},
      {"ADD 1, 2", "ADD.F $1, $2"},      {"ADD #1, 2", "ADD.AB #1, $2"},
      {"SUB 1, #2", "SUB.B $1, #2"},     {"MUL @1, <2", "MUL.F @1, <2"},
      {"SLT 1, 2", "SLT.B $1, $2"},      {"SLT #1, 2", "SLT.AB #1, $2"},
      {"CMP 1, 2", "CMP.I $1, $2"},      {"DJN 1, #2", "DJN.B $1, #2"},
      {"JMZ #1, 2", "JMZ.B #1, $2"},     {"DAT #1, #2", "DAT.F #1, #2"},
      {"JMP 3", "JMP.B $3, $0"},         {"SPL @2", "SPL.B @2, $0"},
      {"DAT 7", "DAT.F #0, $7"},         {"DAT <7", "DAT.F #0, <7"},
      {"mov.ab 1, 2", "MOV.AB $1, $2"},  {"Mov.Ba >1, }2", ""},
      {"MOV.X 1, 2", "MOV.X $1, $2"},    {"DAT -1", "DAT.F #0, $7999"},
      {"MOV 1<2, 3", "MOV.I $1, $3"},    {"MOV 2 * (3 + 4), 8001", "MOV.I $14, $1"},
      {"MOV x, 1", "MOV.I $0, $1"},      {"JMP CORESIZE+1", "JMP.B $1, $0"},
      {"JMP 1 2", "JMP.B $12, $0"},  // pass 1 joins tokens not followed by names
      {"MOV <, 1", "MOV.I <0, $1"},  // an empty operand text counts as 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Result r = line(c.line);
    // An empty code marks a line that must be rejected. "Mov.Ba >1, }2" is one because '}' is no
    // mode in the base dialect.
    if (c.code[0] == 0) {
      EXPECT_EQ(r.status, 3);
      continue;
    }
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.code(), std::vector<std::string>{c.code});
  }
}

TEST_F(ParserTest, MessagesOfBadLines) {
  struct Case {
    const char* line;
    std::vector<const char*> messages;
  };
  // What is missing decides the message: "MOV 1" lacks an operand and is incomplete, while "MOV
  // 1," ends after a comma and is a syntax error. A bad modifier is reported on its own and then
  // leaves the operands unread, which adds a second message. Two-letter names such as xy must be
  // defined, unlike single letters.
  const Case cases[] = {
      {"MOV 1", {"Incomplete operand at instruction 'MOV'"}},
      {"MOV", {"Syntax error"}},
      {"MOV.AB", {"Syntax error"}},
      {"MOV 1,", {"Syntax error"}},
      {"MOV #", {"Syntax error"}},
      {"MOV.Q 1, 2", {"Missing 'modifier'", "Incomplete operand at instruction 'MOV'"}},
      {"MOV xy, 1", {"Undefined label or symbol: 'xy'"}},
      {"MOV 1, @2, 3", {"Improper placement of ','"}},
      {"MOV 1, 2 $ 3", {"Improper placement of '$'"}},
      {"MOV 1 2", {"Incomplete operand at instruction 'MOV'"}},
      {"JMP 1/(2-2)", {"Bad expression or division by zero"}},
      {"MOV 1/0, 2", {"Bad expression or division by zero"}},
      {"MOV ,1", {"Improper placement of ','"}},
      {"MOV.A.B 1, 2", {"Missing 'A-term'"}},
      {"MOV 1, ,2", {"Missing 'B-term'"}},
      {"MOV 1, 2 ~", {"Improper placement of '~'"}},
      {"MOV.#1, 2", {"Missing 'modifier'", "Incomplete operand at instruction 'MOV'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Result r = line(c.line);
    EXPECT_EQ(r.status, 3);
    std::string expected;
    for (const char* m : c.messages)
      expected += std::string("Error in line 2: '") + c.line + "'\n        " + m + "\n";
    // Only the beginning is compared, since the summary with the file name comes after the
    // messages.
    EXPECT_EQ(r.err.substr(0, expected.size()), expected);
    EXPECT_TRUE(r.warrior->instructions.empty());
  }
}

TEST_F(ParserTest, ForwardTextsAreParsedInPlace) {
  // Pass 1 leaves names defined later as written; pass 2 parses their texts.
  Result r = assemble(";assert 1\n mov ops\n dat x\nops equ #1, <2\nx equ x+1\n");
  // The text of x contains x itself, so expanding it could never end. The error is charged to the
  // line that uses x, not to the EQU.
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err.substr(0, r.err.find("\nSource:")),
            "Error in line 3: ' dat x'\n        Recursive reference of label 'x'\n");
  Result fine = assemble(";assert 1\n mov ops\nops equ #1, <2\n");
  // The text of ops supplies both operands with their modes and the comma, so the default modifier
  // can be chosen only after it is expanded: the immediate A then gives .AB.
  EXPECT_EQ(fine.code(), std::vector<std::string>{"MOV.AB #1, <2"});
}

TEST_F(ParserTest, Icws88Checks) {
  struct Case {
    const char* line;
    const char* message;  // nullptr: accepted
  };
  // An operand without a mode counts as '$'. That is why "DAT 5" is refused, as DAT takes only '#'
  // and '<', while "DAT #5" passes. An immediate B is refused for MOV and CMP but accepted for SLT
  // and JMP.
  const Case cases[] = {
      {"MOV 1, #2", "Invalid '88 format. Proper format: 'MOV [#$@<] [$@<]'"},
      {"CMP #1, #2", "Invalid '88 format. Proper format: 'CMP [#$@<] [$@<]'"},
      {"JMP #1", "Invalid '88 format. Proper format: 'JMP [$@<] [#$@<]'"},
      {"DAT #1, $2", "Invalid '88 format. Proper format: 'DAT [#<] [#<]'"},
      {"DAT 5", "Invalid '88 format. Proper format: 'DAT [#<] [#<]'"},
      {"MUL 1, 2", "Bad '88 format at token 'MUL'"},
      {"MOV.I 1, 2", "Bad '88 format at token '.'"},
      {"MOV >1, 2", "Bad '88 format at token '>'"},
      {"DAT #5", nullptr},
      {"DAT #1, <2", nullptr},
      {"SLT #1, #2", nullptr},
      {"JMP @1, #2", nullptr},
      {"MOV #1, <2", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    resetAll();
    // The option has to be set after resetAll() and before the line is assembled, and again for
    // every case.
    options.icws88 = 1;
    Result r = line(c.line);
    if (!c.message) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      continue;
    }
    EXPECT_EQ(r.status, 3);
    // The expected text ends with the message and has no line break, so anything printed after it
    // is left open.
    std::string expected = std::string("Error in line 2: '") + c.line + "'\n        " + c.message;
    EXPECT_EQ(r.err.substr(0, expected.size()), expected);
  }
}

TEST_F(ParserTest, OperandTextsOfTheStateTable) {
  struct Case {
    const char* line;
    const char* a;
    const char* b;
    int opcode;
  };
  // The expected cell opcode is the instruction number times 8 plus the modifier: DAT is 12 and .F
  // is 4, so "DAT <7" gives 12*8+4, or 100. Tokens are kept apart by spaces here, so "1 2" is not
  // yet 12. An operand that was left out gets the text "0".
  const Case cases[] = {
      {"MOV 1 2, 3", "1 2 ", "3 ", 0 * 8 + 6},
      {"MOV.AB #-1,<x", "-1 ", "x", 0 * 8 + 2},
      {"JMP @ 2 + y", "2 +y", "0", 13 * 8 + 1},
      {"DAT <7", "0", "7 ", 12 * 8 + 4},
      {"CMP 1<2, 1>=2", "1 <2 ", "1 >=2 ", 9 * 8 + 6},
      {"ORG start", "", "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ::testing::internal::CaptureStderr();
    // parseInstruction is called without the passes before it, so the test itself has to supply a
    // current line. The messages take their line number and source text from it.
    LineNode* node = appendLine(c.line, newSourceLine(c.line, 1), EXPANDED_LINES);
    asmState.currentLine = node;
    sim::Instruction cell = sim::fillInstruction;
    parseInstruction(c.line, cell);
    std::string err = ::testing::internal::GetCapturedStderr();
    // ORG fills no cell, so instead of an opcode the test checks the number of the
    // pseudo-instruction, the empty B text and the complaint about the undefined name.
    if (c.opcode < 0) {
      EXPECT_EQ(asmState.currentOpcode, 14);
      EXPECT_STREQ(asmState.bOperandText, "");
      EXPECT_EQ(err, "Error in line 1: 'ORG start'\n        Undefined label or symbol: 'start'\n");
      continue;
    }
    EXPECT_EQ(err, "");
    EXPECT_STREQ(asmState.aOperandText, c.a);
    EXPECT_STREQ(asmState.bOperandText, c.b);
    EXPECT_EQ(cell.opcode, c.opcode);
  }
}

class Normalize : public AsmTest {};

TEST_F(Normalize, BringsValuesIntoTheCore) {
  options = korvo::base::Settings{};
  struct Case {
    int64_t value;
    int32_t size, expected;
  };
  // The result lies between 0 and size-1 for negative values too. For -2147483648 the remainder is
  // -3648, and adding 8000 gives 4352. An exact negative multiple such as -16000 must give 0, not
  // 8000.
  const Case cases[] = {{-1, 8000, 7999}, {8000, 8000, 0}, {16001, 8000, 1}, {0, 8000, 0},
                        {-2147483648LL, 8000, 4352}, {2147483647, 1, 0}, {-16000, 8000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    options.CORESIZE = c.size;
    EXPECT_EQ(normalize(c.value), c.expected);
  }
  // The loop leaves CORESIZE at the size of its last case, so the defaults are put back for
  // whatever runs next.
  options = korvo::base::Settings{};
}

}  // namespace
