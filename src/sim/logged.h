// sim/logged.h - handlers that tell someone which cells each instruction
// wrote: the operand and opcode templates of every lane, taken step by step
// so that the pointer cells and the target are known. What is done with a
// written cell is the Sink's: the recorded rounds log it for the page, the
// counted rounds mark it in the warrior's set of cells written.
#pragma once
#include <array>
#include <cstddef>
#include <utility>

#include "sim/engine.h"
#include "sim/handlers.h"
#include "sim/semantics.h"

namespace korvo::sim::logged {

constexpr bool writesPointerCell(int mode) {
  return mode == MODE_PREDECREMENT || mode == MODE_POSTINCREMENT || mode == MODE_A_PREDECREMENT ||
         mode == MODE_A_POSTINCREMENT;
}

// Whether the opcode stored into its B target.
constexpr bool writesTarget(int op, int mod, Outcome outcome) {
  switch (opcodeRows[op].writes) {
    case WRITES_TARGET:
      return true;
    case WRITES_TARGET_UNLESS_DIVISOR_ZERO:
      return outcome != OUTCOME_DIE || mod == MOD_F || mod == MOD_I || mod == MOD_X;
    default:
      return false;
  }
}

// compute's steps one by one, each cell written handed to wrote(address):
// the pointer cells as their operands change them, then the target.
template <int OP, int MOD, int AM, int BM, class Wrote>
KORVO_INLINE semantics::Effect computeTelling(Instruction* core, int32_t cs, int32_t pc, int32_t moveable,
                                              Warrior& w, int32_t pspaceSize, Wrote&& wrote) {
  using namespace semantics;
  const int32_t av = numberA(at(core, pc)), bv = numberB(at(core, pc));
  if constexpr (writesPointerCell(AM)) wrote(addCore(pc, av, cs));
  const Operand a = evaluate<AM>(core, cs, pc, av, av, bv);
  if constexpr (writesPointerCell(BM)) wrote(addCore(pc, bv, cs));
  const Operand b = evaluate<BM>(core, cs, pc, bv, av, bv);
  const Effect e = perform<OP, MOD>(core, cs, a, b, moveable, w, pspaceSize);
  if (writesTarget(OP, MOD, e.outcome)) wrote(b.ptr);
  return e;
}

template <class Sink, int OP, int MOD, int AM, int BM>
Step step(int32_t pc, Warrior& w, const Engine& engine) {
  const int32_t cs = engine.coreSize;
  const semantics::Effect e = computeTelling<OP, MOD, AM, BM>(
      engine.core, cs, pc, engine.moveable, w, engine.pspaceSize,
      [&engine](int32_t address) { Sink::wrote(engine, address); });
  return semantics::deliver(engine, w, pc, cs, e);
}

template <class Sink, int CODE, int AM, int BM>
constexpr Handler handlerFor() {
  constexpr int op = CODE / 8, mod = CODE % 8;
  if constexpr (!semantics::executable(CODE))
    return &lanes::fatalCell;
  else
    return &step<Sink, semantics::bodyOpcode(op), semantics::bodyModifier(op, mod), AM, BM>;
}

template <class Sink, int CODE, std::size_t... M>
constexpr std::array<Handler, 64> row(std::index_sequence<M...>) {
  return {handlerFor<Sink, CODE, int(M / 8), int(M % 8)>()...};
}

// The handlers of opcode bytes FIRST .. FIRST + sizeof...(C) - 1 in their
// slots of a whole table; every other slot is null.
template <class Sink, int FIRST, std::size_t... C>
constexpr std::array<Handler, HANDLER_COUNT> table(std::index_sequence<C...>) {
  constexpr std::size_t codes = sizeof...(C);
  std::array<std::array<Handler, 64>, codes> rows = {row<Sink, FIRST + int(C)>(std::make_index_sequence<64>{})...};
  std::array<Handler, HANDLER_COUNT> whole{};
  for (std::size_t i = 0; i < codes * 64; ++i)
    whole[indexOfCode(uint32_t(FIRST + i / 64), uint32_t(i / 8 % 8), uint32_t(i % 8))] = rows[i / 64][i % 64];
  return whole;
}

}  // namespace korvo::sim::logged
