// sim/record.cpp - the handler table of recorded rounds: the same operand and
// opcode templates as every lane, with each write to the core logged.
#include "sim/record.h"

#include <utility>

#include "sim/handlers.h"
#include "sim/semantics.h"

namespace korvo::sim {

namespace {

using namespace semantics;

KORVO_INLINE void logWrite(WriteLog& writeLog, int32_t address) {
  if (writeLog.count < TURN_WRITES) writeLog.cells[writeLog.count++] = address;
}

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

// compute's steps one by one, so the pointer cells and the target are known.
template <int OP, int MOD, int AM, int BM>
Step recordedStep(int32_t pc, Warrior& w, const Engine& engine) {
  WriteLog& writeLog = *engine.writeLog;
  Instruction* core = engine.core;
  const int32_t cs = engine.coreSize;
  const int32_t av = numberA(at(core, pc)), bv = numberB(at(core, pc));
  if constexpr (writesPointerCell(AM)) logWrite(writeLog, addCore(pc, av, cs));
  const Operand a = evaluate<AM>(core, cs, pc, av, av, bv);
  if constexpr (writesPointerCell(BM)) logWrite(writeLog, addCore(pc, bv, cs));
  const Operand b = evaluate<BM>(core, cs, pc, bv, av, bv);
  const Effect e = perform<OP, MOD>(core, cs, a, b, engine.moveable, w, engine.pspaceSize);
  if (writesTarget(OP, MOD, e.outcome)) logWrite(writeLog, b.ptr);
  return deliver(engine, w, pc, cs, e);
}

template <int CODE, int AM, int BM>
constexpr Handler recordedHandlerFor() {
  constexpr int op = CODE / 8, mod = CODE % 8;
  if constexpr (!executable(CODE))
    return &lanes::fatalCell;
  else
    return &recordedStep<bodyOpcode(op), bodyModifier(op, mod), AM, BM>;
}

template <int CODE, std::size_t... M>
constexpr std::array<Handler, 64> recordedRow(std::index_sequence<M...>) {
  return {recordedHandlerFor<CODE, int(M / 8), int(M % 8)>()...};
}

template <std::size_t... C>
constexpr std::array<Handler, HANDLER_COUNT> recordedTable(std::index_sequence<C...>) {
  std::array<std::array<Handler, 64>, 256> rows = {
      recordedRow<int(C)>(std::make_index_sequence<64>{})...};
  std::array<Handler, HANDLER_COUNT> table{};
  for (std::size_t i = 0; i < HANDLER_COUNT; ++i)
    table[indexOfCode(uint32_t(i / 64), uint32_t(i / 8 % 8), uint32_t(i % 8))] = rows[i / 64][i % 64];
  return table;
}

}  // namespace

constinit const std::array<Handler, HANDLER_COUNT> recordingHandlers =
    recordedTable(std::make_index_sequence<256>{});

}  // namespace korvo::sim
