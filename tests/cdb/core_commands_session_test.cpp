// list, edit, fill, search and trace on a stopped battle.
#include <string>

#include "cdb/debugger.h"
#include "views_fixture.h"

namespace korvo::cdb::testing {
namespace {


// The prompt carries no newline and typed answers are not echoed, so page breaks add nothing to
// countLines; the tests look for this text instead.
const char* const pagePrompt = " RET for more, q to quit, a for all ";

// The search resumes one character after each hit, so overlapping matches count separately: "aa"
// is found twice in "aaa".
int occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// The opcode field packs the operation times 8 plus the modifier. The whole cell equals what the
// answer "mov 0,1" assembles to, so the edit and fill tests can compare complete cells against it.
constexpr sim::Instruction movCell = {sim::OP_MOV * 8 + sim::MOD_I, 0, sim::MODE_DIRECT,
                                      sim::MODE_DIRECT, 0, 1};
// The trailing blanks matter, because listings are compared exactly. On a marked cell the last of
// them gives way to "T".
const char* const movText = "MOV.I  $     0, $     1     ";
const char* const jmpText = "JMP.B  $     0, $     0     ";

class CoreCommands : public StoppedBattle {};

TEST_F(CoreCommands, SearchFromTheCurrentPosition) {
  cell(250) = movCell;
  // A miss leaves "." where it was, so found equals dot in both "zzz" rows. "0001?" started from 0
  // runs on to 00010, the first address whose digits begin with 0001.
  const struct { int32_t dot; const char* pattern; int32_t found; } cases[] = {
      {100, "mov", 250},
      {300, "MOV", 250},    // round past the last address
      {250, "mov", 250},    // "." itself is never visited
      {100, "zzz", 100},
      {0, "zzz", 0},
      {0, "0001?", 10},     // matched by its address digits
      {7990, "0000?", 0},
      {100, "", 101},       // the first position visited
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    coreView(c.dot);
    std::string shown = output([&] { searchPattern(c.pattern); });
    EXPECT_EQ(cdbState.view.position, c.found);
    char line[256];
    formatViewLine(c.found, line);
    // A miss prints the current line again, so the expected text comes from c.found whether or not
    // the pattern matched.
    EXPECT_EQ(shown, line);
  }
}

TEST_F(CoreCommands, SearchInTheQueueViewsSeesTheirColumns) {
  setBattle(8000, 3, 10);
  setQueue(0, {100}, 20);
  setQueue(1, {200}, 10);
  setQueue(2, {300}, 0);
  warriorView(0);
  // A position in this view is a warrior number, and the line begins with it. The search therefore
  // ends at position 2, although that warrior's process stands at address 300.
  EXPECT_EQ(output([&] { searchPattern("#2"); }), "#2 :  00300   \n");
  EXPECT_EQ(cdbState.view.position, 2);
  setQueue(0, {100, 101, 102}, 20);
  processView(0, 0);
  cell(102) = movCell;
  EXPECT_EQ(output([&] { searchPattern("mov"); }), std::string("2   ->00102   ") + movText + "\n");
  EXPECT_EQ(cdbState.view.position, 2);
  processView(0, 2);  // round from the last position to the first
  // Position 0 is visited first and fails, because the 1 in its address 00100 is not followed by
  // "->". Position 1 is next and matches by its own number.
  output([&] { searchPattern("1   ->"); });
  EXPECT_EQ(cdbState.view.position, 1);
}

TEST_F(CoreCommands, ListWrapsAndLeavesDotAtTheEnd) {
  coreView(0);
  std::string shown = output([&] { listPositions(7990, 10); });
  // Ten lines for 7990 to 7999 and eleven for 0 to 10. That is less than a page of 23, hence no
  // prompt below.
  EXPECT_EQ(countLines(shown), 21);
  EXPECT_EQ(shown.substr(0, 9), "07990   \n");
  EXPECT_EQ(shown.substr(shown.size() - 9), "00010   \n");
  EXPECT_EQ(occurrences(shown, pagePrompt), 0);
  EXPECT_EQ(cdbState.view.position, 10);
  // A process-queue view of one process has one position whatever is asked.
  setQueue(0, {100}, 50);
  processView(0, 0);
  // The positions are reduced into the view before the call: with a view size of 1, position 5
  // becomes 0 and the run is a single line.
  EXPECT_EQ(output([&] { listPositions(reduceIntoView(0), reduceIntoView(5)); }),
            "0   ->00100   \n");
}

TEST_F(CoreCommands, ListPagesEveryTwentyThreeLines) {
  coreView(0);
  // l 10,5: the whole core from 10 round to 5, a prompt after every page,
  // none before the last line. Return alone answers each prompt.
  feedInput(std::string(400, '\n'));
  std::string shown = output([&] { listPositions(10, 5); });
  // The run covers 8000 - 10 + 5 + 1 = 7996 lines. 347 full pages take 7981 of them, and the last
  // 15 lines follow the final prompt. The 400 newlines fed above are more than enough answers.
  EXPECT_EQ(occurrences(shown, pagePrompt), 347);
  EXPECT_EQ(countLines(shown), 7996);
  EXPECT_EQ(shown.find(pagePrompt), 23 * 9u);  // after a first page of 23
  EXPECT_EQ(cdbState.view.position, 5);

  // The range 0 to 100 has 101 lines and would prompt four times if each prompt got a plain
  // return. "q" stops after the first 23 lines, while "a" lets the other 78 through.
  const struct { const char* answer; int lines; } answers[] = {
      {"q\n", 23 + 1},  // the listing ends with a newline
      {"a\n", 101},     // the rest without asking again
      {"  A\n", 101},
  };
  for (const auto& a : answers) {
    SCOPED_TRACE(a.answer);
    // The state is replaced before coreView is called, because the view is part of CdbState and
    // would be lost the other way round.
    cdbState = CdbState{};
    coreView(0);
    feedInput(a.answer);
    std::string page = output([&] { listPositions(0, 100); });
    EXPECT_EQ(occurrences(page, pagePrompt), 1);
    EXPECT_EQ(countLines(page), a.lines);
  }
}

TEST_F(CoreCommands, ListWithAPrefixNeverPages) {
  cdbState.outputMode = 1;  // "@": to the log only, and no log is open
  coreView(0);
  feedInput("q\n");  // a page prompt would be forced onto the screen
  // 101 lines are well over one page, so the missing prompt is due to the output mode and not to a
  // short listing.
  std::string shown = output([&] { listPositions(0, 100); });
  EXPECT_EQ(shown, "");
}

TEST_F(CoreCommands, EditOneAnswerPerPosition) {
  coreView(0);
  cell(100).flags = 1;
  feedInput("jmp 0\n");
  std::string shown = output([&] { editPositions(100, 100); });
  // The second "00100   " is the prompt for the answer. As the typed newline is not echoed, the
  // line showing the new instruction continues right behind it.
  EXPECT_EQ(shown, std::string("00100   DAT.F  $     0, $     0    T\n00100   00100   ") +
                       jmpText + "\n");
  EXPECT_EQ(cell(100).opcode, sim::OP_JMP * 8 + sim::MOD_B);
  EXPECT_EQ(cell(100).flags, 0);  // a plain instruction loses the mark
  EXPECT_EQ(cdbState.view.position, 100);
}

TEST_F(CoreCommands, EditThroughAChain) {
  coreView(0);
  // The edit command and its answers on one line: the answers are the links.
  feedInput("e 7999,1~jmp 0~   ~mov 0,1\n");
  // The command link has to be taken off the chain first. If it stayed, editPositions would read
  // it as the answer for 7999 and the later answers would shift by one position.
  ASSERT_EQ(readLink(), "e 7999,1");
  std::string shown = output([&] { editPositions(7999, 1); });
  EXPECT_EQ(occurrences(shown, "(cdb)"), 0);
  EXPECT_EQ(cell(7999).opcode, sim::OP_JMP * 8 + sim::MOD_B);
  EXPECT_EQ(cell(0), sim::fillInstruction);  // a blank answer leaves it
  EXPECT_EQ(cell(1), movCell);
  // Two lines for each of the positions 7999, 0 and 1: the cell before the answer and after it.
  // The blank answer at 0 prints its second line too.
  EXPECT_EQ(countLines(shown), 6);
  EXPECT_EQ(cdbState.view.position, 1);
}

TEST_F(CoreCommands, EditEndsAtAnAnswerThatDoesNotAssemble) {
  coreView(0);
  feedInput("e 10,12~jmp 0~frob 1~jmp 0\n");
  ASSERT_EQ(readLink(), "e 10,12");
  std::string shown = output([&] { editPositions(10, 12); });
  // An answer that fails does not undo earlier ones: cell 10 keeps its JMP, and the third answer
  // never reaches cell 12.
  EXPECT_EQ(cell(10).opcode, sim::OP_JMP * 8 + sim::MOD_B);
  EXPECT_EQ(cell(12), sim::fillInstruction);
  // 10 before and after, 11 before, and then nothing more.
  EXPECT_EQ(shown, std::string("00010   \n00010   00010   ") + jmpText + "\n00011   \n00011   ");
}

TEST_F(CoreCommands, EditInTheQueueViewsWritesTheirCells) {
  setBattle(8000, 3, 10);
  setQueue(0, {100, 500}, 20);
  setQueue(1, {200}, 10);
  setQueue(2, {300}, 0);
  processView(0, 0);
  feedInput("e 1~jmp 0\n");
  ASSERT_EQ(readLink(), "e 1");
  std::string shown = output([&] { editPositions(1, 1); });
  // Position 1 is the second process, at address 500. The 30th character is the start of the
  // reprinted line, which shows that no newline comes between prompt and result.
  EXPECT_EQ(shown.substr(0, 30), "1   ->00500   \n1   ->00500   1");
  EXPECT_EQ(cell(500).opcode, sim::OP_JMP * 8 + sim::MOD_B);
  warriorView(0);
  feedInput("e 2~mov 0,1\n");
  ASSERT_EQ(readLink(), "e 2");
  shown = output([&] { editPositions(2, 2); });
  EXPECT_EQ(shown.substr(0, 29), "#2 :  00300   \n#2 :  00300   ");
  EXPECT_EQ(cell(300), movCell);
}

TEST_F(CoreCommands, FillRuns) {
  const struct { int32_t first, last; const char* answer; int32_t from, to; } cases[] = {
      {0, 99, "jmp 0 ; loop\n", 0, 99},
      {7998, 1, "jmp 0\n", 7998, 1},  // round past the last address
      {5, 5, "jmp 0\n", 5, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // The core has to be filled afresh for each case. Otherwise the 100 JMPs of the first case
    // would still be there when the second expects a count of 4.
    SetUp();
    coreView(1234);
    feedInput(c.answer);
    EXPECT_EQ(output([&] { fillPositions(c.first, c.last); }), "Fill with: ");
    int32_t written = 0;
    // Counting over the whole core also catches a write outside the run. For 7998 to 1 the
    // expected number is 1 + 8000 - 7998 + 1 = 4.
    for (int32_t a = 0; a < 8000; ++a) written += cell(a).opcode == sim::OP_JMP * 8 + sim::MOD_B;
    int32_t expected = c.to >= c.from ? c.to - c.from + 1 : c.to + 8000 - c.from + 1;
    EXPECT_EQ(written, expected);
    EXPECT_EQ(cell(c.from).opcode, sim::OP_JMP * 8 + sim::MOD_B);
    EXPECT_EQ(cell(c.to).opcode, sim::OP_JMP * 8 + sim::MOD_B);
    EXPECT_EQ(cdbState.view.position, 1234);  // "." stays
  }
}

TEST_F(CoreCommands, FillStopsAtNothingOrAnError) {
  const struct { const char* answer; int errors; } cases[] = {
      {"   ", 0},     // nothing to assemble: nothing happens
      {"bogus 3", 1},  // reported once, and the run ends there
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    cdbState = CdbState{};
    coreView(0);
    feedInput(std::string("f 0,9~") + c.answer + "\n");
    ASSERT_EQ(readLink(), "f 0,9");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(output([&] { fillPositions(0, 9); }), "Fill with: ");
    // The error text goes to standard error, so the captured output holds nothing but the question
    // even when assembling fails.
    EXPECT_EQ(occurrences(::testing::internal::GetCapturedStderr(), "Error"), c.errors);
    for (int32_t a = 0; a < 10; ++a) EXPECT_EQ(cell(a), sim::fillInstruction);
  }
}

TEST_F(CoreCommands, FillInTheProcessQueueViewWritesAtEachPosition) {
  setQueue(0, {100, 500, 900}, 10);
  processView(0, 0);
  feedInput("mov 0,1\n");
  output([&] { fillPositions(1, 0); });  // wraps: 1, 2, 0
  EXPECT_EQ(cell(100), movCell);
  EXPECT_EQ(cell(500), movCell);
  EXPECT_EQ(cell(900), movCell);
  // Cell 101 follows 100 in the core but is not in the queue. Filling goes by view position, so it
  // stays untouched.
  EXPECT_EQ(cell(101), sim::fillInstruction);
}

TEST_F(CoreCommands, TraceMarksInEveryView) {
  coreView(0);
  tracePositions(5, 7, true);
  // Cells 4 and 8 are checked as well, to catch a run that is one cell too long at either end.
  for (int32_t a = 4; a <= 8; ++a) EXPECT_EQ(cell(a).flags, a >= 5 && a <= 7 ? 1 : 0) << a;
  // The mark makes an otherwise blank cell print its instruction; without it the line would be the
  // address alone.
  std::string shown = output([&] { listPositions(5, 5); });
  EXPECT_EQ(shown, "00005   DAT.F  $     0, $     0    T\n");
  tracePositions(7998, 1, true);
  EXPECT_EQ(cell(7999).flags, 1);
  EXPECT_EQ(cell(0).flags, 1);
  tracePositions(0, 7999, false);
  for (int32_t a = 0; a < 8000; ++a) ASSERT_EQ(cell(a).flags, 0) << a;

  setBattle(8000, 3, 10);
  setQueue(0, {100, 101}, 20);
  setQueue(1, {200}, 10);
  setQueue(2, {300}, 0);
  warriorView(0);
  // Positions 1 and 2 are warriors here, so the marks land on the cells of their processes, 200
  // and 300.
  tracePositions(1, 2, true);
  EXPECT_EQ(cell(100).flags, 0);
  EXPECT_EQ(cell(200).flags, 1);
  EXPECT_EQ(cell(300).flags, 1);
  processView(0, 0);
  tracePositions(1, 1, true);
  EXPECT_EQ(cell(101).flags, 1);
  EXPECT_EQ(cell(100).flags, 0);
  tracePositions(0, 1, false);
  EXPECT_EQ(cell(101).flags, 0);
}

}  // namespace
}  // namespace korvo::cdb::testing
