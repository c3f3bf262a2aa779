// asm/evaluate.cpp - integer expressions over 32-bit wrapping arithmetic and
// the registers A..Z, by recursive descent straight over the text.
//
// Errors never stop the evaluation: the rest of the text is read as far as it
// can be, so register assignments later in the text still happen, and the
// status left is the last error found.
#include "asm/evaluate.h"

#include <cstdint>
#include <string>

namespace korvo::assembler {

namespace {

constexpr int STATUS_SYNTAX = -1;
constexpr int STATUS_DIVISION = -2;
constexpr int MAX_LITERAL_DIGITS = 19;

// Binding levels, loosest first. An unknown character in operator position is
// an operator of its own, looser than ||, whose result is 0.
enum Level : int { LEVEL_INVALID = 0, LEVEL_OR = 1, LEVEL_AND = 2, LEVEL_COMPARE = 3,
                   LEVEL_SUM = 4, LEVEL_PRODUCT = 5, LEVEL_UNARY = 6 };

enum Op : int { OP_NONE, OP_INVALID, OP_OR, OP_AND, OP_EQ, OP_NE, OP_LT, OP_GT, OP_LE,
                OP_GE, OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_REM };

struct Operator {
  Op op;
  int level;
  int length;
};

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
int letterIndex(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a';
  return -1;
}

// Wrapping arithmetic: computed unsigned, so overflow is defined.
int32_t wrapAdd(int32_t x, int32_t y) { return int32_t(uint32_t(x) + uint32_t(y)); }
int32_t wrapSub(int32_t x, int32_t y) { return int32_t(uint32_t(x) - uint32_t(y)); }
int32_t wrapMul(int32_t x, int32_t y) { return int32_t(uint32_t(x) * uint32_t(y)); }

class Parser {
 public:
  Parser(Registers& evaluatorState, const char* text) : evaluatorState(evaluatorState), p_(text) {}

  // An expression from the loosest level; stops at ')' or the end.
  int32_t expression() { return binary(LEVEL_INVALID); }
  const char* position() const { return p_; }

 private:
  Registers& evaluatorState;
  const char* p_;

  void skipBlanks() {
    while (isBlank(*p_)) ++p_;
  }

  Operator peekOperator() const {
    const char c = p_[0], d = c ? p_[1] : '\0';
    switch (c) {
      case '\0':
      case ')': return {OP_NONE, -1, 0};
      case '|': if (d == '|') return {OP_OR, LEVEL_OR, 2}; break;
      case '&': if (d == '&') return {OP_AND, LEVEL_AND, 2}; break;
      case '=': if (d == '=') return {OP_EQ, LEVEL_COMPARE, 2}; break;
      case '!': if (d == '=') return {OP_NE, LEVEL_COMPARE, 2}; break;
      case '<': return d == '=' ? Operator{OP_LE, LEVEL_COMPARE, 2} : Operator{OP_LT, LEVEL_COMPARE, 1};
      case '>': return d == '=' ? Operator{OP_GE, LEVEL_COMPARE, 2} : Operator{OP_GT, LEVEL_COMPARE, 1};
      case '+': return {OP_ADD, LEVEL_SUM, 1};
      case '-': return {OP_SUB, LEVEL_SUM, 1};
      case '*': return {OP_MUL, LEVEL_PRODUCT, 1};
      case '/': return {OP_DIV, LEVEL_PRODUCT, 1};
      case '%': return {OP_REM, LEVEL_PRODUCT, 1};
      default: return {OP_INVALID, LEVEL_INVALID, 1};
    }
    // A lone | & = or ! is an invalid operator that takes the next character along.
    return {OP_INVALID, LEVEL_INVALID, d ? 2 : 1};
  }

