/*
 * Checks what a single executed instruction does to the core, the process queue, the process count
 * and the P-space. Two tests run hand-worked tables, one feeds in undefined opcode bytes, and the
 * last compares the engine with the plain model on random cores. They share one path: build a
 * core, copy it as the expectation, run one step on a fresh Warrior, then compare. The copy has to
 * come first because the step changes simState.core in place. Sizes and limits are read from the
 * fixture's options and simState, so they are set before the step runs.
 */
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "helpers.h"
#include "reference.h"
#include "sim/engine.h"
#include "sim/execute.h"
#include "sim/listing.h"

using namespace korvo::sim;
using testing_sim::cell;

namespace {

// The ring is small enough to make wrapping easy to provoke, yet larger than the two entries a
// split appends. The tail therefore cannot come back round to the starting slot, and a walk from
// the starting slot to the tail sees exactly the new entries.
constexpr int32_t QUEUE_SLOTS = 8;

// One cell of a test core, placed relative to the executed instruction so that a row reads the
// same at any PC. The text goes through cell() with its default core size of 8000, so a written -1
// is stored as 7999.
struct Placed {
  int32_t offset;  // from PC
  const char* text;
};

// One row of the semantics table. The lists before and after are not two full pictures: after is
// laid over a copy of the core built from before, so a cell named in neither must still hold the
// fill instruction, and a row with an empty after demands that the step leaves the whole core
// alone.
struct SemanticsCase {
  const char* what;
  std::vector<Placed> before;  // offset 0 is the executed instruction
  std::vector<Placed> after;   // cells expected to differ from `before`
  Outcome outcome;
  // Listed in the order of appending, which is also compared: a split expects {1, 5}, not {5, 1}.
  // A dying process expects an empty list.
  std::vector<int32_t> queued;  // offsets from PC
  int32_t processCount = 1;     // before the step
  // Rows that end in OUTCOME_DIE keep the default 1 here as well, so the step itself is expected
  // to leave the count unchanged when a process dies; only a split below the limit raises it.
  int32_t processesAfter = 1;
  bool moveable = true;
  // Mid-core, so small negative offsets do not wrap. A row that wants wrapping moves the PC, as
  // the skip row does with 7999, or uses a far offset.
  int32_t pc = 4000;
};

class Semantics : public testing_sim::SimTest {
 protected:
  // resetAll() replaces both options and simState, so it has to run before the values set here.
  // The limit of 4 processes is what the split rows count against: 3 running processes still gain
  // one, 4 do not.
  void SetUp() override {
    resetAll();
    options.MAXPROCESSES = 4;
    simState.core.assign(options.CORESIZE, fillInstruction);
    simState.queueBuffer.assign(QUEUE_SLOTS, 0);
    simState.queueSize = QUEUE_SLOTS;
  }
  // Turns an offset from the PC into a core address. The remainder of a negative number is
  // negative or zero in C++, hence the added cs and the second remainder: 4000 with -4001 gives
  // -1, then 7999, while 7999 with 2 gives 8001, then 1.
  int32_t at(int32_t pc, int32_t offset) {
    const int32_t cs = options.CORESIZE;
    return ((pc + offset) % cs + cs) % cs;
  }
};

// Runs the rows one by one against the same simState. Every row checks four things: the outcome,
// the whole core, the addresses queued, and the process count. EXPECT is used throughout, so a
// failing row does not hide the ones after it.
TEST_F(Semantics, OpcodesModifiersAndModes) {
  // Many rows turn on operands being latched before the core changes further. In DIV.X $1, $1 on a
  // cell holding 6 and 3, both halves use the latched pair: 6 / 3 gives the new A-number 2 and 3 /
  // 6 the new B-number 0. In DJN.B <0, #1 the A operand first lowers this cell's own B-number to
  // 0, and the decrement then stores -1, but the decision uses the fetched 1, which drops to 0, so
  // there is no jump. Pointer steps also move the target: < on a 0 at offset 1 stores 7999 and
  // addresses 1 + 7999, which is offset 0.
  const SemanticsCase cases[] = {
      // Moves, one per modifier.
      {"MOV.A", {{0, "MOV.A $1, $2"}, {1, "DAT.F #5, #6"}, {2, "DAT.F #7, #8"}}, {{2, "DAT.F #5, #8"}}, OUTCOME_NEXT, {1}},
      {"MOV.B", {{0, "MOV.B $1, $2"}, {1, "DAT.F #5, #6"}, {2, "DAT.F #7, #8"}}, {{2, "DAT.F #7, #6"}}, OUTCOME_NEXT, {1}},
      {"MOV.AB", {{0, "MOV.AB $1, $2"}, {1, "DAT.F #5, #6"}, {2, "DAT.F #7, #8"}}, {{2, "DAT.F #7, #5"}}, OUTCOME_NEXT, {1}},
      {"MOV.BA", {{0, "MOV.BA $1, $2"}, {1, "DAT.F #5, #6"}, {2, "DAT.F #7, #8"}}, {{2, "DAT.F #6, #8"}}, OUTCOME_NEXT, {1}},
      {"MOV.F", {{0, "MOV.F $1, $2"}, {1, "DAT.F #5, #6"}, {2, "DAT.F #7, #8"}}, {{2, "DAT.F #5, #6"}}, OUTCOME_NEXT, {1}},
      {"MOV.X", {{0, "MOV.X $1, $2"}, {1, "DAT.F #5, #6"}, {2, "DAT.F #7, #8"}}, {{2, "DAT.F #6, #5"}}, OUTCOME_NEXT, {1}},
      {"MOV.I copies the whole cell", {{0, "MOV.I $1, $2"}, {1, "SPL.B @5, <6"}, {2, "DAT.F #7, #8"}}, {{2, "SPL.B @5, <6"}}, OUTCOME_NEXT, {1}},
      {"MOV.I imp", {{0, "MOV.I $0, $1"}}, {{1, "MOV.I $0, $1"}}, OUTCOME_NEXT, {1}},
      {"MOV.I moveable on: the trace mark goes", {{0, "MOV.I $1, $2"}, {1, "DAT.F #1, #2"}, {2, "DAT.F #0, #0 T"}}, {{2, "DAT.F #1, #2"}}, OUTCOME_NEXT, {1}},
      {"MOV.I moveable off: the trace mark stays", {{0, "MOV.I $1, $2"}, {1, "DAT.F #1, #2"}, {2, "DAT.F #0, #0 T"}}, {{2, "DAT.F #1, #2 T"}}, OUTCOME_NEXT, {1}, 1, 1, false},
      {"MOV.I moveable on carries a mark", {{0, "MOV.I $1, $2"}, {1, "DAT.F #1, #2 T"}}, {{2, "DAT.F #1, #2 T"}}, OUTCOME_NEXT, {1}},
      // Arithmetic; SUB puts the B operand's number on the left.
      {"ADD.A", {{0, "ADD.A $1, $2"}, {1, "DAT.F #5, #6"}, {2, "DAT.F #7, #8"}}, {{2, "DAT.F #12, #8"}}, OUTCOME_NEXT, {1}},
      {"ADD.B", {{0, "ADD.B $1, $2"}, {1, "DAT.F #5, #6"}, {2, "DAT.F #7, #8"}}, {{2, "DAT.F #7, #14"}}, OUTCOME_NEXT, {1}},
      {"ADD.AB", {{0, "ADD.AB $1, $2"}, {1, "DAT.F #5, #6"}, {2, "DAT.F #7, #8"}}, {{2, "DAT.F #7, #13"}}, OUTCOME_NEXT, {1}},
      {"ADD.BA", {{0, "ADD.BA $1, $2"}, {1, "DAT.F #5, #6"}, {2, "DAT.F #7, #8"}}, {{2, "DAT.F #13, #8"}}, OUTCOME_NEXT, {1}},
      {"ADD.F", {{0, "ADD.F $1, $2"}, {1, "DAT.F #5, #6"}, {2, "DAT.F #7, #8"}}, {{2, "DAT.F #12, #14"}}, OUTCOME_NEXT, {1}},
      {"ADD.I is ADD.F", {{0, "ADD.I $1, $2"}, {1, "DAT.F #5, #6"}, {2, "DAT.F #7, #8"}}, {{2, "DAT.F #12, #14"}}, OUTCOME_NEXT, {1}},
      {"ADD.X", {{0, "ADD.X $1, $2"}, {1, "DAT.F #5, #6"}, {2, "DAT.F #7, #8"}}, {{2, "DAT.F #13, #13"}}, OUTCOME_NEXT, {1}},
      {"ADD.AB #1, #0 adds to its own fetched B-field", {{0, "ADD.AB #1, #0"}}, {{0, "ADD.AB #1, #1"}}, OUTCOME_NEXT, {1}},
      {"ADD wraps at the core size", {{0, "ADD.F $1, $2"}, {1, "DAT.F #-1, #-2"}, {2, "DAT.F #1, #1"}}, {{2, "DAT.F #0, #-1"}}, OUTCOME_NEXT, {1}},
      {"SUB.A", {{0, "SUB.A $1, $2"}, {1, "DAT.F #5, #6"}, {2, "DAT.F #7, #8"}}, {{2, "DAT.F #2, #8"}}, OUTCOME_NEXT, {1}},
      {"SUB.F wraps below 0", {{0, "SUB.F $1, $2"}, {1, "DAT.F #9, #6"}, {2, "DAT.F #7, #8"}}, {{2, "DAT.F #-2, #2"}}, OUTCOME_NEXT, {1}},
      {"SUB.X", {{0, "SUB.X $1, $2"}, {1, "DAT.F #5, #6"}, {2, "DAT.F #7, #8"}}, {{2, "DAT.F #1, #3"}}, OUTCOME_NEXT, {1}},
      {"SUB.BA", {{0, "SUB.BA $1, $2"}, {1, "DAT.F #5, #6"}, {2, "DAT.F #7, #8"}}, {{2, "DAT.F #1, #8"}}, OUTCOME_NEXT, {1}},
      {"MUL.A of 7999 by 7999 stores 1", {{0, "MUL.A $1, $2"}, {1, "DAT.F #-1, #0"}, {2, "DAT.F #-1, #0"}}, {{2, "DAT.F #1, #0"}}, OUTCOME_NEXT, {1}},
      {"MUL.AB", {{0, "MUL.AB $1, $2"}, {1, "DAT.F #5, #6"}, {2, "DAT.F #7, #8"}}, {{2, "DAT.F #7, #40"}}, OUTCOME_NEXT, {1}},
      // Division: a zero divisor ends the process after the other half ran.
      {"DIV.A", {{0, "DIV.A $1, $2"}, {1, "DAT.F #2, #0"}, {2, "DAT.F #7, #9"}}, {{2, "DAT.F #3, #9"}}, OUTCOME_NEXT, {1}},
      {"DIV.A by 0 dies", {{0, "DIV.A $1, $2"}, {1, "DAT.F #0, #2"}, {2, "DAT.F #7, #9"}}, {}, OUTCOME_DIE, {}},
      {"DIV.B", {{0, "DIV.B $1, $2"}, {1, "DAT.F #0, #2"}, {2, "DAT.F #7, #9"}}, {{2, "DAT.F #7, #4"}}, OUTCOME_NEXT, {1}},
      {"DIV.AB", {{0, "DIV.AB $1, $2"}, {1, "DAT.F #2, #0"}, {2, "DAT.F #7, #9"}}, {{2, "DAT.F #7, #4"}}, OUTCOME_NEXT, {1}},
      {"DIV.BA by 0 dies", {{0, "DIV.BA $1, $2"}, {1, "DAT.F #2, #0"}, {2, "DAT.F #7, #9"}}, {}, OUTCOME_DIE, {}},
      {"DIV.F with A-number 0 still divides the B half", {{0, "DIV.F $1, $2"}, {1, "DAT.F #0, #2"}, {2, "DAT.F #7, #9"}}, {{2, "DAT.F #7, #4"}}, OUTCOME_DIE, {}},
      {"DIV.X $1, $1 on one cell", {{0, "DIV.X $1, $1"}, {1, "DAT.F #6, #3"}}, {{1, "DAT.F #2, #0"}}, OUTCOME_NEXT, {1}},
      {"DIV.X with B-number 0 still divides the other half", {{0, "DIV.X $1, $2"}, {1, "DAT.F #2, #0"}, {2, "DAT.F #7, #9"}}, {{2, "DAT.F #7, #4"}}, OUTCOME_DIE, {}},
      {"MOD.F", {{0, "MOD.F $1, $2"}, {1, "DAT.F #4, #5"}, {2, "DAT.F #7, #9"}}, {{2, "DAT.F #3, #4"}}, OUTCOME_NEXT, {1}},
      {"MOD.I by 0 in both halves", {{0, "MOD.I $1, $2"}, {1, "DAT.F #0, #0"}, {2, "DAT.F #7, #9"}}, {}, OUTCOME_DIE, {}},
      // Conditional jumps go to the A operand's address.
      {"JMZ.A jumps on a zero A-number", {{0, "JMZ.A $3, $1"}, {1, "DAT.F #0, #5"}}, {}, OUTCOME_JUMP, {3}},
      {"JMZ.BA does not jump", {{0, "JMZ.BA $3, $1"}, {1, "DAT.F #1, #0"}}, {}, OUTCOME_NEXT, {1}},
      {"JMZ.B jumps on a zero B-number", {{0, "JMZ.B $3, $1"}, {1, "DAT.F #1, #0"}}, {}, OUTCOME_JUMP, {3}},
      {"JMZ.F needs both numbers 0", {{0, "JMZ.F $3, $1"}, {1, "DAT.F #0, #1"}}, {}, OUTCOME_NEXT, {1}},
      {"JMZ.X jumps on both 0", {{0, "JMZ.X $3, $1"}, {1, "DAT.F #0, #0"}}, {}, OUTCOME_JUMP, {3}},
      {"JMN.F jumps when either is non-zero", {{0, "JMN.F $3, $1"}, {1, "DAT.F #0, #1"}}, {}, OUTCOME_JUMP, {3}},
      {"JMN.I does not jump on both 0", {{0, "JMN.I $3, $1"}, {1, "DAT.F #0, #0"}}, {}, OUTCOME_NEXT, {1}},
      {"JMN.AB looks at the B-number", {{0, "JMN.AB $3, $1"}, {1, "DAT.F #0, #4"}}, {}, OUTCOME_JUMP, {3}},
      {"JMZ tests the latched B-number", {{0, "JMZ.B $3, >1"}, {1, "DAT.F #0, #0"}}, {{1, "DAT.F #0, #1"}}, OUTCOME_JUMP, {3}},
      {"DJN.B on a B-number of 0 wraps and jumps", {{0, "DJN.B $3, $1"}, {1, "DAT.F #0, #0"}}, {{1, "DAT.F #0, #-1"}}, OUTCOME_JUMP, {3}},
      {"DJN.B to 0 falls through", {{0, "DJN.B $3, $1"}, {1, "DAT.F #0, #1"}}, {{1, "DAT.F #0, #0"}}, OUTCOME_NEXT, {1}},
      {"DJN.A", {{0, "DJN.A $3, $1"}, {1, "DAT.F #2, #1"}}, {{1, "DAT.F #1, #1"}}, OUTCOME_JUMP, {3}},
      {"DJN.BA to 0", {{0, "DJN.BA $3, $1"}, {1, "DAT.F #1, #5"}}, {{1, "DAT.F #0, #5"}}, OUTCOME_NEXT, {1}},
      {"DJN.F jumps while either stays non-zero", {{0, "DJN.F $3, $1"}, {1, "DAT.F #1, #2"}}, {{1, "DAT.F #0, #1"}}, OUTCOME_JUMP, {3}},
      {"DJN.X falls through when both reach 0", {{0, "DJN.X $3, $1"}, {1, "DAT.F #1, #1"}}, {{1, "DAT.F #0, #0"}}, OUTCOME_NEXT, {1}},
      // DJN decides on the B-number latched by the operand, not the one in the core.
      {"DJN.B on a self-incrementing operand", {{0, "DJN.B $3, >1"}, {1, "DAT.F #0, #0"}}, {{1, "DAT.F #0, #0"}}, OUTCOME_JUMP, {3}},
      {"DJN.B decides on the latched 1", {{0, "DJN.B <0, #1"}}, {{0, "DJN.B <0, #-1"}}, OUTCOME_NEXT, {1}},
      // Comparisons skip the next instruction when they hold.
      {"CMP.A", {{0, "CMP.A $1, $2"}, {1, "DAT.F #5, #6"}, {2, "DAT.F #5, #8"}}, {}, OUTCOME_SKIP, {2}},
      {"CMP.B", {{0, "CMP.B $1, $2"}, {1, "DAT.F #5, #6"}, {2, "DAT.F #5, #8"}}, {}, OUTCOME_NEXT, {1}},
      {"CMP.AB", {{0, "CMP.AB $1, $2"}, {1, "DAT.F #5, #6"}, {2, "DAT.F #1, #5"}}, {}, OUTCOME_SKIP, {2}},
      {"CMP.BA", {{0, "CMP.BA $1, $2"}, {1, "DAT.F #5, #6"}, {2, "DAT.F #6, #5"}}, {}, OUTCOME_SKIP, {2}},
      {"CMP.F", {{0, "CMP.F $1, $2"}, {1, "DAT.F #5, #6"}, {2, "MOV.I #5, #6"}}, {}, OUTCOME_SKIP, {2}},
      {"CMP.X", {{0, "CMP.X $1, $2"}, {1, "DAT.F #5, #6"}, {2, "DAT.F #6, #5"}}, {}, OUTCOME_SKIP, {2}},
      {"CMP.I ignores trace marks", {{0, "CMP.I $1, $2"}, {1, "DAT.F #5, #6 T"}, {2, "DAT.F #5, #6"}}, {}, OUTCOME_SKIP, {2}},
      {"CMP.I sees modes", {{0, "CMP.I $1, $2"}, {1, "DAT.F #5, #6"}, {2, "DAT.F #5, $6"}}, {}, OUTCOME_NEXT, {1}},
      {"CMP.I sees modifiers", {{0, "CMP.I $1, $2"}, {1, "DAT.F #5, #6"}, {2, "DAT.X #5, #6"}}, {}, OUTCOME_NEXT, {1}},
      {"SLT.A", {{0, "SLT.A $1, $2"}, {1, "DAT.F #5, #6"}, {2, "DAT.F #6, #0"}}, {}, OUTCOME_SKIP, {2}},
      {"SLT.B equal is not less", {{0, "SLT.B $1, $2"}, {1, "DAT.F #5, #6"}, {2, "DAT.F #6, #6"}}, {}, OUTCOME_NEXT, {1}},
      {"SLT.AB", {{0, "SLT.AB #3, $1"}, {1, "DAT.F #0, #4"}}, {}, OUTCOME_SKIP, {2}},
      {"SLT.I is SLT.F", {{0, "SLT.I $1, $2"}, {1, "DAT.F #5, #6"}, {2, "JMP.B #6, #7"}}, {}, OUTCOME_SKIP, {2}},
      {"SLT.X", {{0, "SLT.X $1, $2"}, {1, "DAT.F #5, #6"}, {2, "DAT.F #7, #6"}}, {}, OUTCOME_SKIP, {2}},
      {"SLT compares as unsigned core numbers", {{0, "SLT.A $1, $2"}, {1, "DAT.F #-1, #0"}, {2, "DAT.F #5, #0"}}, {}, OUTCOME_NEXT, {1}},
      {"a skip wraps at the end of the core", {{0, "CMP.A $0, $0"}}, {}, OUTCOME_SKIP, {2}, 1, 1, true, 7999},
      // SPL, DAT and JMP ignore the modifier.
      {"SPL queues the next cell, then the new process", {{0, "SPL.B $5, $0"}}, {}, OUTCOME_SPLIT, {1, 5}, 1, 2},
      {"SPL at the process limit only continues", {{0, "SPL.A $5, $0"}}, {}, OUTCOME_SPLIT, {1}, 4, 4},
      {"SPL #0 splits onto itself", {{0, "SPL.X #7, #0"}}, {}, OUTCOME_SPLIT, {1, 0}, 3, 4},
      {"DAT dies and queues nothing", {{0, "DAT.F #0, #0"}}, {}, OUTCOME_DIE, {}},
      {"DAT still runs its operands' side effects", {{0, "DAT.AB <1, >2"}, {1, "DAT.F #0, #3"}, {2, "DAT.F #0, #4"}}, {{1, "DAT.F #0, #2"}, {2, "DAT.F #0, #5"}}, OUTCOME_DIE, {}},
      {"JMP #0 jumps onto itself", {{0, "JMP.I #0, #5"}}, {}, OUTCOME_JUMP, {0}},
      {"JMP @ follows the B-number", {{0, "JMP.A @1, $0"}, {1, "DAT.F #0, #4"}}, {}, OUTCOME_JUMP, {5}},
      {"JMP wraps backwards", {{0, "JMP.B $-4001, $0"}}, {}, OUTCOME_JUMP, {-4001}},
      // Addressing modes and their side effects.
      {"< on a B-number of 0 stores CS-1 and addresses the cell before", {{0, "MOV.AB #9, <1"}, {1, "DAT.F #0, #0"}}, {{1, "DAT.F #0, #-1"}, {0, "MOV.AB #9, <9"}}, OUTCOME_NEXT, {1}},
      {"> on a B-number of CS-1 stores 0", {{0, "MOV.AB #9, >1"}, {1, "DAT.F #0, #-1"}}, {{1, "DAT.F #0, #0"}, {0, "MOV.AB #9, >9"}}, OUTCOME_NEXT, {1}},
      {"self-pointing > latches the number before the increment", {{0, "MOV.B >1, $2"}, {1, "DAT.F #0, #0"}, {2, "DAT.F #7, #7"}}, {{1, "DAT.F #0, #1"}, {2, "DAT.F #7, #0"}}, OUTCOME_NEXT, {1}},
      {"B-number written from the latch, not the core", {{0, "ADD.B #3, >0"}}, {{0, "ADD.B #3, >0"}}, OUTCOME_NEXT, {1}},
      {"< in A on this cell leaves the B field as fetched", {{0, "MOV.AB <0, $2"}, {1, "DAT.F #11, #0"}, {2, "DAT.F #0, #0"}}, {{0, "MOV.AB <0, $1"}, {2, "DAT.F #0, #11"}}, OUTCOME_NEXT, {1}},
      {"B sees the A operand's side effect", {{0, "MOV.AB <1, @1"}, {1, "DAT.F #0, #3"}, {3, "DAT.F #4, #0"}}, {{1, "DAT.F #0, #2"}, {3, "DAT.F #4, #4"}}, OUTCOME_NEXT, {1}},
      {"@ adds the pointer's B-number", {{0, "MOV.A $1, @2"}, {1, "DAT.F #6, #0"}, {2, "DAT.F #0, #2"}}, {{4, "DAT.F $6, $0"}}, OUTCOME_NEXT, {1}},
      {"immediate B operand is the cell itself", {{0, "MOV.AB #6, #0"}}, {{0, "MOV.AB #6, #6"}}, OUTCOME_NEXT, {1}},
      // The A-field modes: '*' follows the pointer's A-number, '{' decrements it
      // first, '}' increments it after the latch.
      {"* follows the A-number", {{0, "MOV.I *1, $4"}, {1, "DAT.F $2, $0"}, {3, "DAT.F #7, #9"}}, {{4, "DAT.F #7, #9"}}, OUTCOME_NEXT, {1}},
      {"{ and } on A and B", {{0, "MOV.AB {1, }2"}, {1, "DAT.F $3, $0"}, {2, "DAT.F $5, $0"}, {3, "DAT.F #11, #22"}},
       {{1, "DAT.F $2, $0"}, {2, "DAT.F $6, $0"}, {7, "DAT.F $0, $11"}}, OUTCOME_NEXT, {1}},
      {"} latches before the increment, which the write then covers", {{0, "ADD.A #4, }1"}, {1, "DAT.F $0, $9"}}, {{1, "DAT.F $4, $9"}}, OUTCOME_NEXT, {1}},
      {"{ on an A-number of 0 stores CS-1", {{0, "MOV.AB #9, {1"}, {1, "DAT.F $0, $0"}}, {{1, "DAT.F $-1, $0"}, {0, "MOV.AB #9, {9"}}, OUTCOME_NEXT, {1}},
      {"} on an A-number of CS-1 stores 0", {{0, "MOV.AB #9, }1"}, {1, "DAT.F $-1, $0"}}, {{1, "DAT.F $0, $0"}, {0, "MOV.AB #9, }9"}}, OUTCOME_NEXT, {1}},
      {"{0 in A changes this cell; an immediate B latches the fetched fields", {{0, "SNE.A {0, #0"}},
       {{0, "SNE.A {-1, #0"}}, OUTCOME_NEXT, {1}},
      {"B sees A's '}'", {{0, "MOV.AB }1, *1"}, {1, "DAT.F $0, $5"}, {2, "DAT.F $0, $9"}}, {{1, "DAT.F $1, $5"}, {2, "DAT.F $0, $0"}}, OUTCOME_NEXT, {1}},
      {"JMP through '*'", {{0, "JMP.B *2, $0"}, {2, "DAT.F $-7, $3"}}, {}, OUTCOME_JUMP, {-5}},
      {"DAT runs '{' and '}'", {{0, "DAT.F {1, }2"}, {1, "DAT.F $3, $0"}, {2, "DAT.F $4, $0"}}, {{1, "DAT.F $2, $0"}, {2, "DAT.F $5, $0"}}, OUTCOME_DIE, {}},
      // The latched A-numbers decide where the core has moved on.
      {"DJN.A decides on the latched A-number", {{0, "DJN.A $3, }1"}, {1, "DAT.F $0, $0"}}, {{1, "DAT.F $0, $0"}}, OUTCOME_JUMP, {3}},
      {"DJN.F on the latched numbers", {{0, "DJN.F $3, }1"}, {1, "DAT.F $0, $1"}}, {{1, "DAT.F $0, $0"}}, OUTCOME_JUMP, {3}},
      {"MOV.I copies the latched A-number", {{0, "MOV.I }1, $2"}, {1, "DAT.F $0, $5"}}, {{1, "DAT.F $1, $5"}, {2, "DAT.F $0, $5"}}, OUTCOME_NEXT, {1}},
      {"JMZ.A tests the latched A-number", {{0, "JMZ.A $3, }1"}, {1, "DAT.F $0, $0"}}, {{1, "DAT.F $1, $0"}}, OUTCOME_JUMP, {3}},
      {"DIV.F by 0 keeps the incremented number", {{0, "DIV.F #0, }1"}, {1, "DAT.F $0, $0"}}, {{1, "DAT.F $1, $0"}}, OUTCOME_DIE, {}},
      // SEQ is CMP; SNE skips when CMP's condition fails.
      {"SEQ.I equal", {{0, "SEQ.I $1, $2"}, {1, "SPL.B *1, {2"}, {2, "SPL.B *1, {2 T"}}, {}, OUTCOME_SKIP, {2}},
      {"SEQ.I sees A-field modes", {{0, "SEQ.I $1, $2"}, {1, "SPL.B *1, {2"}, {2, "SPL.B @1, {2"}}, {}, OUTCOME_NEXT, {1}},
      {"SEQ.AB", {{0, "SEQ.AB #5, $1"}, {1, "DAT.F $0, $5"}}, {}, OUTCOME_SKIP, {2}},
      {"SNE.I differing only in a trace mark", {{0, "SNE.I $2, $3"}, {2, "DAT.F #1, #2"}, {3, "DAT.F #1, #2 T"}}, {}, OUTCOME_NEXT, {1}},
      {"SNE.I with a differing number", {{0, "SNE.I $2, $3"}, {2, "DAT.F #1, #2"}, {3, "DAT.F #1, #3"}}, {}, OUTCOME_SKIP, {2}},
      {"SNE.I with a differing modifier", {{0, "SNE.I $2, $3"}, {2, "DAT.F #1, #2"}, {3, "DAT.X #1, #2"}}, {}, OUTCOME_SKIP, {2}},
      {"SNE.F with one differing field", {{0, "SNE.F $1, $2"}, {1, "DAT.F #1, #2"}, {2, "DAT.F #1, #3"}}, {}, OUTCOME_SKIP, {2}},
      {"SNE.F equal", {{0, "SNE.F $1, $2"}, {1, "DAT.F #1, #2"}, {2, "JMP.B $1, $2"}}, {}, OUTCOME_NEXT, {1}},
      {"SNE.X", {{0, "SNE.X $1, $2"}, {1, "DAT.F #1, #2"}, {2, "DAT.F #2, #1"}}, {}, OUTCOME_NEXT, {1}},
      {"SNE.A", {{0, "SNE.A $1, $2"}, {1, "DAT.F #1, #2"}, {2, "DAT.F #3, #2"}}, {}, OUTCOME_SKIP, {2}},
      {"SNE.B", {{0, "SNE.B $1, $2"}, {1, "DAT.F #1, #2"}, {2, "DAT.F #3, #2"}}, {}, OUTCOME_NEXT, {1}},
      {"SNE.AB", {{0, "SNE.AB $1, $2"}, {1, "DAT.F #1, #2"}, {2, "DAT.F #3, #1"}}, {}, OUTCOME_NEXT, {1}},
      {"SNE.BA", {{0, "SNE.BA $1, $2"}, {1, "DAT.F #1, #2"}, {2, "DAT.F #3, #1"}}, {}, OUTCOME_SKIP, {2}},
      {"NOP does only its operands' side effects", {{0, "NOP.X >1, }2"}, {1, "DAT.F $0, $0"}, {2, "DAT.F $0, $0"}}, {{1, "DAT.F $0, $1"}, {2, "DAT.F $1, $0"}}, OUTCOME_NEXT, {1}},
  };
  // The queue buffer is not cleared between rows. That is harmless, since only the slots from the
  // starting slot up to the new tail are read back.
  for (const SemanticsCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Refilled for every row, as the previous row's step and placed cells are still in the core.
    simState.core.assign(options.CORESIZE, fillInstruction);
    // Decides what happens to a trace mark under MOV.I: with it on, the mark travels with the
    // copied cell, with it off, the target keeps its own. It is set for every row so that one
    // row's false does not leak into the next.
    simState.moveable = c.moveable;
    for (const Placed& p : c.before) simState.core[at(c.pc, p.offset)] = cell(p.text);
    // Taken after the starting cells are placed and before the step, so anything not named in
    // after is expected to stay as it was.
    std::vector<Instruction> expected = simState.core;
    for (const Placed& p : c.after) expected[at(c.pc, p.offset)] = cell(p.text);
    Warrior w;
    w.processCount = c.processCount;
    // Equal head and tail in the last slot stand for an empty queue at the worst place for an
    // append: a split writes slots 7 and 0 and leaves the tail at 1.
    w.queueHead = w.queueTail = QUEUE_SLOTS - 1;  // the second append wraps to slot 0
    EXPECT_EQ(executeInstruction(simState, options, c.pc, w), c.outcome);
    // Compared cell by cell instead of as whole vectors, so a failure names the address and shows
    // both instructions rather than dumping 8000 cells.
    for (int32_t i = 0; i < options.CORESIZE; ++i) {
      if (!(simState.core[i] == expected[i])) {
        // Two buffers are needed because both texts are used in the same message; a shared one
        // would make the second call overwrite the first.
        char got[TEXT_BUFFER], want[TEXT_BUFFER];
        // The true asks for the listing form, in which a fill cell is written out. Without it a
        // cell wrongly left as, or turned into, plain fill would show as empty text.
        ADD_FAILURE() << "cell " << i << ": " << instructionText(simState.core[i], got, true, options)
                      << " expected " << instructionText(expected[i], want, true, options);
      }
    }
    std::vector<int32_t> queued;
    // Starts from the known first slot rather than from w.queueHead, and wraps with the same
    // modulus as the ring. An unchanged tail ends the loop at once and yields an empty list, as
    // the rows for dying processes expect.
    for (uint32_t s = QUEUE_SLOTS - 1; s != w.queueTail; s = (s + 1) % QUEUE_SLOTS)
      queued.push_back(simState.queueBuffer[s]);
    std::vector<int32_t> want;
    // The queue holds absolute addresses, so the row's offsets go through at(): for the skip at PC
    // 7999, offset 2 becomes address 1.
    for (int32_t o : c.queued) want.push_back(at(c.pc, o));
    EXPECT_EQ(queued, want);
    EXPECT_EQ(w.processCount, c.processesAfter);
  }
}

// LDP and STP against a P-space of 500 cells; cell 0 is the last result (here 1).
TEST_F(Semantics, PspaceLoadsAndStores) {
  // The P-space counterpart of SemanticsCase. Outcome, PC and process count are the same for all
  // rows and so are not fields. As with after, cellsAfter holds only the changes on top of
  // cellsBefore, and an empty list means the P-space must come out as it went in.
  struct Case {
    const char* what;
    std::vector<Placed> before, after;
    int32_t pspaceSize;
    std::vector<std::pair<int32_t, int32_t>> cellsBefore, cellsAfter;  // index, value
  };
  // An index is reduced by the P-space size, not the core size: 1003 % 500 reads cell 3, and 503 %
  // 500 writes cell 3. Cell 0 is special in both directions. A load from it gives w.lastResult,
  // which is why the row that puts 77 into the array still expects 1, and a store to it changes
  // nothing. With a size of 1 every index reduces to 0, so loads give the last result and stores
  // are dropped.
  const Case cases[] = {
      {"LDP.A", {{0, "LDP.A $1, $2"}, {1, "DAT.F $3, $0"}}, {{2, "DAT.F $42, $0"}}, 500, {{3, 42}}, {}},
      {"LDP.AB reduces the index", {{0, "LDP.AB #1003, $1"}}, {{1, "DAT.F $0, $42"}}, 500, {{3, 42}}, {}},
      {"LDP.B", {{0, "LDP.B $1, $1"}, {1, "DAT.F $0, $7"}}, {{1, "DAT.F $0, $9"}}, 500, {{7, 9}}, {}},
      {"LDP.BA", {{0, "LDP.BA $1, $1"}, {1, "DAT.F $0, $7"}}, {{1, "DAT.F $9, $7"}}, 500, {{7, 9}}, {}},
      {"LDP.F reads as B", {{0, "LDP.F $1, $1"}, {1, "DAT.F $7, $8"}}, {{1, "DAT.F $7, $9"}}, 500, {{8, 9}}, {}},
      {"LDP.I reads as B", {{0, "LDP.I #4, #8"}}, {{0, "LDP.I #4, #9"}}, 500, {{8, 9}}, {}},
      {"LDP of cell 0 reads the last result", {{0, "LDP.AB #0, $1"}}, {{1, "DAT.F $0, $1"}}, 500, {{0, 77}}, {}},
      {"LDP of cell 500 is cell 0", {{0, "LDP.AB #500, $1"}}, {{1, "DAT.F $0, $1"}}, 500, {}, {}},
      {"one cell: every index is cell 0", {{0, "LDP.AB #3, $1"}}, {{1, "DAT.F $0, $1"}}, 1, {}, {}},
      {"STP.AB", {{0, "STP.AB #9, $1"}, {1, "DAT.F $0, $503"}}, {}, 500, {}, {{3, 9}}},
      {"STP.B with an immediate B", {{0, "STP.B $1, #1"}, {1, "DAT.F $0, $77"}}, {}, 500, {}, {{1, 77}}},
      {"STP.A", {{0, "STP.A $1, $2"}, {1, "DAT.F $5, $6"}, {2, "DAT.F $7, $8"}}, {}, 500, {}, {{7, 5}}},
      {"STP.BA", {{0, "STP.BA $1, $2"}, {1, "DAT.F $5, $6"}, {2, "DAT.F $7, $8"}}, {}, 500, {}, {{7, 6}}},
      {"STP.X writes as B", {{0, "STP.X $1, $2"}, {1, "DAT.F $5, $6"}, {2, "DAT.F $7, $8"}}, {}, 500, {}, {{8, 6}}},
      {"STP to cell 0 writes nothing", {{0, "STP.AB #9, #0"}}, {}, 500, {}, {}},
      {"STP with one cell writes nothing", {{0, "STP.AB #9, #4"}}, {}, 1, {}, {}},
      {"STP through '}' on the index cell", {{0, "STP.AB #9, }1"}, {1, "DAT.F $0, $4"}}, {{1, "DAT.F $1, $4"}}, 500, {}, {{4, 9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Has to match the length of the cells vector built below, because the step takes its index
    // range from this option while w.pspace is a bare pointer.
    options.PSPACESIZE = c.pspaceSize;
    simState.core.assign(options.CORESIZE, fillInstruction);
    for (const Placed& p : c.before) simState.core[at(4000, p.offset)] = cell(p.text);
    std::vector<Instruction> expected = simState.core;
    for (const Placed& p : c.after) expected[at(4000, p.offset)] = cell(p.text);
    std::vector<int32_t> cells(size_t(c.pspaceSize), 0);
    for (const auto& [index, value] : c.cellsBefore) cells[size_t(index)] = value;
    // A separate copy is needed since the step writes straight into cells through w.pspace.
    std::vector<int32_t> expectedCells = cells;
    for (const auto& [index, value] : c.cellsAfter) expectedCells[size_t(index)] = value;
    Warrior w;
    w.processCount = 1;
    // The warrior only points at the vector's storage, so cells must neither be resized nor go out
    // of scope before the step has run.
    w.pspace = cells.data();
    w.lastResult = 1;
    EXPECT_EQ(executeInstruction(simState, options, 4000, w), OUTCOME_NEXT);
    EXPECT_EQ(simState.core, expected);
    EXPECT_EQ(cells, expectedCells);
    EXPECT_EQ(w.processCount, 1);
  }
}

// Bytes that encode no instruction must end in OUTCOME_FATAL with core and queue untouched. An
// opcode byte is the opcode times 8 plus the modifier, so 7 is opcode 0 with modifier 7, 135 is
// opcode 16 with modifier 7, and 168 is opcode 21 with modifier 0, the first byte past the last
// opcode.
TEST_F(Semantics, UndefinedCodesAreFatalWithoutSideEffects) {
  // Modifier 7, ORG and END, and everything past STP.BA's neighbour STP.I (166).
  const uint8_t codes[][3] = {{7, 1, 1}, {103, 1, 1}, {111, 1, 1}, {112, 1, 1}, {120, 7, 7},
                              {127, 1, 1}, {135, 1, 1}, {167, 1, 1}, {168, 5, 6}, {255, 1, 1}};
  for (const auto& code : codes) {
    // Packs the three numbers into one readable label: {168, 5, 6} is traced as 168 * 100 + 50 + 6
    // = 16856.
    SCOPED_TRACE(int(code[0]) * 100 + code[1] * 10 + code[2]);
    simState.core.assign(options.CORESIZE, fillInstruction);
    // The order of the members is opcode, flags, A-mode, B-mode, A-number, B-number. The cell is
    // built directly because cell() can only produce opcodes and modifiers that have a name.
    simState.core[10] = Instruction{code[0], 0, code[1], code[2], 0, 1};
    const std::vector<Instruction> before = simState.core;
    Warrior w;
    w.processCount = 1;
    EXPECT_EQ(executeInstruction(simState, options, 10, w), OUTCOME_FATAL);
    EXPECT_EQ(simState.core, before);
    // A fresh Warrior starts with its tail at 0, so a tail still at 0 means that nothing was
    // appended.
    EXPECT_EQ(w.queueTail, 0u);
  }
}

// The engine against the plain model, one instruction at a time on random
// cores: every opcode byte, mode pair, small and odd core sizes, every lane.
TEST_F(Semantics, AgreesWithPlainModelOnRandomCells) {
  // The fixed seed makes every run draw the same cores, so a failure can be repeated. The standard
  // fixes the output of mt19937, and pick() reduces it with a plain remainder instead of a library
  // distribution, whose results may differ between implementations.
  std::mt19937 rng(20261222);
  const int32_t sizes[] = {1, 2, 3, 4, 5, 7, 8, 11, 16, 37, 64, 101, 8000};
  auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
  for (int iteration = 0; iteration < 40000; ++iteration) {
    // The 13 is the length of sizes and has to follow it when an entry is added or removed. The
    // tiny sizes make operands, targets and the PC itself fall on the same cell very often, which
    // is where latching and write order matter.
    int32_t cs = sizes[pick(13)];
    if (cs == 8000 && pick(4) != 0) cs = 101;  // the full core is slow to fill
    options.CORESIZE = cs;
    // Between 1 and 4, with the running processes drawn from 1 up to this limit, so splits both at
    // and below the limit come up.
    options.MAXPROCESSES = 1 + pick(4);
    reference::Machine m;
    m.coreSize = cs;
    m.maxProcesses = options.MAXPROCESSES;
    m.moveable = pick(2) == 0;
    simState.moveable = m.moveable;
    m.core.resize(cs);
    // The extended dialect's opcodes 16..20 join MOV .. JMP; every mode 0..7.
    for (Instruction& c : m.core) {
      // Drawn once per cell, so at most one of opcode, A-mode and B-mode gets a raw random byte,
      // each with a chance of 1 in 40. The remaining cells are well formed and keep most steps
      // from ending as fatal.
      const int kind = pick(40);
      const int op = pick(19);
      // Adding 2 from 14 upwards skips opcodes 14 and 15: a draw of 13 stays 13, while 14 becomes
      // 16 and 18 becomes 20. The modifier is 0 to 6, so 7 and the skipped opcodes can only come
      // from the raw byte.
      c.opcode = kind == 0 ? uint8_t(rng()) : uint8_t((op < 14 ? op : op + 2) * 8 + pick(7));
      c.aMode = uint8_t(kind == 1 ? rng() : pick(8));
      c.bMode = uint8_t(kind == 2 ? rng() : pick(8));
      c.flags = uint8_t(pick(4) == 0 ? pick(3) : 0);
      // One value in three is spread over the whole core, the others lie within 3 of zero so that
      // cells refer to near neighbours. Adding cs * 4 keeps the sum from going negative even at
      // size 1, where -3 + 4 = 1 reduces to 0.
      auto value = [&] { return pick(3) == 0 ? int32_t(rng() % uint32_t(cs)) : int32_t((pick(7) - 3 + cs * 4) % cs); };
      c.aValue = value();
      c.bValue = value();
    }
    const int32_t pc = pick(cs);
    const int32_t processes = 1 + pick(options.MAXPROCESSES);
    // A P-space of a few cells, or of more cells than the core has numbers.
    options.PSPACESIZE = pick(3) == 0 ? 1 : 1 + pick(2 * cs + 1);
    // The size is anywhere from 1 to 2 * cs + 1, so some P-spaces have cells that no index below
    // the core size can reach.
    std::vector<int32_t> modelCells(size_t(options.PSPACESIZE));
    for (int32_t& n : modelCells) n = int32_t(rng() % uint32_t(cs));
    // Model and engine each get their own copy, as both write to the P-space they are given.
    std::vector<int32_t> engineCells = modelCells;
    m.pspace = &modelCells;
    m.lastResult = pick(cs);
    // Must come before reference::step, which works on m in place; copied afterwards, the engine
    // would start from the model's result.
    simState.core = m.core;
    const reference::StepResult want = reference::step(m, pc, processes);
    Warrior w;
    w.processCount = processes;
    w.pspace = engineCells.data();
    w.lastResult = m.lastResult;
    // A random starting slot lets appends wrap at varying points. It is remembered in firstSlot
    // because the step moves the tail.
    w.queueHead = w.queueTail = uint32_t(pick(QUEUE_SLOTS));
    const uint32_t firstSlot = w.queueTail;
    // Kept for the failure message, since the step may overwrite the very cell it executes, as
    // MOV.AB #6, #0 does.
    const Instruction executed = simState.core[pc];
    // Every lane of handlers the quiet loop uses, lane 0 through the entry.
    Outcome got;
    if (iteration % 4 == 0) {
      got = executeInstruction(simState, options, pc, w);
    } else {
      const std::array<Handler, HANDLER_COUNT>* lanes[] = {&handlersLane1, &handlersLane2, &handlersLane3};
      // The handlers in the lanes are run on simState.engine, so it is bound again on each pass,
      // after the core, its size and the other options have been replaced.
      bindEngine(simState, options);
      // This branch sees remainders 1 to 3, which the - 1 maps to the array's indexes 0 to 2.
      got = runHandler(simState.engine, *lanes[iteration % 4 - 1], pc, w);
    }
    char text[TEXT_BUFFER];
    SCOPED_TRACE(::testing::Message() << "core " << cs << " pc " << pc << ": "
                                      << instructionText(executed, text, true, options)
                                      << " opcode " << int(executed.opcode));
    // ASSERT ends the whole test at the first difference, as later random cores would add little
    // to the message but noise.
    ASSERT_EQ(got, want.outcome);
    // After a fatal outcome only the outcome itself is compared; the model's and the engine's
    // state are not held against each other.
    if (got == OUTCOME_FATAL) continue;
    ASSERT_EQ(simState.core, m.core);
    ASSERT_EQ(engineCells, modelCells);
    std::vector<int32_t> queued;
    for (uint32_t s = firstSlot; s != w.queueTail; s = (s + 1) % QUEUE_SLOTS)
      queued.push_back(simState.queueBuffer[s]);
    // The model reports absolute addresses in append order, so they are compared without
    // conversion.
    ASSERT_EQ(queued, want.queued);
    ASSERT_EQ(w.processCount, want.processCount);
  }
}

}  // namespace
