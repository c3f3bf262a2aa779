// tests/asm/preprocess_test.cpp - pass 1 through whole sources: labels, EQU
// texts, FOR blocks, concatenation, CURLINE, ;assert and the line limits.
#include "asm/preprocess.h"

#include "asm_fixture.h"

using namespace korvo;
using namespace korvo::assembler;
using namespace korvo::assembler::testing;

namespace {

using Code = std::vector<std::string>;

// Checks label, EQU and FOR expansion by assembling whole sources and comparing the resulting
// cells, messages and status, not by calling the pass on its own. Small tables cover ordinary
// expansions and messages; the later tests push nesting, repetition, line length and substitution
// work up to and past their bounds, where the assembler has to stop with a message or skip ahead
// instead of running on. Many sources get ";assert 1" put in front, which avoids the
// missing-assert warning and moves the reported line numbers up by one.
class PreprocessTest : public AsmTest {};

TEST_F(PreprocessTest, WorkedExampleWithVerboseListing) {
  options.verboseAssembly = 1;
  Result r = assemble(
      ";assert CORESIZE==8000\n"
      "idx for 2\n"
      "l&idx dat idx, CURLINE\n"
      " rof\n"
      "k for 0\n"
      " dat 9,9\n"
      "rof\n"
      " jmp l02\n"
      " end l01\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.code(), (Code{"DAT.F $1, $0", "DAT.F $2, $1", "JMP.B $7999, $0"}));
  EXPECT_EQ(r.warrior->offset, 0);
  // Start, middle and end of the output are compared separately, which leaves the predefined
  // constants listed between ROUNDS and CORESIZE open.
  const std::string middle =
      "***END*OF*PASS***\n\n"
      "Parameter checking:\n"
      "Current parameter for ';assert': 8000==8000\n"
      "Current parameter for FOR: 2\n"
      "Current parameter for FOR: 0\n"
      "\nAfter pass 1\n"
      "Instruction (physical line, instr):\n\n"
      "(    3) DAT 01,0\n"
      "(    3) DAT 02,1\n"
      "(    8) JMP -1\n"
      "(    9) END 0\n"
      "\n***END*OF*PASS***\n\n"
      "Label references:\n"
      "Group label(s):\nl02 \nReference:\n(LABEL):    1\n\n"
      "Group label(s):\nl01 \nReference:\n(LABEL):    0\n\n"
      "Group label(s):\nROUNDS \nReference:\n(TEXT):\n1\n\n";
  EXPECT_NE(r.err.find(middle), std::string::npos) << r.err;
  EXPECT_TRUE(r.err.ends_with("Group label(s):\nCORESIZE \nReference:\n(TEXT):\n8000\n\n"
                               "***END*OF*CHART***\n\n"));
  EXPECT_TRUE(r.err.starts_with("After pass 0\nInstruction (physical line, instr):\n\n"
                                "(    1) ;assert CORESIZE==8000\n(    2) idx for 2\n"));
}

TEST_F(PreprocessTest, ExpandedTexts) {
  struct Case {
    const char* source;
    Code code;
  };
  // Labels become distances from the line using them: "jmp start" at cell 1 is -1, stored as 7999.
  // With one operand DAT fills its B field and gets #0 as A, while JMP and SPL fill A. A continued
  // EQU yields one instruction per line, nested counters run innermost fastest, and a skipped FOR
  // takes the block inside it along to the matching ROF. Seven labels on one declaration are still
  // accepted.
  const Case cases[] = {
      {"start mov 0, 1\n jmp start\n", {"MOV.I $0, $1", "JMP.B $7999, $0"}},
      {"a\nb: jmp a\n jmp b\n", {"JMP.B $0, $0", "JMP.B $7999, $0"}},
      {"lab: jmp lab\n", {"JMP.B $0, $0"}},
      {" jmp next\nnext dat 1\n", {"JMP.B $1, $0", "DAT.F #0, $1"}},
      {"step equ 4\n mov step, step+1\n", {"MOV.I $4, $5"}},
      {"x equ mov 0,1\n equ dat 0,0\n x\n", {"MOV.I $0, $1", "DAT.F $0, $0"}},
      {"two equ 1, 2\n mov two\n", {"MOV.I $1, $2"}},
      {"op equ jmp\n op 0\n", {"JMP.B $0, $0"}},
      {"i for 2\nj for 2\n mov i, j\n rof\n rof\n",
       {"MOV.I $1, $1", "MOV.I $1, $2", "MOV.I $2, $1", "MOV.I $2, $2"}},
      {"n for 3\n dat n\n rof\n", {"DAT.F #0, $1", "DAT.F #0, $2", "DAT.F #0, $3"}},
      {"z for 0\nfor 2\n dat 1\nrof\nrof\n dat 2\n", {"DAT.F #0, $2"}},
      {"curline dat curline, CURLINE\n", {"DAT.F $0, $0"}},
      {" dat 0\n dat CURLINE, CURLINE+1\n", {"DAT.F #0, $0", "DAT.F $1, $2"}},
      {"c for 2\nl&c dat l01, l02\n rof\n", {"DAT.F $0, $1", "DAT.F $7999, $0"}},
      {" org 1\n dat 0\n dat 1\n", {"DAT.F #0, $0", "DAT.F #0, $1"}},
      {"mov.ab#1,2\n", {"MOV.AB #1, $2"}},
      {"a b c d e f g dat a, g\n", {"DAT.F $0, $0"}},
      {"x equ 5\nx2 equ x*x\n dat x2\n", {"DAT.F #0, $25"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    resetAll();
    Result r = assemble(std::string(";assert 1\n") + c.source);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.code(), c.code);
  }
}

TEST_F(PreprocessTest, MessagesOfPass1) {
  struct Case {
    const char* source;
    const char* err;
    int status;
  };
  // The rows number their lines from 1 as written, without the ;assert put in front. Warnings
  // alone leave status 0, errors give 3. A count that does not evaluate opens no block, so its ROF
  // is reported too. The eighth label of a declaration is the first one refused.
  const Case cases[] = {
      {"a equ b\nb equ a\n mov a, 0\n",
       "Error in line 2: 'b equ a'\n        Recursive reference of label 'a'\n"
       "Error in line 3: ' mov a, 0'\n        Unrecognized or improper placement of token: ','\n"
       "Warning:\n        No instructions\n",
       3},
      {"z dat 0,0\nz dat 1,1\n",
       "Warning in line 2: 'z dat 1,1'\n        Ignored, redefinition of label 'z'\n", 0},
      {" mov z&q, 0\nz dat 0\n",
       "Error in line 1: ' mov z&q, 0'\n        Unable to derefer and concatenate symbol 'q'\n", 3},
      {" rof\n dat 0\n", "Error in line 1: ' rof'\n        Unopened FOR\n", 3},
      {"for 1/0\n dat 0\nrof\n",
       "Error in line 1: 'for 1/0'\n        Bad expression or division by zero\n"
       "Error in line 3: 'rof'\n        Unopened FOR\n",
       3},
      {"for 2\n dat 0\n", "Warning:\n        Unclosed ROF\n", 0},
      {" equ 5\n dat 0\n",
       "Warning in line 1: ' equ 5'\n        Attempting to append a string to an undefined label\n", 0},
      {"CURLINE dat 0,0\n",
       "Error in line 1: 'CURLINE dat 0,0'\n        CURLINE is a reserved keyword\n"
       "Warning:\n        No instructions\n",
       3},
      {" dat 0\n 5\n", "Error in line 2: ' 5'\n        Unrecognized or improper placement of token: '5'\n",
       3},
      {" mov mov, 0\n", "Error in line 1: ' mov mov, 0'\n        Improper placement of 'mov'\n"
                       "Warning:\n        No instructions\n", 3},
      {" dat 0, rof\n", "Error in line 1: ' dat 0, rof'\n        Improper placement of 'rof'\n"
                        "Warning:\n        No instructions\n", 3},
      {" dat 0, for 2\n", "Error in line 1: ' dat 0, for 2'\n        Improper placement of 'for'\n"
                          "Warning:\n        No instructions\n", 3},
      {" dat Equ 1\n", "Error in line 1: ' dat Equ 1'\n        Improper placement of 'Equ'\n"
                       "Warning:\n        No instructions\n", 3},
      {"a b c d e f g h dat 0\n",
       "Error in line 1: 'a b c d e f g h dat 0'\n"
       "        Too many labels for a declaration (last: 'h')\n",
       3},
      {" dat 0\nleft over\n",
       "Warning:\n        Discarding these labels: 'over left'\n", 0},
      // A predefined constant at declaration position names the line using it.
      {"CORESIZE dat 0\n dat 1\n",
       "Error in line 1: 'CORESIZE dat 0'\n"
       "        Unrecognized or improper placement of token: '8000'\n",
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    resetAll();
    Result r = assemble(std::string(";assert 1\n") + c.source);
    // Line numbers above count the ;assert line too.
    std::string err = r.err.substr(0, std::min(r.err.size(), r.err.find("\nSource:")));
    std::string expected = c.err;
    for (size_t at = 0; (at = expected.find("in line ", at)) != std::string::npos;) {
      // Steps over the 8 characters of "in line " to the digits; the next search starts there, so
      // the same place is not found again.
      at += 8;
      size_t end = expected.find(':', at);
      int n = std::stoi(expected.substr(at, end - at));
      expected.replace(at, end - at, std::to_string(n + 1));
    }
    EXPECT_EQ(err, expected);
    EXPECT_EQ(r.status, c.status);
  }
}

TEST_F(PreprocessTest, AssertOutcomes) {
  Result ok = assemble(";assert 1\n mov 0, 1\n");
  EXPECT_EQ(ok.err, "");
  EXPECT_EQ(ok.status, 0);

  // A missing ;assert is only a warning: the status stays 0 and the code is still produced.
  Result missing = assemble(" mov 0, 1\n");
  EXPECT_EQ(missing.err,
            "Warning:\n        Missing ';assert'. Warrior may not work with the current setting\n"
            "\nSource: filename '" + files.back() + "'\nNumber of warnings: 1\n\n");
  EXPECT_EQ(missing.status, 0);
  EXPECT_EQ(missing.code(), Code{"MOV.I $0, $1"});

  Result fails = assemble(";assert CORESIZE == 4000\n mov 0, 1\n");
  EXPECT_TRUE(fails.err.starts_with(
      "Error in line 1: ';assert CORESIZE == 4000'\n        Assertion in this line fails\n"));
  EXPECT_EQ(fails.status, 3);

  // An ;assert that cannot be evaluated does not count as one, so the warning about the missing
  // ;assert follows its own.
  Result invalid = assemble(";assert (\n mov 0, 1\n");
  EXPECT_TRUE(invalid.err.starts_with(
      "Warning in line 1: ';assert ('\n        Invalid ';assert' parameter\n"
      "Warning:\n        Missing ';assert'. Warrior may not work with the current setting\n"));
  // An ;assert after an instruction's comment is never seen.
  Result hidden = assemble(" mov 0, 1 ;assert 1\n");
  EXPECT_NE(hidden.err.find("Missing ';assert'"), std::string::npos);
}

TEST_F(PreprocessTest, CommentLinesBetweenEquContinuationsAreObeyed) {
  // The two directives between the EQU lines take effect, yet " equ dat 0, 0" still continues x.
  // The ;trace is what sets the flag on the first instruction.
  Result r = assemble(
      "x equ mov 0, 1\n"
      ";assert CORESIZE > 0\n"
      ";trace\n"
      " equ dat 0, 0\n"
      " x\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.code(), (Code{"MOV.I $0, $1", "DAT.F $0, $0"}));
  EXPECT_EQ(r.warrior->instructions[0].flags, 1);
  // Nothing is put in front of this source, so the failing ;assert keeps its own number, 2.
  Result failing = assemble("x equ 1\n;assert 0\n equ 2\n dat x\n");
  EXPECT_NE(failing.err.find("Error in line 2: ';assert 0'\n        Assertion in this line fails\n"),
            std::string::npos);
}

TEST_F(PreprocessTest, FailedTextExpansionRestartsAtDeclaration) {
  // The line of a multi-line text's inner lines names the EQU line holding it.
  Result r = assemble(";assert 1\nx equ dat 0\n equ 7\n x, 1\n");
  EXPECT_TRUE(r.err.starts_with(
      "Error in line 3: ' equ 7'\n        Unrecognized or improper placement of token: '7'\n"))
      << r.err;
  EXPECT_EQ(r.status, 3);
}

TEST_F(PreprocessTest, RepeatedBodyMessagesAreCountedOnce) {
  Result r = assemble(";assert 1\nfor 3\n jmp }\nrof\n");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err.substr(r.err.find("\nSource:")),
            "\nSource: filename '" + files.back() + "'\n"
            "Number of errors: 3\n"
            "Duplicate errors/warnings found in line 3 (3)\n\n");
}

TEST_F(PreprocessTest, ExpansionOverflowsAt255Characters) {
  std::string digits(40, '7');
  // Seven texts of 40 digits and six plus signs make 286 characters, past 255. Six texts with five
  // signs make 245, or 250 with " dat " in front, and fit. The message names the line of the EQU,
  // not the line using it.
  Result r = assemble(";assert 1\nbig equ " + digits + "\n dat big+big+big+big+big+big+big\n");
  EXPECT_TRUE(r.err.starts_with("Error in line 2: 'big equ " + digits +
                                "'\n        Buffer overflow. Substitution is too complex\n"));
  EXPECT_EQ(r.status, 3);
  Result fits = assemble(";assert 1\nbig equ " + digits + "\n dat big+big+big+big+big+big\n");
  // Checks only that the overflow message is absent, since the value of such long numbers is not
  // the point here.
  EXPECT_EQ(fits.err.find("Buffer overflow"), std::string::npos);
}

TEST_F(PreprocessTest, HugeAndDeepBlocksEndAtOnce) {
  struct Case {
    std::string source;
    const char* message;  // expected in the output, or nullptr for none
    int status;
  };
  std::string nested, skipped;
  // Wraps the block around itself 100 times, so running it literally would take 2^100 innermost
  // rounds; the test can only finish if empty blocks are cut short.
  for (int i = 0; i < 100; ++i) nested = "for 2\n" + nested + "rof\n";
  for (int i = 0; i < 300; ++i) skipped = "for 1\n" + skipped + "rof\n";
  // The outer count of 0 skips 300 nested blocks, which requires matching 300 inner ROFs before
  // the outer one.
  skipped = "for 0\n" + skipped + "rof\n dat 0\n";
  // Blocks that produce nothing end without a message, even at 70000 times 70000 rounds. With an
  // instruction in the body the 500-line limit ends the huge loop; with only a label in it, the
  // labels pile up for one declaration until they are too many.
  const Case cases[] = {
      {"for 65535\nrof\n dat 0\n", nullptr, 0},
      {"for 1000000000\n dat 0\nrof\n", "Lines generated by the source exceed the limit 500", 3},
      {"for 1000000000\nx\nrof\n dat 0\n", "Too many labels", 3},
      {nested + " dat 0\n", nullptr, 0},
      {skipped, nullptr, 0},
      {"for 70000\nfor 70000\nrof\nrof\n dat 0\n", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source.substr(0, 40));
    resetAll();
    Result r = assemble(";assert 1\n" + c.source);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.message) {
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err, "");
      // The DAT behind the block proves that reading went on after it and that the block itself
      // added no code.
      EXPECT_EQ(r.code(), Code{"DAT.F #0, $0"});
    }
  }
}

// Each of the 60000 rounds passes two lines, the directive and the ROF, 120000 together. That is
// beyond the bound, so "for 1" is left out with its DAT 1, while the plain line after it is still
// assembled.
TEST_F(PreprocessTest, CutBlocksAreSkippedAfterTheLimit) {
  // After 100 000 expanded lines a block that has not started is left out.
  Result r = assemble(";assert 1\nfor 60000\n;trace off\nrof\nfor 1\n dat 1\nrof\n dat 2\n");
  EXPECT_EQ(r.code(), Code{"DAT.F #0, $2"});
  // Below the limit it runs.
  Result below = assemble(";assert 1\nfor 100\nrof\nfor 1\n dat 1\nrof\n dat 2\n");
  EXPECT_EQ(below.code(), (Code{"DAT.F #0, $1", "DAT.F #0, $2"}));
}

TEST_F(PreprocessTest, NestedTextsStopAtOneHundred) {
  std::string chain;
  // Each text holds only the name of the next, so t1 leads through 3001 nested texts before a
  // number is reached.
  for (int i = 1; i <= 3000; ++i)
    chain += std::string("t") + std::to_string(i) + std::string(" equ t") + std::to_string(i + 1) + "\n";
  chain += "t3001 equ 1\n";
  Result deep = assemble(";assert 1\n" + chain + " dat t1\n");
  EXPECT_NE(deep.err.find("Buffer overflow. Substitution is too complex"), std::string::npos);
  EXPECT_EQ(deep.status, 3);

  std::string shallow;
  // 99 links and t100 make exactly 100 nested texts, the deepest chain that still expands without
  // a message.
  for (int i = 1; i <= 99; ++i)
    shallow += std::string("t") + std::to_string(i) + std::string(" equ t") + std::to_string(i + 1) + "\n";
  shallow += "t100 equ 6\n";
  Result fits = assemble(";assert 1\n" + shallow + " dat t1\n");
  EXPECT_EQ(fits.err, "");
  EXPECT_EQ(fits.code(), Code{"DAT.F #0, $6"});

  // Forward references reach pass 2 unexpanded; a chain there must not run deep either.
  std::string forward = ";assert 1\n dat t1\n";
  // Here the texts are defined after the line using them, so t1 is still unknown when pass 1 reads
  // the DAT.
  for (int i = 1; i <= 3000; ++i)
    forward += std::string("t") + std::to_string(i) + std::string(" equ t") + std::to_string(i + 1) + "\n";
  forward += "t3001 equ 1\n";
  Result late = assemble(forward);
  EXPECT_NE(late.err.find("Buffer overflow. Substitution is too complex"), std::string::npos);
}

// a0 is "1", each next text two of the one before: expanding aN takes 2^(N+1) - 1
// text expansions, far more than any real source's line.
std::string doublingTexts(int last) {
  std::string texts = "a0 equ 1\n";
  // Each text names the previous one twice, so the work doubles per level while the source grows
  // by one short line: a1 takes 3 expansions, a2 takes 7, a3 takes 15.
  for (int i = 1; i <= last; ++i)
    texts += "a" + std::to_string(i) + " equ a" + std::to_string(i - 1) + " a" + std::to_string(i - 1) + "\n";
  return texts;
}

TEST_F(PreprocessTest, SubstitutionStepsOfALineAreBounded) {
  // The bound is 2^22. a21 takes 2^22 - 1 = 4194303 expansions and stays one below it; a22 would
  // take 2^23 - 1 = 8388607 and is given up on the way.
  const std::string lineGivenUp = "        Substitution takes over 4194304 steps, rest of line ignored\n";
  // This bound is twice that of a line, so two lines given up at 4194304 steps reach it together;
  // the second one then reports the source as given up instead of the line.
  const std::string sourceGivenUp =
      "        Substitution of the source takes over 8388608 steps, rest of source ignored\n";
  struct Case {
    const char* what;
    std::string source;  // after ";assert 1" and the texts a0 .. a22 (lines 2 to 24)
    std::vector<std::string> present, absent;
  };
  const Case cases[] = {
      {"one step below the bound: only the messages of the expansion itself",
       " dat a21, 0\n", {}, {"steps"}},
      {"past it the line is given up, the next line is read",
       " dat a22, 0\n jmp }, nowhere\n",
       {"Error in line 25: ' dat a22, 0'\n" + lineGivenUp, "Error in line 26: ' jmp }, nowhere'\n"},
       {sourceGivenUp}},
      {"a FOR count given up leaves its block out",
       "for a22\n dat 1\nrof\n jmp }, nowhere\n",
       {"Error in line 25: 'for a22'\n" + lineGivenUp, "Error in line 28: ' jmp }, nowhere'\n"},
       {"Unopened FOR", "Unclosed ROF"}},
      {"lines given up add up to the bound of the source; nothing after it is read",
       " dat a22, 0\n dat a22, 0\n jmp }, nowhere\n",
       {"Error in line 25: ' dat a22, 0'\n" + lineGivenUp,
        "Error in line 26: ' dat a22, 0'\n" + sourceGivenUp},
       {"line 27"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetAll();
    Result r = assemble(";assert 1\n" + doublingTexts(22) + c.source);
    EXPECT_EQ(r.status, 3);
    for (const std::string& text : c.present) EXPECT_NE(r.err.find(text), std::string::npos) << r.err;
    for (const std::string& text : c.absent) EXPECT_EQ(r.err.find(text), std::string::npos) << r.err;
  }
  // The given-up line of one assembly does not weigh on the next.
  resetAll();
  Result again = assemble(";assert 1\n" + doublingTexts(3) + " dat a0, a0\n");
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(again.code(), Code{"DAT.F $1, $1"});
}

TEST_F(PreprocessTest, ManyLabelledLinesAndLineNumbers) {
  std::string source = ";assert 1\n";
  // As many as fit in the largest source a warrior may have.
  for (int i = 0; i < 55000; ++i) source += std::string("l") + std::to_string(i) + std::string(" dat l") + std::to_string(i) + "\n";
  source += " jmp }\n";
  // The source comes to 967797 bytes. Checking it against the 1 MiB bound first makes sure that
  // the error below comes from the number of lines and not from the size.
  ASSERT_LE(source.size(), 1048576u);
  Result r = assemble(source);
  EXPECT_EQ(r.status, 3);
  EXPECT_TRUE(r.err.starts_with("Error:\n        Lines generated by the source exceed"));
  // Past 65 535 lines the numbers stay right.
  std::string tall = ";assert 1\n" + std::string(70000, '\n') + " jmp }\n";
  Result t = assemble(tall);
  EXPECT_TRUE(t.err.starts_with("Error in line 70002: ' jmp }'\n"));
}

}  // namespace
