// tests/asm/assemble_test.cpp - whole-file assembly: reading, ;redcode
// sections, metadata and trace directives, code limits, ORG/END, bad input,
// and the debugger's one-line assembly into the core.
#include "asm/assemble.h"

#include <sys/stat.h>

#include "asm_fixture.h"
#include "support/scratch.h"

using namespace korvo;
using namespace korvo::assembler;
using namespace korvo::assembler::testing;

namespace {

using Code = std::vector<std::string>;
using namespace std::string_literals;

// Runs whole sources, then single lines, through the assembler and compares the returned status,
// the captured standard error and the stored code with literal expectations. Whole sources go
// through the fixture's assemble, which writes a temporary file first, or assembleNamed, which
// passes a name on as it is; single lines go through assembleText into a local core. Options and
// the assembler's state outlive one call within a test, so the table tests call resetAll before a
// row, while others rely on what an earlier call left behind.
class AssembleTest : public AsmTest {};

TEST_F(AssembleTest, MetadataDirectives) {
  struct Case {
    const char* source;
    const char* name;
    const char* author;
    const char* date;
    const char* version;
  };
  // The rows fix how a directive is read: case does not matter, a space after the semicolon is
  // allowed, blanks before the value are dropped but trailing ones stay, and a second semicolon
  // belongs to the value. A later directive replaces an earlier one, even after END, a bare one
  // leaves the default, and ";named" is not taken for ";name".
  const Case cases[] = {
      {"", "Unknown", "Anonymous", "", ""},
      {";name\n;author\n;date\n;version\n", "Unknown", "Anonymous", "", ""},
      {";name   Imp  \n;author A. K. Dewdney\n", "Imp  ", "A. K. Dewdney", "", ""},
      {";NAME Imp ; second\n;Date 1984\n;version 2 ;x\n", "Imp ; second", "Anonymous", "1984",
       "2 ;x"},
      {";name one\n;name two\n", "two", "Anonymous", "", ""},
      {" dat 0\n end\n;name after end\n", "after end", "Anonymous", "", ""},
      {"; name spaced\n;named x\n", "spaced", "Anonymous", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // Puts simState back to empty warriors, so a name stored by the previous row cannot satisfy
    // this one.
    resetAll();
    Result r = assemble(std::string(";assert 1\n dat 0\n") + c.source);
    EXPECT_EQ(r.warrior->name, c.name);
    EXPECT_EQ(r.warrior->author, c.author);
    EXPECT_EQ(r.warrior->date, c.date);
    EXPECT_EQ(r.warrior->version, c.version);
  }
}

TEST_F(AssembleTest, TraceAndDebugDirectives) {
  struct Case {
    const char* source;
    std::vector<int> marks;
    int moveable;
    const char* warning;
  };
  // A ;break marks only the next instruction, while ;trace marks until ";trace off". Under ";debug
  // off" a ;trace has no effect. Extra tokens bring a warning, yet the directive still acts. In
  // the FOR row the ;break is part of the repeated body, so two rounds of two instructions give 1,
  // 0, 1, 0.
  const Case cases[] = {
      {" dat 0\n dat 0\n", {0, 0}, 1, nullptr},
      {";trace\n dat 0\n dat 0\n;trace off\n dat 0\n", {1, 1, 0}, 1, nullptr},
      {";break\n dat 0\n dat 0\n dat 0\n", {1, 0, 0}, 1, nullptr},
      {";trace\n dat 0\n;break\n dat 0\n dat 0\n", {1, 1, 0}, 1, nullptr},
      {";debug off\n;trace\n dat 0\n;debug\n;break\n dat 0\n", {0, 1}, 1, nullptr},
      {";debug static\n dat 0\n", {0}, 0, nullptr},
      {";debug\n dat 0\n", {0}, 1, nullptr},
      {";debug on\n dat 0\n", {0}, 1, "Ignored, extra tokens in line ';debug on'"},
      {";trace on\n dat 0\n", {1}, 1, "Ignored, extra tokens in line ';trace on'"},
      {";break now\n dat 0\n", {1}, 1, "Ignored, extra tokens in line ';break now'"},
      {"for 2\n;break\n dat 0\n dat 0\nrof\n", {1, 0, 1, 0}, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    resetAll();
    Result r = assemble(std::string(";assert 1\n") + c.source);
    std::vector<int> marks;
    for (int32_t i = 0; i < r.warrior->codeLength; ++i) marks.push_back(r.warrior->instructions[i].flags);
    EXPECT_EQ(marks, c.marks);
    // Marks are stored, but only the command line arms the debugger.
    EXPECT_EQ(simState.debugMode, 0);
    // The fixture hands the assembler a pointer to this field, so ";debug static" shows up here as
    // 0.
    EXPECT_EQ(simState.moveable, c.moveable);
    if (c.warning) {
      EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
    // Some rows end with tracing still on; the state must be back at its start after the assembly,
    // or the next warrior's first instructions would be marked too.
    EXPECT_EQ(asmState.traceState, 0);
    EXPECT_TRUE(asmState.debugDirectives);
  }
}

// A ;redcode line drops the code and the failing ;assert read before it, but the name already
// taken stays. "; redcode" with a space is no section mark, so dat 2 still belongs to the section;
// ";REDCODE" is one and ends it, which leaves out dat 3 and the last name.
TEST_F(AssembleTest, RedcodeSectionsInAFile) {
  Result r = assemble(
      ";name before\n mov 0, 1\n;assert 0\n;redcode-94 verbose\n;assert 1\n dat 1\n"
      "; redcode\n dat 2\n;REDCODE\n dat 3\n;name ignored\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.code(), (Code{"DAT.F #0, $1", "DAT.F #0, $2"}));
  EXPECT_EQ(r.warrior->name, "before");
  Result plain = assemble(";redcodes\n;assert 1\n dat 1\n");
  EXPECT_EQ(plain.code(), Code{"DAT.F #0, $1"});
}

TEST_F(AssembleTest, RedcodeSectionsOnStandardInput) {
  struct Case {
    const char* input;
    std::vector<Code> warriors;
  };
  // In the first row three sections give three warriors. In the second the text ahead of the first
  // ;redcode is skipped, so warrior 0 gets the DAT and the other two find the input used up.
  const Case cases[] = {
      {";redcode\n mov 0,1\n;redcode\n dat 0,0\n;redcode\n spl 0\n",
       {{"MOV.I $0, $1"}, {"DAT.F $0, $0"}, {"SPL.B $0, $0"}}},
      {" mov 0,1\n;redcode\n dat 0,0\n", {{"DAT.F $0, $0"}, {}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    resetAll();
    options.WARRIORS = 3;
    setStdin(c.input);
    // The order matters: the calls share one input stream, and warrior i starts where warrior i -
    // 1 stopped reading. The empty name selects standard input.
    for (int i = 0; i < 3; ++i) {
      Result r = assembleNamed("", i);
      EXPECT_EQ(r.code(), c.warriors[size_t(i)]) << i;
      if (c.warriors[size_t(i)].empty()) {
        EXPECT_NE(r.err.find("No instructions"), std::string::npos);
        EXPECT_NE(r.err.find("\nSource: standard input (Unknown by Anonymous)\n"), std::string::npos);
      }
    }
  }
}

// Two limits are at work: the instruction count against MAXLENGTH, and a fixed 500 generated
// lines. 101 instructions are one over the default, hence "about 1 more", and the warrior is left
// with no code at all instead of the first 100.
TEST_F(AssembleTest, CodeLimits) {
  std::string many;
  for (int i = 0; i < 101; ++i) many += " dat 0\n";
  Result over = assemble(";assert 1\n" + many);
  EXPECT_EQ(over.status, 3);
  EXPECT_TRUE(over.err.starts_with("Error:\n        Too many instructions (about 1 more)\n"));
  EXPECT_TRUE(over.warrior->instructions.empty());
  EXPECT_EQ(over.warrior->codeLength, 0);

  // The raised limit carries over to the 501-line source below, where the line limit is the only
  // error reported although 501 also exceeds 200.
  options.MAXLENGTH = 200;
  Result fits = assemble(";assert 1\n" + many);
  EXPECT_EQ(fits.status, 0);
  EXPECT_EQ(fits.warrior->codeLength, 101);

  std::string limit;
  for (int i = 0; i < 501; ++i) limit += " dat 0\n";
  Result huge = assemble(";assert 1\n" + limit);
  EXPECT_EQ(huge.err,
            "Error:\n        Lines generated by the source exceed the limit 500\n"
            "\tIgnoring code generation\n"
            "\nSource: filename '" + files.back() + "'\nNumber of errors: 1\n\n");
  EXPECT_EQ(huge.status, 3);

  options.MAXLENGTH = 100;
  // 300 rounds against a limit of 100 give "about 200 more". The 300 bad lines and that one
  // message make 301 errors; repeats of one source line are counted as duplicates and do not stop
  // the program, unlike nine errors on different lines.
  Result repeated = assemble(";assert 1\nfor 300\n jmp }\nrof\n");
  EXPECT_TRUE(repeated.err.starts_with(
      "Error:\n        Too many instructions (about 200 more)\n"
      "Error in line 3: ' jmp }'\n        Improper placement of '}'\n"));
  EXPECT_TRUE(repeated.err.ends_with(
      "Number of errors: 301\nDuplicate errors/warnings found in line 3 (300)\n\n"));
}

TEST_F(AssembleTest, StartOffsetFromOrgAndEnd) {
  struct Case {
    const char* source;
    int32_t offset;
    const char* warning;
  };
  // An ORG of 0 counts as no ORG, so END 1 wins without a warning, and END 0 likewise leaves ORG 1
  // in force; only two nonzero starts conflict, and then ORG is kept. A start of -1 is stored
  // modulo the core size, 8000 - 1 = 7999. Text after END is not assembled, so the junk there
  // raises no error.
  const Case cases[] = {
      {" dat 0\nx dat 1\n end x\n", 1, nullptr},
      {" org x\n dat 0\nx dat 1\n", 1, nullptr},
      {" org 5\n dat 0\n dat 1\n", 5, "Warning:\n        Execution starts from outside of the program\n"},
      {" org 1\n dat 0\n dat 1\n end 1\n", 1,
       "Warning in line 5: ' end 1'\n        Both opcodes ORG and END are used. Ignoring END\n"},
      {" org 0\n dat 0\n dat 1\n end 1\n", 1, nullptr},
      {" org 1\n dat 0\n dat 1\n end 0\n", 1, nullptr},
      {" org -1\n dat 0\n dat 1\n", 7999, "Warning:\n        Execution starts from outside"},
      {" dat 0\n dat 1\n end\n dat 2 junk }\n", 0, nullptr},
      {" dat 0\n dat 1\n end 1\n", 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    resetAll();
    Result r = assemble(std::string(";assert 1\n") + c.source);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.warrior->offset, c.offset);
    EXPECT_EQ(r.warrior->codeLength, 2);
    if (c.warning) {
      EXPECT_TRUE(r.err.starts_with(c.warning)) << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
  }
  // In this mode ORG itself is refused. The option is set by hand and must be put back, since
  // assemble does not reset the options and the last source uses ORG again.
  options.icws88 = 1;
  Result strict = assemble(";assert 1\n org 1\n dat #0\n dat #1\n");
  EXPECT_TRUE(strict.err.starts_with("Error in line 2: ' org 1'\n        Bad '88 format at token 'ORG'\n"));
  EXPECT_EQ(strict.status, 3);
  options.icws88 = 0;
  // A start that does not evaluate is an error at its line; after it no line is evaluated.
  Result bad = assemble(";assert 1\n org 1/0\n dat 0\n end 2/0\n");
  EXPECT_TRUE(bad.err.starts_with("Error in line 2: ' org 1/0'\n        Bad expression or division by zero\n"
                                  "\nSource:")) << bad.err;
  EXPECT_EQ(bad.status, 3);
}

TEST_F(AssembleTest, LineEndsPiecesAndNulBytes) {
  struct Case {
    std::string source;
    Code code;
    const char* err;  // start of the messages, or "" for none
  };
  std::string exact(255 - 6, ' ');
  const Case cases[] = {
      {";assert 1\r\n dat 1\r\n dat 2\r\n", {"DAT.F #0, $1", "DAT.F #0, $2"}, ""},
      {";assert 1\r dat 1\r dat 2\r", {"DAT.F #0, $1", "DAT.F #0, $2"}, ""},
      {";assert 1\n dat 1\n dat 2", {"DAT.F #0, $1", "DAT.F #0, $2"}, ""},
      {";assert 1\n\r\n\r\r\n jmp }", {}, "Error in line 5: ' jmp }'"},
      // A line of 255 characters is one piece; the next line keeps its number.
      {";assert 1\n dat 1" + exact + "\n jmp }\n", {}, "Error in line 3: ' jmp }'"},
      // A longer one is read in two pieces and counts twice.
      {";assert 1\n dat 1" + exact + "}\n jmp }\n", {}, "Error in line 3: '}'"},
      {";assert 1\n dat 1\0 dat 9\n dat 2\n"s, {"DAT.F #0, $1", "DAT.F #0, $2"}, ""},
      {"\0\0\0\n;assert 1\n dat 3\n"s, {"DAT.F #0, $3"}, ""},
      {";assert 1\n dat \x80\xff\n", {}, "Error in line 2: ' dat \x80\xff'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source.substr(0, 30));
    resetAll();
    Result r = assemble(c.source);
    EXPECT_EQ(r.code(), c.code);
    if (c.err[0] == 0) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
    }
  }
}

TEST_F(AssembleTest, UnreadableSources) {
  Result missing = assembleNamed("/nonexistent/war.red");
  EXPECT_EQ(missing.err, "Error:\n        Unable to open file '/nonexistent/war.red'\n");
  EXPECT_EQ(missing.status, 3);
  EXPECT_EQ(runStatus, 3);
  EXPECT_EQ(missing.warrior->name, "Unknown");

  {
    korvo::support::Scratch scratch;
    ASSERT_TRUE(scratch.ready());
    const std::string& dir = scratch.dir();
    // Whether a directory fails at opening or only at reading depends on the platform, so both
    // messages are accepted.
    Result folder = assembleNamed(dir);
    EXPECT_EQ(folder.status, 3);
    EXPECT_TRUE(folder.err == "Error:\n        Unable to read file '" + dir + "'\n" ||
                folder.err == "Error:\n        Unable to open file '" + dir + "'\n")
        << folder.err;
  }

  std::string binary;
  // 131 is odd, so 256 successive values of i give every byte value once; 4096 bytes hold the full
  // set 16 times, line ends and NULs among them.
  for (int i = 0; i < 4096; ++i) binary += char((i * 131 + 7) & 0xff);
  const std::string path = writeTemp(binary);
  files.push_back(path);
  // The first member of the pair is 0 only if no Abort left assembleFile; bad input has to come
  // back as status 3 instead.
  EXPECT_EQ(aborted([&] { EXPECT_EQ(assembleFile(path.c_str(), 0), 3); }).first, 0);
}

TEST_F(AssembleTest, NinthBadLineStopsTheProgram) {
  std::string source = ";assert 1\n";
  for (int i = 0; i < 9; ++i) source += std::string(" jmp }") + std::to_string(i) + "\n";
  std::string path = writeTemp(source);
  files.push_back(path);
  // The abort comes back as the status; nothing after it is printed.
  int status = 0;
  // aborted serves here to capture standard error. Should the abort escape assembleFile, status
  // would keep its 0 and the next check would fail.
  const std::string err = aborted([&] { status = assembleFile(path.c_str(), 0); }).second;
  EXPECT_EQ(status, 3);
  EXPECT_TRUE(err.ends_with("Error in line 10: ' jmp }8'\n        Improper placement of '}'\n\n"
                            "Too many errors or warnings.\nProgram aborted.\n"))
      << err;
  // The last line, " jmp }8" with its newline, is 8 characters long; without it eight errors
  // remain, the assembly runs to its end and the summary is printed.
  source.resize(source.size() - 8);
  Result eight = assemble(source);
  EXPECT_EQ(eight.status, 3);
  EXPECT_TRUE(eight.err.ends_with("Number of errors: 8\n\n"));
}

TEST_F(AssembleTest, RegistersAndPredefinedConstantsAfterAWarrior) {
  // The 5 set beforehand and the 7 assigned in the source must both be gone afterwards: q
  // evaluates to 0. The assignment itself yields 7 as the operand, and register names ignore case.
  setRegister('Q', 5);
  Result r = assemble(";assert 1\n dat q=7\n");
  EXPECT_EQ(r.code(), Code{"DAT.F #0, $7"});
  int32_t value = -1;
  EXPECT_EQ(evaluate("q", value), 0);
  EXPECT_EQ(value, 0);
  ASSERT_NE(findSymbol("CORESIZE"), nullptr);
  // With a predefined constant at the head of the symbol list, no label of the warrior stands in
  // front of it; the line lists are empty as well.
  EXPECT_EQ(findSymbol("ROUNDS"), asmState.symbols.get());
  EXPECT_EQ(asmState.lists[RAW_LINES].head, nullptr);
  EXPECT_EQ(asmState.sourceLines, nullptr);
}

// Edits single cells of an 8000-cell core the way the debugger does. SetUp fills the core with the
// fill instruction, which prints as DAT.F $0, $0, so an untouched cell can be recognized after a
// refused edit. The edit helper returns assembleText's result: 1 when an instruction was written,
// 0 when the text was accepted or ignored without one, -1 on an error. Labels, texts and tracing
// persist from one edit to the next within a test.
class AssembleTextTest : public AsmTest {
 protected:
  void SetUp() override {
    AsmTest::SetUp();
    core.assign(8000, sim::fillInstruction);
  }
  int edit(const char* text, int32_t address, std::string* err = nullptr) {
    std::string buffer = text;
    // assembleText gets a writable buffer and changes it in place, so it works on a copy with room
    // beyond the text.
    buffer.resize(600);
    ::testing::internal::CaptureStderr();
    int n = assembleText(buffer.data(), &core[size_t(address)], address);
    std::string printed = ::testing::internal::GetCapturedStderr();
    if (err) *err = printed;
    return n;
  }
  std::vector<sim::Instruction> core;
};

TEST_F(AssembleTextTest, WritesCellsAtTheAddress) {
  std::string err;
  EXPECT_EQ(edit("jmp 0", 100), 1);
  EXPECT_EQ(cellText(core[100]), "JMP.B $0, $0");
  EXPECT_EQ(edit("x jmp x", 200), 1);
  EXPECT_EQ(cellText(core[200]), "JMP.B $0, $0");
  EXPECT_EQ(findSymbol("x")->value, 200);
  EXPECT_EQ(edit("x mov x, 2", 300, &err), 0);
  EXPECT_EQ(err, "Warning in line 300: 'x mov x, 2'\n        Ignored, redefinition of label 'x'\n");
  // x still stands at 200 from the earlier edit, so seen from 205 it is -5, stored as 8000 - 5 =
  // 7995.
  EXPECT_EQ(edit("mov x, 2", 205), 1);
  EXPECT_EQ(cellText(core[205]), "MOV.I $7995, $2");
  // CURLINE is replaced by the address itself, not by a distance: at cell 100 the operand becomes
  // 100.
  EXPECT_EQ(edit("jmp CURLINE", 100), 1);
  EXPECT_EQ(cellText(core[100]), "JMP.B $100, $0");
  EXPECT_EQ(edit("org 5", 100), 0);
  EXPECT_EQ(edit("3", 100, &err), -1);
  EXPECT_EQ(err, "Error:\n        Unrecognized or improper placement of token: '3'\n");
  EXPECT_EQ(edit("", 100, &err), -1);
  EXPECT_EQ(err, "Error:\n        Unrecognized or improper placement of token: ''\n");
  EXPECT_EQ(edit("dat 7999, CORESIZE", 7999), 1);
  EXPECT_EQ(cellText(core[7999]), "DAT.F $7999, $0");
  EXPECT_EQ(edit("jmp }", 10, &err), -1);
  EXPECT_EQ(err, "Error in line 10: 'jmp }'\n        Improper placement of '}'\n");
  EXPECT_EQ(cellText(core[10]), "DAT.F $0, $0");
  // Unlike a whole source, an empty operand text here is no 0: it does not evaluate.
  EXPECT_EQ(edit("mov <, 1", 11, &err), -1);
  EXPECT_EQ(err, "Error in line 11: 'mov <, 1'\n        Bad expression or division by zero\n");
  EXPECT_EQ(cellText(core[11]), "DAT.F $0, $0");
}

TEST_F(AssembleTextTest, TextsDefinedEarlierStayUsable) {
  std::string err;
  EXPECT_EQ(edit(" equ dat 2", 0, &err), 0);
  EXPECT_EQ(err, "Warning in line 0: ' equ dat 2'\n"
                 "        Attempting to append a string to an undefined label\n");
  EXPECT_EQ(edit("twin equ spl 1", 0), 0);
  EXPECT_EQ(edit("both equ twin\n", 0), 0);
  // Expands in two steps, both to twin to "spl 1", from definitions whose own edits returned 0 and
  // wrote no instruction.
  EXPECT_EQ(edit("both", 7999), 1);
  EXPECT_EQ(cellText(core[7999]), "SPL.B $1, $0");
  // The block limits count from the start of the pass, not from cell 0: far
  // up the core this block still starts, and finds no ROF.
  EXPECT_EQ(edit("for 3", 7000, &err), 0);
  EXPECT_EQ(err, "Warning:\n        Unclosed ROF\n");
}

TEST_F(AssembleTextTest, CutsTheCommentAndRefusesOverlongTexts) {
  // Calls assembleText directly, since edit keeps its buffer to itself and the cut made in place
  // is what is checked here. The blank before the semicolon stays.
  std::string buffer = "mov 1,2 ; note";
  buffer.resize(600);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(assembleText(buffer.data(), &core[5], 5), 1);
  ::testing::internal::GetCapturedStderr();
  EXPECT_STREQ(buffer.c_str(), "mov 1,2 ");
  std::string err;
  std::string longText = "dat " + std::string(300, '1');
  EXPECT_EQ(edit(longText.c_str(), 6, &err), -1);
  EXPECT_EQ(err, "Error:\n        Buffer overflow. Substitution is too complex\n");
  EXPECT_EQ(cellText(core[6]), "DAT.F $0, $0");
  // The 400 characters of comment are cut before the length matters, so this passes where the
  // 304-character operand text above was refused.
  std::string withComment = "dat 1 ;" + std::string(400, 'c');
  EXPECT_EQ(edit(withComment.c_str(), 6), 1);
  EXPECT_EQ(edit(";name Edited", 6), 0);
  EXPECT_EQ(simState.warriors[0].name, "Edited");
  // The directive writes no cell but stays in force for the next edit, whose instruction then
  // carries the mark.
  EXPECT_EQ(edit(";trace", 6), 0);
  EXPECT_EQ(edit("dat 1", 7), 1);
  EXPECT_EQ(core[7].flags, 1);
  // Inside the debugger the mode it hands back decides; a marked edit arms nothing.
  EXPECT_EQ(simState.debugMode, 0);
}

}  // namespace
