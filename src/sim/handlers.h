// sim/handlers.h - the handler table, stamped out from the instruction
// templates: one handler per opcode byte and A/B mode pair, in two lanes.
//
// Why lanes: a CPU guesses which earlier store a load reads from by the
// load's own address in the code. When every warrior runs the same handler
// code, the guess ties one warrior's fetch to the other's last store and the
// warriors' turns run one after the other instead of overlapping. The quiet
// loop runs even and odd turns through separate copies of the code, so two
// warriors in a battle never share it. (Measured on the benchmark: the imp
// mirror went from 100 to 150 million instructions per second.)
#pragma once
#include <array>
#include <cstddef>
#include <utility>

#include "sim/engine.h"
#include "sim/semantics.h"

namespace korvo::sim::lanes {

// LANE only keeps the copies apart; no_icf stops the linker-level folding of
// identical code that would merge them again.
template <int LANE, int OP, int MOD, int AM, int BM>
[[gnu::no_icf]] Outcome step(int32_t pc, Warrior& w) {
  using namespace semantics;
  const int32_t cs = engine.coreSize;
  const Queue q{engine.queue, engine.queueSize, engine.maxProcesses};
  return deliver(q, w, pc, cs, compute<OP, MOD, AM, BM>(engine.core, cs, pc));
}

inline Outcome fatalCell(int32_t, Warrior&) { return OUTCOME_FATAL; }

template <int LANE, int CODE, int AM, int BM>
constexpr Handler handlerFor() {
  constexpr int op = CODE / 8, mod = CODE % 8;
  if constexpr (mod == 7 || op > OP_JMP || AM > MODE_POSTINCREMENT || BM > MODE_POSTINCREMENT)
    return &fatalCell;
  else
    return &step<LANE, op, semantics::bodyModifier(op, mod), AM, BM>;
}

template <int LANE, int CODE, std::size_t... M>
constexpr std::array<Handler, 64> handlerRow(std::index_sequence<M...>) {
  return {handlerFor<LANE, CODE, int(M / 8), int(M % 8)>()...};
}

template <int LANE, std::size_t... C>
constexpr std::array<Handler, HANDLER_COUNT> handlerTable(std::index_sequence<C...>) {
  std::array<std::array<Handler, 64>, 256> rows = {
      handlerRow<LANE, int(C)>(std::make_index_sequence<64>{})...};
  std::array<Handler, HANDLER_COUNT> table{};
  for (std::size_t i = 0; i < HANDLER_COUNT; ++i) table[i] = rows[i / 64][i % 64];
  return table;
}

}  // namespace korvo::sim::lanes
