// sim/semantics.h - the templates that make up every instruction: operand
// evaluation per mode, the opcode under its modifier, and how the outcome
// reaches the process queue. Both the handler table and the quiet loop's
// switch are stamped out from these, so they cannot disagree.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sim/engine.h"
#include "sim/execute.h"
#include "sim/instruction.h"
#include "sim/opcodes.h"
#include "sim/warrior.h"

namespace korvo::sim::semantics {

#define KORVO_INLINE inline __attribute__((always_inline))

// Both operands lie in 0..cs-1, so one correction brings the result back.
// The sign of s - cs decides, so the subtraction's flags serve as the test.
// (Measured with the two changes below, one fewer instruction per correction
// and no register saved in the hot handlers: the imp mirror went from 193 to
// 214 million instructions per second, the mix from 186 to 199.)
KORVO_INLINE int32_t addCore(int32_t x, int32_t y, int32_t cs) {
  const int32_t s = x + y, t = s - cs;
  return t < 0 ? s : t;
}
KORVO_INLINE int32_t subCore(int32_t x, int32_t y, int32_t cs) {
  int32_t d = x - y;
  return d < 0 ? d + cs : d;
}
KORVO_INLINE int32_t decrement(int32_t x, int32_t cs) { return x == 0 ? cs - 1 : x - 1; }

// Addresses are never negative; indexing through uint32_t spares the sign
// extension of every one of them.
KORVO_INLINE Instruction& at(Instruction* core, int32_t address) { return core[uint32_t(address)]; }
KORVO_INLINE const Instruction& at(const Instruction* core, int32_t address) {
  return core[uint32_t(address)];
}

// The four code bytes (opcode, flags, modes) as one word, so a cell is
// written in two stores that the next fetch of it can take over whole.
KORVO_INLINE uint32_t codeWord(const Instruction& c) {
  uint32_t word;
  std::memcpy(&word, &c, sizeof word);
  return word;
}
KORVO_INLINE void setCodeWord(Instruction& c, uint32_t word) { std::memcpy(&c, &word, sizeof word); }
inline constexpr uint32_t FLAGS_IN_WORD =
    std::endian::native == std::endian::little ? 0x0000ff00u : 0x00ff0000u;

// The two numbers are read and written as one 8-byte word wherever the byte
// order allows. A load is then always the same size and place as the store
// that wrote it, which lets the CPU hand the value over directly; a 4-byte
// load out of an 8-byte store (or the reverse) waits for the cache instead.
// (Measured: the imp mirror ran 130 million instructions per second with
// split accesses, 180 million with whole words.)
inline constexpr bool WHOLE_WORDS = std::endian::native == std::endian::little;
KORVO_INLINE uint64_t numbersOf(const Instruction& c) {
  uint64_t word;
  std::memcpy(&word, reinterpret_cast<const char*>(&c) + offsetof(Instruction, aValue), sizeof word);
  return word;
}
KORVO_INLINE int32_t numberA(const Instruction& c) {
  if constexpr (WHOLE_WORDS) return int32_t(uint32_t(numbersOf(c)));
  else return c.aValue;
}
KORVO_INLINE int32_t numberB(const Instruction& c) {
  if constexpr (WHOLE_WORDS) return int32_t(uint32_t(numbersOf(c) >> 32));
  else return c.bValue;
}
KORVO_INLINE void setNumbers(Instruction& c, int32_t a, int32_t b) {
  if constexpr (WHOLE_WORDS) {
    const uint64_t word = uint64_t(uint32_t(a)) | uint64_t(uint32_t(b)) << 32;
    std::memcpy(reinterpret_cast<char*>(&c) + offsetof(Instruction, aValue), &word, sizeof word);
  } else {
    c.aValue = a;
    c.bValue = b;
  }
}
KORVO_INLINE void setA(Instruction& c, int32_t a) { setNumbers(c, a, numberB(c)); }
KORVO_INLINE void setB(Instruction& c, int32_t b) { setNumbers(c, numberA(c), b); }

// Both numbers of the cell at ptr, taken when the operand was evaluated. With
// the base modes no A-number changes during evaluation, so the A-number read
// here is the one execution would find; the A-field modes change A-numbers,
// and then only the latch gives the right one. Both come from one load.
struct Operand {
  int32_t ptr;  // core address of the operand
  int32_t a;    // its A-number
  int32_t b;    // its B-number
};

KORVO_INLINE Operand latch(const Instruction* core, int32_t ptr) {
  const Instruction& c = at(core, ptr);
  return {ptr, numberA(c), numberB(c)};
}
KORVO_INLINE int32_t increment(int32_t x, int32_t cs) { return x + 1 == cs ? 0 : x + 1; }

// v is the operand's fetched field; fetchedA and fetchedB the instruction's
// fetched fields, which an immediate operand latches even when a side effect
// has since changed the cell.
template <int MODE>
KORVO_INLINE Operand evaluate(Instruction* core, int32_t cs, int32_t pc, int32_t v, int32_t fetchedA,
                              int32_t fetchedB) {
  if constexpr (MODE == MODE_IMMEDIATE) {
    return {pc, fetchedA, fetchedB};
  } else if constexpr (MODE == MODE_DIRECT) {
    return latch(core, addCore(pc, v, cs));
  } else if constexpr (MODE == MODE_INDIRECT || MODE == MODE_A_INDIRECT) {
    const int32_t p = addCore(pc, v, cs);
    const Instruction& pointer = at(core, p);
    return latch(core, addCore(p, MODE == MODE_INDIRECT ? numberB(pointer) : numberA(pointer), cs));
  } else if constexpr (MODE == MODE_PREDECREMENT) {
    const int32_t p = addCore(pc, v, cs);
    const int32_t b = decrement(numberB(at(core, p)), cs);
    setB(at(core, p), b);
    return latch(core, addCore(p, b, cs));
  } else if constexpr (MODE == MODE_A_PREDECREMENT) {
    const int32_t p = addCore(pc, v, cs);
    const int32_t a = decrement(numberA(at(core, p)), cs);
    setA(at(core, p), a);
    return latch(core, addCore(p, a, cs));
  } else if constexpr (MODE == MODE_POSTINCREMENT) {
    // The latch comes first: when the pointer cell points at itself the
    // operand keeps the number from before the increment.
    const int32_t p = addCore(pc, v, cs);
    const int32_t b = numberB(at(core, p));
    const Operand result = latch(core, addCore(p, b, cs));
    setB(at(core, p), increment(b, cs));
    return result;
  } else {
    static_assert(MODE == MODE_A_POSTINCREMENT);
    const int32_t p = addCore(pc, v, cs);
    const int32_t a = numberA(at(core, p));
    const Operand result = latch(core, addCore(p, a, cs));
    setA(at(core, p), increment(a, cs));
    return result;
  }
}

struct Effect {
  Outcome outcome;
  int32_t target;  // jump and split: the A operand's address
};

struct Add {
  static KORVO_INLINE int32_t apply(int32_t x, int32_t y, int32_t cs) { return addCore(x, y, cs); }
};
struct Sub {
  static KORVO_INLINE int32_t apply(int32_t x, int32_t y, int32_t cs) { return subCore(x, y, cs); }
};
struct Mul {
  // Unsigned on purpose: two fields near CORESIZE overflow int32, and the
  // product is defined modulo 2^32 before the remainder by CORESIZE.
  static KORVO_INLINE int32_t apply(int32_t x, int32_t y, int32_t cs) {
    return int32_t(uint32_t(x) * uint32_t(y) % uint32_t(cs));
  }
};
struct Div {
  static KORVO_INLINE int32_t apply(int32_t x, int32_t y, int32_t) { return x / y; }
};
struct Mod {
  static KORVO_INLINE int32_t apply(int32_t x, int32_t y, int32_t) { return x % y; }
};

// Where an opcode changes both numbers, both are worked out first and stored
// as one word. That is the same as the two writes in order: the second half
// reads only latched numbers and the A-number, which the first half left.
template <int MOD>
KORVO_INLINE Effect move(Instruction* core, Operand a, Operand b, int32_t moveable) {
  Instruction& dst = at(core, b.ptr);
  const int32_t aa = a.a;
  if constexpr (MOD == MOD_A) setA(dst, aa);
  if constexpr (MOD == MOD_B) setB(dst, a.b);
  if constexpr (MOD == MOD_AB) setB(dst, aa);
  if constexpr (MOD == MOD_BA) setA(dst, a.b);
  if constexpr (MOD == MOD_F) setNumbers(dst, aa, a.b);
  if constexpr (MOD == MOD_X) setNumbers(dst, a.b, aa);
  if constexpr (MOD == MOD_I) {
    // The codes as the cell holds them now, the numbers as latched.
    uint32_t code = codeWord(at(core, a.ptr));
    // Merged with xor and and, not as a byte: a byte insert needs one of the
    // registers a handler has to save and restore.
    if (!moveable) code ^= (code ^ codeWord(dst)) & FLAGS_IN_WORD;
    setCodeWord(dst, code);
    setNumbers(dst, aa, a.b);
  }
  return {OUTCOME_NEXT, 0};
}

template <class Op, int MOD>
KORVO_INLINE Effect arith(Instruction* core, int32_t cs, Operand a, Operand b) {
  Instruction& dst = at(core, b.ptr);
  if constexpr (MOD == MOD_A) setA(dst, Op::apply(b.a, a.a, cs));
  if constexpr (MOD == MOD_B) setB(dst, Op::apply(b.b, a.b, cs));
  if constexpr (MOD == MOD_AB) setB(dst, Op::apply(b.b, a.a, cs));
  if constexpr (MOD == MOD_BA) setA(dst, Op::apply(b.a, a.b, cs));
  if constexpr (MOD == MOD_F || MOD == MOD_I)
    setNumbers(dst, Op::apply(b.a, a.a, cs), Op::apply(b.b, a.b, cs));
  if constexpr (MOD == MOD_X)
    setNumbers(dst, Op::apply(b.a, a.b, cs), Op::apply(b.b, a.a, cs));
  return {OUTCOME_NEXT, 0};
}

// A zero divisor ends the process, but the other half of F, I and X still runs.
template <class Op, int MOD>
KORVO_INLINE Effect divide(Instruction* core, int32_t cs, Operand a, Operand b) {
  Instruction& dst = at(core, b.ptr);
  const int32_t aa = a.a;
  const int32_t ab = a.b;
  bool zero = false;
  if constexpr (MOD == MOD_A) {
    if (aa == 0) zero = true; else setA(dst, Op::apply(b.a, aa, cs));
  } else if constexpr (MOD == MOD_B) {
    if (ab == 0) zero = true; else setB(dst, Op::apply(b.b, ab, cs));
  } else if constexpr (MOD == MOD_AB) {
    if (aa == 0) zero = true; else setB(dst, Op::apply(b.b, aa, cs));
  } else if constexpr (MOD == MOD_BA) {
    if (ab == 0) zero = true; else setA(dst, Op::apply(b.a, ab, cs));
  } else {
    // F and I divide A by A and B by B; X crosses them. A.a is the number
    // from before either half, also when both operands are the same cell.
    // A half with a zero divisor leaves the number the core holds now.
    constexpr bool crossed = MOD == MOD_X;
    const int32_t forA = crossed ? ab : aa, forB = crossed ? aa : ab;
    int32_t newA = numberA(dst), newB = numberB(dst);
    if (forA == 0) zero = true; else newA = Op::apply(b.a, forA, cs);
    if (forB == 0) zero = true; else newB = Op::apply(b.b, forB, cs);
    setNumbers(dst, newA, newB);
  }
  return {zero ? OUTCOME_DIE : OUTCOME_NEXT, 0};
}

template <bool ZERO, int MOD>
KORVO_INLINE Effect jumpIf(Operand a, Operand b) {
  bool isZero;
  if constexpr (MOD == MOD_A || MOD == MOD_BA) isZero = b.a == 0;
  else if constexpr (MOD == MOD_B || MOD == MOD_AB) isZero = b.b == 0;
  else isZero = b.a == 0 && b.b == 0;  // JMN.F jumps unless both are 0
  return {isZero == ZERO ? OUTCOME_JUMP : OUTCOME_NEXT, a.ptr};
}

// The numbers written come from the core as it is now; the jump is decided
// on the latched ones. "The latched A-number minus 1 is not 0" is "it is not
// 1" in every core but the one-cell core, where 0 minus 1 is 0 again and
// DJN.A has always fallen through.
template <int MOD>
KORVO_INLINE Effect decrementJump(Instruction* core, int32_t cs, Operand a, Operand b) {
  Instruction& dst = at(core, b.ptr);
  bool jump;
  if constexpr (MOD == MOD_A || MOD == MOD_BA) {
    setA(dst, decrement(numberA(dst), cs));
    jump = decrement(b.a, cs) != 0;
  } else if constexpr (MOD == MOD_B || MOD == MOD_AB) {
    setB(dst, decrement(numberB(dst), cs));
    jump = b.b != 1;
  } else {
    setNumbers(dst, decrement(numberA(dst), cs), decrement(numberB(dst), cs));
    jump = decrement(b.a, cs) != 0 || b.b != 1;
  }
  return {jump ? OUTCOME_JUMP : OUTCOME_NEXT, a.ptr};
}

// CMP and SEQ skip when the condition holds, SNE when it fails, SLT when its
// less-than condition holds.
enum Comparison { COMPARE_EQUAL, COMPARE_UNEQUAL, COMPARE_LESS };

template <int KIND, int MOD>
KORVO_INLINE Effect compare(const Instruction* core, Operand a, Operand b) {
  const Instruction& x = at(core, a.ptr);
  const Instruction& y = at(core, b.ptr);
  const int32_t aa = a.a, ab = a.b, ba = b.a, bb = b.b;
  constexpr bool EQUAL = KIND != COMPARE_LESS;
  auto test = [](int32_t l, int32_t r) { return EQUAL ? l == r : l < r; };
  bool holds;
  if constexpr (MOD == MOD_A) holds = test(aa, ba);
  else if constexpr (MOD == MOD_B) holds = test(ab, bb);
  else if constexpr (MOD == MOD_AB) holds = test(aa, bb);
  else if constexpr (MOD == MOD_BA) holds = test(ab, ba);
  else if constexpr (MOD == MOD_X) holds = test(aa, bb) && test(ab, ba);
  else if constexpr (MOD == MOD_I && EQUAL)  // opcode, modifier and modes; not the flags
    holds = ((codeWord(x) ^ codeWord(y)) & ~FLAGS_IN_WORD) == 0 && aa == ba && ab == bb;
  else holds = test(aa, ba) && test(ab, bb);
  return {holds != (KIND == COMPARE_UNEQUAL) ? OUTCOME_SKIP : OUTCOME_NEXT, 0};
}

// P-space of the executing warrior: cell 0 is its own last result, the rest
// belong to its group (see Warrior::pspace). An index is a core number and
// wraps into the P-space size.
KORVO_INLINE int32_t pspaceCell(int32_t index, int32_t size) { return int32_t(uint32_t(index) % uint32_t(size)); }

template <int MOD>
KORVO_INLINE Effect loadP(Instruction* core, int32_t ps, Warrior& w, Operand a, Operand b) {
  // Where MOV of the same modifier reads its source, LDP reads the index.
  const int32_t i = pspaceCell(MOD == MOD_A || MOD == MOD_AB ? a.a : a.b, ps);
  const int32_t value = i == 0 ? w.lastResult : w.pspace != nullptr ? w.pspace[i] : 0;
  Instruction& dst = at(core, b.ptr);
  if constexpr (MOD == MOD_A || MOD == MOD_BA) setA(dst, value);
  else setB(dst, value);
  return {OUTCOME_NEXT, 0};
}

template <int MOD>
KORVO_INLINE Effect storeP(int32_t ps, Warrior& w, Operand a, Operand b) {
  // STP stores what MOV would copy, at the index MOV would overwrite.
  const int32_t value = MOD == MOD_A || MOD == MOD_AB ? a.a : a.b;
  const int32_t i = pspaceCell(MOD == MOD_A || MOD == MOD_BA ? b.a : b.b, ps);
  if (i != 0 && w.pspace != nullptr) w.pspace[i] = value;
  return {OUTCOME_NEXT, 0};
}

template <int OP, int MOD>
KORVO_INLINE Effect perform(Instruction* core, int32_t cs, Operand a, Operand b, int32_t moveable, Warrior& w,
                            int32_t pspaceSize) {
  if constexpr (OP == OP_MOV) return move<MOD>(core, a, b, moveable);
  else if constexpr (OP == OP_ADD) return arith<Add, MOD>(core, cs, a, b);
  else if constexpr (OP == OP_SUB) return arith<Sub, MOD>(core, cs, a, b);
  else if constexpr (OP == OP_MUL) return arith<Mul, MOD>(core, cs, a, b);
  else if constexpr (OP == OP_DIV) return divide<Div, MOD>(core, cs, a, b);
  else if constexpr (OP == OP_MOD) return divide<Mod, MOD>(core, cs, a, b);
  else if constexpr (OP == OP_JMZ) return jumpIf<true, MOD>(a, b);
  else if constexpr (OP == OP_JMN) return jumpIf<false, MOD>(a, b);
  else if constexpr (OP == OP_DJN) return decrementJump<MOD>(core, cs, a, b);
  else if constexpr (OP == OP_CMP) return compare<COMPARE_EQUAL, MOD>(core, a, b);
  else if constexpr (OP == OP_SNE) return compare<COMPARE_UNEQUAL, MOD>(core, a, b);
  else if constexpr (OP == OP_SLT) return compare<COMPARE_LESS, MOD>(core, a, b);
  else if constexpr (OP == OP_SPL) return {OUTCOME_SPLIT, a.ptr};
  else if constexpr (OP == OP_DAT) return {OUTCOME_DIE, 0};
  else if constexpr (OP == OP_NOP) return {OUTCOME_NEXT, 0};
  else if constexpr (OP == OP_LDP) return loadP<MOD>(core, pspaceSize, w, a, b);
  else if constexpr (OP == OP_STP) return storeP<MOD>(pspaceSize, w, a, b);
  else {
    static_assert(OP == OP_JMP);
    return {OUTCOME_JUMP, a.ptr};
  }
}

// Evaluates both operands (A completely first) and performs the opcode.
template <int OP, int MOD, int AM, int BM>
KORVO_INLINE Effect compute(Instruction* core, int32_t cs, int32_t pc, int32_t moveable, Warrior& w,
                            int32_t pspaceSize) {
  // Both fields are fetched before any side effect: a '<' or '{' in the A
  // operand that hits this very cell must not change the B operand's field.
  const int32_t av = numberA(at(core, pc)), bv = numberB(at(core, pc));
  const Operand a = evaluate<AM>(core, cs, pc, av, av, bv);
  const Operand b = evaluate<BM>(core, cs, pc, bv, av, bv);
  return perform<OP, MOD>(core, cs, a, b, moveable, w, pspaceSize);
}

// Leaves the one address an outcome queues to the caller, who has the queue
// at hand; only a split that adds a process appends its first address here.
// That frees the handlers of the queue's registers and loads. (Measured,
// medians of seven runs: the imp mirror went from 159 to 190 million
// instructions per second, the mix from 151 to 165.)
KORVO_INLINE Step deliver(const Engine& engine, Warrior& w, int32_t pc, int32_t cs, Effect e) {
  switch (e.outcome) {
    case OUTCOME_NEXT:
      return {addCore(pc, 1, cs), OUTCOME_NEXT};
    case OUTCOME_SKIP:  // two single steps, so a core of one cell stays exact
      return {addCore(addCore(pc, 1, cs), 1, cs), OUTCOME_SKIP};
    case OUTCOME_JUMP:
      return {e.target, OUTCOME_JUMP};
    case OUTCOME_SPLIT:
      if (w.processCount < engine.maxProcesses) {
        ++w.processCount;
        appendAddress(engine.queue, engine.queueSize, w, addCore(pc, 1, cs));
        return {e.target, OUTCOME_SPLIT};
      }
      return {addCore(pc, 1, cs), OUTCOME_SPLIT};
    default:
      return {0, e.outcome};
  }
}

// Which body a code runs, after its row: the variants of an opcode that read
// the modifier alike share one body, and so does an opcode that is another's
// under a second name.
constexpr int bodyModifier(int op, int mod) {
  switch (opcodeRows[op].modifiers) {
    case MODIFIER_IGNORED: return MOD_A;
    case MODIFIER_FXI_AS_B: return mod == MOD_F || mod == MOD_X || mod == MOD_I ? MOD_B : mod;
    default: return mod;
  }
}
constexpr int bodyOpcode(int op) { return opcodeRows[op].body; }
// The codes that take a cell: an opcode with a row that takes one, under
// any of the seven modifiers. Every other code is a fatal cell.
constexpr bool executable(int code) {
  return code % 8 != 7 && hasRow(code / 8) && opcodeRows[code / 8].takesCell;
}

}  // namespace korvo::sim::semantics
