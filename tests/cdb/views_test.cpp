// Ranges, calculator atoms and view positions on a stopped battle.
#include <string>

#include "asm/evaluate.h"
#include "cdb/debugger.h"
#include "views_fixture.h"

namespace korvo::cdb::testing {
namespace {


// start and end are the range expected after the call. For a rejected or empty text they repeat
// the values that stood there before it.
struct RangeCase {
  const char* text;
  bool good;
  int32_t start, end;
};


class Ranges : public StoppedBattle {
 protected:
  void expectRanges(const RangeCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const RangeCase& c = cases[i];
      SCOPED_TRACE(c.text);
      // Each case starts from 7 and 8, so a text that leaves the range alone shows up as 7, 8 and
      // nothing carries over from the case before.
      cdbState.rangeStart = 7;
      cdbState.rangeEnd = 8;
      EXPECT_EQ(readRange(c.text), c.good);
      EXPECT_EQ(cdbState.rangeStart, c.start);
      EXPECT_EQ(cdbState.rangeEnd, c.end);
    }
  }
};

TEST_F(Ranges, FormsAgainstTheCurrentPosition) {
  coreView(100);
  // With the position at 100, a missing side of the comma becomes 100 and a leading sign counts
  // from it: "+5" is 105, while "0-5" is plain arithmetic and stays -5, not wrapped into the core.
  // A start beyond the end is accepted, and a failure on either side stores neither value, so
  // "3,1/0" leaves 7, 8.
  const RangeCase cases[] = {
      {"", true, 7, 8},
      {",", true, 7, 8},
      {"10", true, 10, 10},
      {"10,20", true, 10, 20},
      {"10,", true, 10, 100},
      {",20", true, 100, 20},
      {"10,   20", true, 10, 20},
      {"10 , 20", true, 10, 20},
      {"+5", true, 105, 105},
      {"-5", true, 95, 95},
      {"0-5", true, -5, -5},
      {"+5,-5", true, 105, 95},
      {".*2", true, 200, 200},
      {"1/0", false, 7, 8},
      {"3,1/0", false, 7, 8},
      {"1+", false, 7, 8},
      {"1/0,", false, 7, 8},
  };
  expectRanges(cases, std::size(cases));
}

// The assignment in the second text acts as a probe: X would be 5 had it been evaluated. In a good
// range the first text runs before the second, so c=5 is already set when c*2 gives 10.
TEST_F(Ranges, SecondTextIsNotEvaluatedAfterABadFirst) {
  int32_t value = 0;
  ASSERT_EQ(assembler.evaluate("X=1", value), 0);
  EXPECT_FALSE(readRange("1/0,x=5"));
  ASSERT_EQ(assembler.evaluate("X", value), 0);
  EXPECT_EQ(value, 1);
  EXPECT_TRUE(readRange("c=5,c*2"));
  EXPECT_EQ(cdbState.rangeStart, 5);
  EXPECT_EQ(cdbState.rangeEnd, 10);
}

// 39 times "1+" is 78 characters, so "10" fills the limit exactly and the sum is 39 + 10 = 49. The
// failing call after it must leave that 49 in place.
TEST_F(Ranges, TextIsCutAtEightyCharactersButGrowsFreely) {
  coreView(1234);
  std::string ones;
  for (int i = 0; i < 39; ++i) ones += "1+";
  EXPECT_TRUE(readRange((ones + "10").c_str()));  // exactly 80 characters
  EXPECT_EQ(cdbState.rangeStart, 49);
  // The 81st character is gone: what is left ends in an operator.
  EXPECT_FALSE(readRange((ones + "1+1").c_str()));
  EXPECT_EQ(cdbState.rangeStart, 49);
  // 80 characters of atoms grow to several times that before evaluation.
  std::string dots = ".";
  for (int i = 0; i < 39; ++i) dots += "+.";
  dots += "+";  // cut off with the rest: the text is 81 long
  dots += "1";
  EXPECT_FALSE(readRange(dots.c_str()));
  // Drops the last two characters, leaving 40 dots joined by 39 plus signs. At 1234 per dot that
  // is 199 characters once expanded.
  dots.resize(79);
  EXPECT_TRUE(readRange(dots.c_str()));
  EXPECT_EQ(cdbState.rangeStart, 40 * 1234);
}

class Atoms : public StoppedBattle {
 protected:
  // Sends a single expression through readRange and takes the result from rangeStart. The ASSERT
  // leaves only this helper, so the caller goes on with its next text.
  void expectCalc(const char* text, int32_t value) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(readRange(text));
    EXPECT_EQ(cdbState.rangeStart, value);
  }
};

