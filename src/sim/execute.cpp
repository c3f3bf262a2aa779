// sim/execute.cpp - instruction semantics. Every opcode, modifier and A/B mode
// pair gets a handler of its own, stamped out from the templates below, so the
// mode tests and the modifier choice vanish from the executed code.
#include "sim/execute.h"

#include <array>
#include <cstddef>
#include <utility>

#include "driver/options.h"
#include "sim/engine.h"
#include "sim/simulate.h"

namespace korvo::sim {

Engine engine;

void bindEngine() {
  engine.core = simState.core.data();
  engine.coreSize = driver::options.CORESIZE;
  engine.queue = simState.queueBuffer.data();
  engine.queueSize = uint32_t(simState.queueSize > 0 ? simState.queueSize : 1);
  engine.maxProcesses = driver::options.MAXPROCESSES;
}

namespace {

#define KORVO_INLINE inline __attribute__((always_inline))

// Both operands lie in 0..cs-1, so one correction brings the result back.
KORVO_INLINE int32_t addCore(int32_t x, int32_t y, int32_t cs) {
  int32_t s = x + y;
  return s >= cs ? s - cs : s;
}
KORVO_INLINE int32_t subCore(int32_t x, int32_t y, int32_t cs) {
  int32_t d = x - y;
  return d < 0 ? d + cs : d;
}
KORVO_INLINE int32_t decrement(int32_t x, int32_t cs) { return x == 0 ? cs - 1 : x - 1; }

struct Operand {
  int32_t ptr;      // core address of the operand
  int32_t latched;  // B-number of the cell at ptr, taken when the operand was evaluated
};

// v is the operand's fetched field; fetchedB the instruction's fetched B-field,
// which an immediate operand latches even when '<' has since changed the cell.
template <int MODE>
KORVO_INLINE Operand evaluate(Instruction* core, int32_t cs, int32_t pc, int32_t v, int32_t fetchedB) {
  if constexpr (MODE == MODE_IMMEDIATE) {
    return {pc, fetchedB};
  } else if constexpr (MODE == MODE_DIRECT) {
    const int32_t p = addCore(pc, v, cs);
    return {p, core[p].bValue};
  } else if constexpr (MODE == MODE_INDIRECT) {
    const int32_t p = addCore(pc, v, cs);
    const int32_t ptr = addCore(p, core[p].bValue, cs);
    return {ptr, core[ptr].bValue};
  } else if constexpr (MODE == MODE_PREDECREMENT) {
    const int32_t p = addCore(pc, v, cs);
    const int32_t b = decrement(core[p].bValue, cs);
    core[p].bValue = b;
    const int32_t ptr = addCore(p, b, cs);
    return {ptr, core[ptr].bValue};
  } else {
    // The latch comes first: when the pointer cell points at itself the
    // operand keeps the number from before the increment.
    const int32_t p = addCore(pc, v, cs);
    const int32_t b = core[p].bValue;
    const int32_t ptr = addCore(p, b, cs);
    const Operand result{ptr, core[ptr].bValue};
    core[p].bValue = b + 1 == cs ? 0 : b + 1;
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

constexpr bool usesA(int mod) { return mod == MOD_A || mod == MOD_F || mod == MOD_I; }
constexpr bool usesB(int mod) { return mod == MOD_B || mod == MOD_F || mod == MOD_I; }

template <int MOD>
KORVO_INLINE Effect move(Instruction* core, Operand a, Operand b) {
  Instruction& dst = core[b.ptr];
  const int32_t aa = core[a.ptr].aValue;
  if constexpr (MOD == MOD_A) dst.aValue = aa;
  if constexpr (MOD == MOD_B) dst.bValue = a.latched;
  if constexpr (MOD == MOD_AB) dst.bValue = aa;
  if constexpr (MOD == MOD_BA) dst.aValue = a.latched;
  if constexpr (MOD == MOD_F) {
    dst.aValue = aa;
    dst.bValue = a.latched;
  }
  if constexpr (MOD == MOD_X) {
    dst.bValue = aa;
    dst.aValue = a.latched;
  }
  if constexpr (MOD == MOD_I) {
    const Instruction& src = core[a.ptr];
    dst.opcode = src.opcode;
    dst.aMode = src.aMode;
    dst.bMode = src.bMode;
    if (simState.moveable) dst.flags = src.flags;
    dst.aValue = aa;
    dst.bValue = a.latched;
  }
  return {OUTCOME_NEXT, 0};
}

template <class Op, int MOD>
KORVO_INLINE Effect arith(Instruction* core, int32_t cs, Operand a, Operand b) {
  Instruction& dst = core[b.ptr];
  const int32_t aa = core[a.ptr].aValue;
  if constexpr (usesA(MOD)) dst.aValue = Op::apply(dst.aValue, aa, cs);
  if constexpr (usesB(MOD)) dst.bValue = Op::apply(b.latched, a.latched, cs);
  if constexpr (MOD == MOD_AB || MOD == MOD_X) dst.bValue = Op::apply(b.latched, aa, cs);
  if constexpr (MOD == MOD_BA || MOD == MOD_X) dst.aValue = Op::apply(dst.aValue, a.latched, cs);
  return {OUTCOME_NEXT, 0};
}

// A zero divisor ends the process, but the other half of F, I and X still runs.
template <class Op, int MOD>
KORVO_INLINE Effect divide(Instruction* core, int32_t cs, Operand a, Operand b) {
  Instruction& dst = core[b.ptr];
  const int32_t aa = core[a.ptr].aValue;
  const int32_t ab = a.latched;
  bool zero = false;
  if constexpr (MOD == MOD_A) {
    if (aa == 0) zero = true; else dst.aValue = Op::apply(dst.aValue, aa, cs);
  } else if constexpr (MOD == MOD_B) {
    if (ab == 0) zero = true; else dst.bValue = Op::apply(b.latched, ab, cs);
  } else if constexpr (MOD == MOD_AB) {
    if (aa == 0) zero = true; else dst.bValue = Op::apply(b.latched, aa, cs);
  } else if constexpr (MOD == MOD_BA) {
    if (ab == 0) zero = true; else dst.aValue = Op::apply(dst.aValue, ab, cs);
  } else if constexpr (MOD == MOD_F || MOD == MOD_I) {
    if (aa == 0) zero = true; else dst.aValue = Op::apply(dst.aValue, aa, cs);
    if (ab == 0) zero = true; else dst.bValue = Op::apply(b.latched, ab, cs);
  } else {
    if (ab == 0) zero = true; else dst.aValue = Op::apply(dst.aValue, ab, cs);
    if (aa == 0) zero = true; else dst.bValue = Op::apply(b.latched, aa, cs);
  }
  return {zero ? OUTCOME_DIE : OUTCOME_NEXT, 0};
}

template <bool ZERO, int MOD>
KORVO_INLINE Effect jumpIf(const Instruction* core, Operand a, Operand b) {
  const int32_t ba = core[b.ptr].aValue;
  bool isZero;
  if constexpr (MOD == MOD_A || MOD == MOD_BA) isZero = ba == 0;
  else if constexpr (MOD == MOD_B || MOD == MOD_AB) isZero = b.latched == 0;
  else isZero = ba == 0 && b.latched == 0;  // JMN.F jumps unless both are 0
  return {isZero == ZERO ? OUTCOME_JUMP : OUTCOME_NEXT, a.ptr};
}

template <int MOD>
KORVO_INLINE Effect decrementJump(Instruction* core, int32_t cs, Operand a, Operand b) {
  Instruction& dst = core[b.ptr];
  bool jump;
  if constexpr (MOD == MOD_A || MOD == MOD_BA) {
    dst.aValue = decrement(dst.aValue, cs);
    jump = dst.aValue != 0;
  } else if constexpr (MOD == MOD_B || MOD == MOD_AB) {
    dst.bValue = decrement(dst.bValue, cs);
    jump = b.latched != 1;
  } else {
    dst.bValue = decrement(dst.bValue, cs);
    dst.aValue = decrement(dst.aValue, cs);
    jump = dst.aValue != 0 || b.latched != 1;
  }
  return {jump ? OUTCOME_JUMP : OUTCOME_NEXT, a.ptr};
}

template <bool EQUAL, int MOD>
KORVO_INLINE Effect compare(const Instruction* core, Operand a, Operand b) {
  const Instruction& x = core[a.ptr];
  const Instruction& y = core[b.ptr];
  const int32_t aa = x.aValue, ab = a.latched, ba = y.aValue, bb = b.latched;
  auto test = [](int32_t l, int32_t r) { return EQUAL ? l == r : l < r; };
  bool holds;
  if constexpr (MOD == MOD_A) holds = test(aa, ba);
  else if constexpr (MOD == MOD_B) holds = test(ab, bb);
  else if constexpr (MOD == MOD_AB) holds = test(aa, bb);
  else if constexpr (MOD == MOD_BA) holds = test(ab, ba);
  else if constexpr (MOD == MOD_X) holds = test(aa, bb) && test(ab, ba);
  else if constexpr (MOD == MOD_I && EQUAL)
    holds = x.opcode == y.opcode && x.aMode == y.aMode && x.bMode == y.bMode && aa == ba && ab == bb;
  else holds = test(aa, ba) && test(ab, bb);
  return {holds ? OUTCOME_SKIP : OUTCOME_NEXT, 0};
}

template <int OP, int MOD>
KORVO_INLINE Effect perform(Instruction* core, int32_t cs, Operand a, Operand b) {
  if constexpr (OP == OP_MOV) return move<MOD>(core, a, b);
  else if constexpr (OP == OP_ADD) return arith<Add, MOD>(core, cs, a, b);
  else if constexpr (OP == OP_SUB) return arith<Sub, MOD>(core, cs, a, b);
  else if constexpr (OP == OP_MUL) return arith<Mul, MOD>(core, cs, a, b);
  else if constexpr (OP == OP_DIV) return divide<Div, MOD>(core, cs, a, b);
  else if constexpr (OP == OP_MOD) return divide<Mod, MOD>(core, cs, a, b);
  else if constexpr (OP == OP_JMZ) return jumpIf<true, MOD>(core, a, b);
  else if constexpr (OP == OP_JMN) return jumpIf<false, MOD>(core, a, b);
  else if constexpr (OP == OP_DJN) return decrementJump<MOD>(core, cs, a, b);
  else if constexpr (OP == OP_CMP) return compare<true, MOD>(core, a, b);
  else if constexpr (OP == OP_SLT) return compare<false, MOD>(core, a, b);
  else if constexpr (OP == OP_SPL) return {OUTCOME_SPLIT, a.ptr};
  else if constexpr (OP == OP_DAT) return {OUTCOME_DIE, 0};
  else return {OUTCOME_JUMP, a.ptr};
}

KORVO_INLINE void append(Warrior& w, int32_t address) {
  engine.queue[w.queueTail] = address;
  if (++w.queueTail == engine.queueSize) w.queueTail = 0;
}

template <int OP, int MOD, int AM, int BM>
Outcome step(int32_t pc, Warrior& w) {
  Instruction* const core = engine.core;
  const int32_t cs = engine.coreSize;
  // Both fields are fetched before any side effect: a '<' in the A operand
  // that hits this very cell must not change the B operand's field.
  const int32_t av = core[pc].aValue, bv = core[pc].bValue;
  const Operand a = evaluate<AM>(core, cs, pc, av, bv);
  const Operand b = evaluate<BM>(core, cs, pc, bv, bv);
  const Effect e = perform<OP, MOD>(core, cs, a, b);
  switch (e.outcome) {
    case OUTCOME_NEXT:
      append(w, addCore(pc, 1, cs));
      break;
    case OUTCOME_SKIP:  // two single steps, so a core of one cell stays exact
      append(w, addCore(addCore(pc, 1, cs), 1, cs));
      break;
    case OUTCOME_JUMP:
      append(w, e.target);
      break;
    case OUTCOME_SPLIT:
      append(w, addCore(pc, 1, cs));
      if (w.processCount < engine.maxProcesses) {
        ++w.processCount;
        append(w, e.target);
      }
      break;
    default:
      break;
  }
  return e.outcome;
}

Outcome fatalCell(int32_t, Warrior&) { return OUTCOME_FATAL; }

// SPL, DAT and JMP ignore the modifier, so their seven variants share one handler.
template <int CODE, int AM, int BM>
constexpr Handler handlerFor() {
  constexpr int op = CODE / 8, mod = CODE % 8;
  if constexpr (mod == 7 || op > OP_JMP || AM > MODE_POSTINCREMENT || BM > MODE_POSTINCREMENT)
    return &fatalCell;
  else if constexpr (op == OP_SPL || op == OP_DAT || op == OP_JMP)
    return &step<op, MOD_A, AM, BM>;
  else
    return &step<op, mod, AM, BM>;
}

template <int CODE, std::size_t... M>
constexpr std::array<Handler, 64> handlerRow(std::index_sequence<M...>) {
  return {handlerFor<CODE, int(M / 8), int(M % 8)>()...};
}

template <std::size_t... C>
constexpr std::array<Handler, HANDLER_COUNT> handlerTable(std::index_sequence<C...>) {
  std::array<std::array<Handler, 64>, 256> rows = {handlerRow<int(C)>(std::make_index_sequence<64>{})...};
  std::array<Handler, HANDLER_COUNT> table{};
  for (std::size_t i = 0; i < HANDLER_COUNT; ++i) table[i] = rows[i / 64][i % 64];
  return table;
}

}  // namespace

constinit const std::array<Handler, HANDLER_COUNT> handlers =
    handlerTable(std::make_index_sequence<256>{});

Outcome executeInstruction(int32_t pc, Warrior& w) {
  bindEngine();
  return handlers[handlerIndex(engine.core[pc])](pc, w);
}

}  // namespace korvo::sim
