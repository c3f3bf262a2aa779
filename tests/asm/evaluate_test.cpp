/*
 * Checks the assembler's expression evaluator by handing it short texts and comparing the returned
 * status and the 32-bit result. Most tests feed a table through check(), while the last two call
 * evaluate() directly. Status 0 means success, -1 a text that cannot be read and -2 a division by
 * zero. Registers keep their values from one evaluate() call to the next, so the checks in the
 * register test depend on their order.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "asm/evaluate.h"

using namespace korvo::assembler;

namespace {

struct Case {
  const char* text;
  int status;
  int32_t value;  // checked only when status is 0
};

// Every test evaluates on registers of its own.
class Evaluate : public ::testing::Test, protected Registers {
 protected:
  void check(const Case& c) {
    SCOPED_TRACE(c.text);
    // No case expects 12345, so an evaluate() that reported success without storing a result would
    // fail here.
    int32_t value = 12345;
    EXPECT_EQ(evaluate(c.text, value), c.status);
    if (c.status == 0) {
      EXPECT_EQ(value, c.value);
    }
  }
};

}  // namespace

TEST_F(Evaluate, PrecedenceAndLeftAssociativity) {
  clearRegisters();
  // && binds tighter than ||: 1||0&&0 is 1, where plain left to right would give 0. Equality and
  // relational operators share one level: in 2!=1/7>1 the quotient is 0, 2!=0 gives 1, and 1>1
  // gives 0.
  const Case cases[] = {
      {"10-2*3-1", 0, 3},     {"2+3*4*5-6", 0, 56},  {"8-2-2-2", 0, 2},
      {"8/2/2", 0, 2},        {"1+2*3==7", 0, 1},    {"1+2*3<8", 0, 1},
      {"1||0&&0", 0, 1},      {"0&&1||1", 0, 1},     {"1<2<3", 0, 1},
      {"3>2>1", 0, 0},        {"2!=1/7>1", 0, 0},    {"-2*3", 0, -6},
      {"!0+1", 0, 2},         {"--5", 0, 5},         {"-!0", 0, -1},
      {"+-+7", 0, -7},        {"(1+2)*3", 0, 9},     {" ( 4 ) ", 0, 4},
      {"5<=5", 0, 1},         {"5>=6", 0, 0},        {"4!=4", 0, 0},
      {"1 + 2", 0, 3},        {"\t3\n*\v2", 0, 6},   {"007", 0, 7},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(Evaluate, DivisionTruncatesTowardZero) {
  // The remainder takes the sign of the dividend. INT32_MIN/-1 does not fit in 32 bits and must
  // wrap to INT32_MIN; a plain int32_t division would be undefined there.
  const Case cases[] = {
      {"7/-2", 0, -3}, {"-7/2", 0, -3}, {"-7%2", 0, -1}, {"7%-2", 0, 1},
      {"(0-2147483647-1)/-1", 0, INT32_MIN}, {"(0-2147483647-1)%-1", 0, 0},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(Evaluate, WrapsModulo2To32) {
  const Case cases[] = {
      {"2147483647+1", 0, INT32_MIN},
      {"65536*65536", 0, 0},
      {"-(0-2147483647-1)", 0, INT32_MIN},
      {"4294967296", 0, 0},                // the literal reduced modulo 2^32
      {"4294967301", 0, 5},
      {"2147483648", 0, INT32_MIN},
      {"9999999999999999999", 0, int32_t(uint32_t(9999999999999999999ULL))},
      {"10000000000000000000", -1, 0},     // 20 digits
      {"00000000000000000001", -1, 0},     // 20 digits, however small
  };
  for (const Case& c : cases) check(c);
}

// Both sides of && are evaluated, so 0&&1/0 still reports -2.
TEST_F(Evaluate, ErrorsAndTheirStatus) {
  // The status is the last error found: "(1/0" divides by zero, then misses ')'.
  const Case cases[] = {
      {"", -1, 0},        {"1+", -1, 0},    {"(1+2", -1, 0},   {"1+2)", -1, 0},
      {"1 2", -1, 0},     {"1 & 2", -1, 0}, {"1 = 2", -1, 0},  {"a b", -1, 0},
      {"x = = 3", -1, 0}, {"1|2", -1, 0},   {"1 !", -1, 0},    {"#5", -1, 0},
      {"5/0", -2, 0},     {"5%0", -2, 0},   {"0&&1/0", -2, 0}, {"1/0+(", -1, 0},
      {"(1/0", -1, 0},    {"(1)/0", -2, 0},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(Evaluate, RegistersPersistAndAssignmentsAlwaysHappen) {
  clearRegisters();
  check({"A=7", 0, 7});
  check({"a+1", 0, 8});       // one register in either case
  clearRegisters();
  check({"a+1", 0, 1});
  // Assignment groups to the right and takes the whole expression after it: 1+A=2*3 below stores 6
  // in A and yields 7.
  check({"A=B=5", 0, 5});
  check({"A+B", 0, 10});
  check({"1+A=2*3", 0, 7});
  check({"A", 0, 6});
  check({"(A=2)+A", 0, 4});
  check({"x = 3 + 4", 0, 7});
  check({"X", 0, 7});
  check({"x == 3", 0, 0});    // compares, assigns nothing
  check({"X", 0, 7});
  // No short-circuit: the right operand's assignment takes effect.
  check({"0&&(C=9)", 0, 0});
  check({"C", 0, 9});
  check({"1||(D=4)", 0, 1});
  check({"D", 0, 4});
  // After a syntax error the rest is still evaluated.
  check({"1 2 E=3", -1, 0});
  check({"E", 0, 3});
  setRegister('W', 3);
  setRegister('S', 2);
  check({"(W*W-1)/S", 0, 4});
}

TEST_F(Evaluate, ScoreFormulaDefaults) {
  struct Row { int32_t w, s, value; };
  const Row rows[] = {{2, 1, 3}, {2, 2, 1}, {3, 1, 8}, {3, 2, 4}, {3, 3, 2}};
  // The quotient truncates: W=3 and S=3 give 8/3, which is 2.
  for (const Row& r : rows) {
    setRegister('W', r.w);
    setRegister('S', r.s);
    int32_t value = 0;
    EXPECT_EQ(evaluate("(W*W-1)/S", value), 0);
    EXPECT_EQ(value, r.value) << "W=" << r.w << " S=" << r.s;
  }
}

TEST_F(Evaluate, LongPrefixRunsAndDeepNesting) {
  // An odd number of signs leaves a single negation, so the result is -5 and not 5.
  std::string minus(20001, '-');
  int32_t value = 0;
  EXPECT_EQ(evaluate((minus + "5").c_str(), value), 0);
  EXPECT_EQ(value, -5);
  std::string nested = std::string(2000, '(') + "7" + std::string(2000, ')');
  EXPECT_EQ(evaluate(nested.c_str(), value), 0);
  EXPECT_EQ(value, 7);
}