  // Operators of level minLevel or tighter, grouped from the left. Climbing
  // the levels in one loop keeps each parenthesis to a few stack frames, so a
  // deeply nested text cannot exhaust the stack.
  int32_t binary(int minLevel) {
    int32_t left = unary();
    for (;;) {
      skipBlanks();
      const Operator o = peekOperator();
      if (o.op == OP_NONE || o.level < minLevel) return left;
      p_ += o.length;
      // Both operands are always evaluated: no short-circuit for && and ||.
      const int32_t right = binary(o.level + 1);
      left = apply(o.op, left, right);
    }
  }

  int32_t apply(Op op, int32_t x, int32_t y) {
    switch (op) {
      case OP_INVALID: evaluatorState.status = STATUS_SYNTAX; return 0;
      case OP_OR: return (x != 0 || y != 0) ? 1 : 0;
      case OP_AND: return (x != 0 && y != 0) ? 1 : 0;
      case OP_EQ: return x == y;
      case OP_NE: return x != y;
      case OP_LT: return x < y;
      case OP_GT: return x > y;
      case OP_LE: return x <= y;
      case OP_GE: return x >= y;
      case OP_ADD: return wrapAdd(x, y);
      case OP_SUB: return wrapSub(x, y);
      case OP_MUL: return wrapMul(x, y);
      case OP_DIV:
      case OP_REM:
        if (y == 0) {
          evaluatorState.status = STATUS_DIVISION;
          return 0;
        }
        // INT32_MIN / -1 overflows in hardware; its wrapped quotient is
        // INT32_MIN itself and the remainder 0.
        if (y == -1) return op == OP_DIV ? wrapSub(0, x) : 0;
        return op == OP_DIV ? x / y : x % y;
      case OP_NONE: break;
    }
    return 0;
  }

  int32_t unary() {
    // A run of prefix operators is collected and applied innermost first, in a
    // loop: a long run in a stranger's text must not deepen the recursion.
    std::string prefixes;
    for (;;) {
      skipBlanks();
      const char c = *p_;
      if (c != '-' && c != '+' && c != '!') break;
      ++p_;
      if (c != '+') prefixes.push_back(c);
    }
    int32_t value = primary();
    for (auto it = prefixes.rbegin(); it != prefixes.rend(); ++it)
      value = *it == '-' ? wrapSub(0, value) : (value == 0 ? 1 : 0);
    return value;
  }

  int32_t primary() {
    skipBlanks();
    const char c = *p_;
    if (c == '(') {
      ++p_;
      const int32_t value = expression();
      if (*p_ == ')') ++p_;
      else evaluatorState.status = STATUS_SYNTAX;
      return value;
    }
    const int reg = letterIndex(c);
    if (reg >= 0) {
      ++p_;
      skipBlanks();
      if (p_[0] == '=' && p_[1] != '=') {
        ++p_;
        const int32_t value = expression();
        evaluatorState.registers[reg] = value;
        return value;
      }
      return evaluatorState.registers[reg];
    }
    return literal();
  }

  int32_t literal() {
    uint64_t value = 0;
    int digits = 0;
    while (isDigit(*p_)) {
      if (digits < MAX_LITERAL_DIGITS) value = value * 10 + uint64_t(*p_ - '0');
      ++digits;
      ++p_;
    }
    if (digits == 0 || digits > MAX_LITERAL_DIGITS) {
      evaluatorState.status = STATUS_SYNTAX;
      return 0;
    }
    return int32_t(uint32_t(value));  // the decimal value modulo 2^32
  }
};

}  // namespace

int Registers::evaluate(const char* text, int32_t& result) {
  Registers& evaluatorState = *this;
  evaluatorState.status = 0;
  Parser parser(evaluatorState, text);
  result = parser.expression();
  if (*parser.position() != '\0') evaluatorState.status = STATUS_SYNTAX;
  return evaluatorState.status;
}

void Registers::setRegister(char letter, int32_t value) {
  const int reg = letterIndex(letter);
  if (reg >= 0) registers[reg] = value;
}

void Registers::clearRegisters() {
  for (int32_t& r : registers) r = 0;
}

}  // namespace korvo::assembler
