// sim/handlers.h - the handler table, stamped out from the instruction
// templates: one handler per opcode byte and A/B mode pair, in four lanes.
//
// Why lanes: a CPU guesses which earlier store a load reads from by the
// load's own address in the code. When every warrior runs the same handler
// code, the guess ties one warrior's fetch to another's last store and the
// warriors' turns run one after the other instead of overlapping. The quiet
// loop runs its turns through four copies of the code in turn, so with two or
// four warriors alive no two of them share one, and each copy's dispatch sees
// one warrior's instructions only. (Measured on the benchmark: the imp mirror
// ran 100 million instructions per second with one copy and 150 with two; the
// four-warrior mix went from 140 to 150-160 with four.)
//
// Why a table and not a switch: one switch over the same templates, every
// case inlined into the loop, took nine minutes to compile and ran the
// benchmark mix no faster (95 against 89 million instructions per second).
#pragma once
#include <array>
#include <cstddef>
#include <utility>

#include "sim/engine.h"
#include "sim/semantics.h"

namespace korvo::sim::lanes {

// LANE only keeps the copies apart; no_icf stops the linker-level folding of
// identical code that would merge them again. clang has no such attribute (and
// does not fold them), so the fuzz build leaves it out.
#if defined(__clang__)
#define KORVO_NO_ICF
#else
#define KORVO_NO_ICF [[gnu::no_icf]]
#endif
template <int LANE, int OP, int MOD, int AM, int BM>
KORVO_NO_ICF Step step(int32_t pc, Warrior& w, const Engine& engine) {
  using namespace semantics;
  const int32_t cs = engine.coreSize;
  return deliver(engine, w, pc, cs,
                 compute<OP, MOD, AM, BM>(engine.core, cs, pc, engine.moveable, w, engine.pspaceSize));
}

inline Step fatalCell(int32_t, Warrior&, const Engine&) { return {0, OUTCOME_FATAL}; }

template <int LANE, int CODE, int AM, int BM>
constexpr Handler handlerFor() {
  constexpr int op = CODE / 8, mod = CODE % 8;
  if constexpr (!semantics::executable(CODE))
    return &fatalCell;
  else
    return &step<LANE, semantics::bodyOpcode(op), semantics::bodyModifier(op, mod), AM, BM>;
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
  for (std::size_t i = 0; i < HANDLER_COUNT; ++i)
    table[indexOfCode(uint32_t(i / 64), uint32_t(i / 8 % 8), uint32_t(i % 8))] = rows[i / 64][i % 64];
  return table;
}

}  // namespace korvo::sim::lanes