// Atoms are replaced as text: with two warriors there is no PC3, so PC becomes 1234 and the 3
// stays behind it, giving 12343. Results are not reduced to the core size, hence 8000 for $+1.
TEST_F(Atoms, InTheCoreView) {
  setQueue(0, {1234, 1235}, 50);
  setQueue(1, {4000, 4001}, 0);
  coreView(100);
  cell(100).aValue = 7999;
  cell(100).bValue = 17;
  const struct { const char* text; int32_t value; } cases[] = {
      {".", 100},     {"$", 7999},        {"a", 7999},       {"B", 17},
      {"PC", 1234},   {"pc1", 1234},      {"PC2", 4000},     {"PC3", 12343},
      {"LINES", 23},  {"lines-a", -7976}, {"pc2-pc1", 2766}, {"$+1", 8000},
  };
  for (const auto& c : cases) expectCalc(c.text, c.value);
}

// If PC1 were replaced first, PC12 would turn into 100 followed by 2, that is 1002, instead of
// warrior 11's address 111.
TEST_F(Atoms, HighestWarriorNumberFirst) {
  setBattle(8000, 12, 10);
  for (int32_t i = 0; i < 12; ++i) setQueue(i, {100 + i}, 10 * (11 - i));
  coreView(0);
  expectCalc("PC12", 111);
  expectCalc("PC1", 100);
  expectCalc("PC11+PC10", 110 + 109);
}

// Here the PC atoms give rows of the view, not core addresses: PC3 is row 2. A and B still read
// the core, at the address of the selected warrior's next process, 500.
TEST_F(Atoms, InTheWarriorQueueView) {
  setBattle(8000, 3, 10);
  setQueue(0, {300}, 20);
  setQueue(1, {200, 201}, 10);
  setQueue(2, {500}, 0);
  makeCurrent(1);
  // makeCurrent moves only the pointer; currentPc still holds warrior 0's 300 from setQueue.
  simState.currentPc = 200;
  warriorView(2);
  cell(500).aValue = 42;
  cell(500).bValue = 43;
  const struct { const char* text; int32_t value; } cases[] = {
      {"PC2", 1}, {"PC1", 0}, {"PC3", 2}, {"PC", 1},
      {"$", 2},   {".", 2},   {"A", 42},  {"B", 43},
  };
  for (const auto& c : cases) expectCalc(c.text, c.value);
}

// PC atoms give 0 here, even for the other warrior, while $ is the selected entry. With no process
// to select, $ is -1.
TEST_F(Atoms, InTheProcessQueueView) {
  setQueue(0, {100, 101, 102, 103}, 10);
  setQueue(1, {}, 0);
  processView(0, 3);
  cell(103).aValue = 9;
  expectCalc("PC1", 0);
  expectCalc("PC2", 0);
  expectCalc("PC", 0);
  expectCalc("$", 3);
  expectCalc("A", 9);
  processView(1, 0);  // a warrior with no process at all
  expectCalc("$", -1);
  expectCalc("$*2", -2);
}

class ViewAddress : public StoppedBattle {};

TEST_F(ViewAddress, ThreeViewsAndTheQueueWrap) {
  setBattle(8000, 3, 2);  // 7 slots, 0..6
  // The running warrior's queue starts in the last slot and wraps to slot 0.
  setQueue(0, {100, 101, 102}, 6);
  setQueue(1, {200, 201}, 2);
  ASSERT_EQ(simState.queueBuffer[6], 101);
  ASSERT_EQ(simState.queueBuffer[0], 102);

  coreView(0);
  EXPECT_EQ(viewAddress(4321), 4321);

  processView(0, 0);
  EXPECT_EQ(viewAddress(0), 100);  // the program counter
  EXPECT_EQ(viewAddress(1), 101);  // the head
  EXPECT_EQ(viewAddress(2), 102);  // past the last slot
  processView(1, 0);
  EXPECT_EQ(viewAddress(0), 200);  // another warrior: its head first
  EXPECT_EQ(viewAddress(1), 201);
  warriorView(0);
  EXPECT_EQ(viewAddress(0), 100);
  EXPECT_EQ(viewAddress(1), 200);

  // The same rows now resolve the other way round: warrior 1 is read from currentPc, 250, instead
  // of its queued 200, and warrior 0 from its queue, which never held 100.
  makeCurrent(1);
  simState.currentPc = 250;
  EXPECT_EQ(viewAddress(1), 250);
  EXPECT_EQ(viewAddress(0), 101);  // no longer running: its queue head
  processView(0, 0);
  EXPECT_EQ(viewAddress(0), 101);
  EXPECT_EQ(viewAddress(1), 102);  // wraps for another warrior too
}

TEST_F(ViewAddress, ReductionWrapsNegativeValues) {
  coreView(0);
  // The lowest int32_t cannot be negated without overflow; its remainder by 8000 is -3648, and
  // adding 8000 gives 4352.
  const struct { int32_t value, reduced; } cases[] = {
      {0, 0}, {7999, 7999}, {8000, 0}, {-5, 7995}, {-8000, 0}, {16005, 5},
      {-2147483647 - 1, 4352},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(reduceIntoView(c.value), c.reduced);
  }
}

}  // namespace
}  // namespace korvo::cdb::testing
