// sim/duel.h - the quiet loop for two warriors: each instruction's body runs
// the turn, queues its address and jumps straight into the other warrior's
// next body, so a turn makes no call and returns nothing, and the queue state
// stays in registers from turn to turn.
//
// The two warriors are two lanes, each with a table of bodies of its own (the
// lane is the warrior, which also keeps the CPU's guesses of one warrior's
// loads apart from the other's stores, as the handler lanes do). Both heads
// advance once per cycle, so one counter serves both: each lane's queue is read
// at its own base plus the cycle, a process count is tail minus head, and the
// run of turns ends at a cycle. The bodies come from the same templates as the
// handler tables (semantics.h), stamped out per opcode, modifier and mode pair.
//
// The bodies pass the turn on as a call in tail position, which the optimiser
// turns into a jump; a run is cut into at most DUEL_CYCLES cycles so that a
// build that keeps the calls (no optimisation) stays within a small stack.
//
// Built unless KORVO_DUEL is 0 (so in WebAssembly, where the calls would stay
// calls); the handler tables then play every quiet turn.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "sim/engine.h"
#include "sim/handlers.h"
#include "sim/logged.h"
#include "sim/semantics.h"

#ifndef KORVO_DUEL
#if defined(__EMSCRIPTEN__) || defined(__wasm__)
#define KORVO_DUEL 0
#else
#define KORVO_DUEL 1
#endif
#endif

namespace korvo::sim {

// What the bodies read besides their arguments, and where the last of them
// leaves the run's end.
struct Duel {
  int32_t coreSize = 1;
  int32_t moveable = 1;
  int32_t maxProcesses = 1;
  int32_t pspaceSize = 1;
  int64_t queueSize = 1;      // slots of the queue buffer
  int32_t* base[2] = {};      // each lane's queue slot at cycle 0
  Warrior* warrior[2] = {};
  uint64_t endCycle = 0;      // the run stops after lane 1's turn of the cycle before this
  // Written when the run stops.
  int32_t* tail[2] = {};
  uint64_t cycle = 0;         // cycles done, not counting the stopping lane's
  int32_t stopLane = 1;       // the lane whose turn came last
  bool died = false;          // that lane lost its last process
  bool fatal = false;         // that lane met a cell that cannot execute
  // Counted rounds only (the counting bodies): each lane's bit sets of the
  // cells its instructions wrote and its processes executed, and the most
  // processes it has held.
  uint64_t* written[2] = {};
  uint64_t* executed[2] = {};
  int32_t most[2] = {};
};

// One turn: pc is the lane's popped address; mine and other the two lanes'
// tails, the executing lane's first.
using DuelBody = void (*)(Duel& d, uint32_t pc, uint64_t cycle, int32_t* mine, int32_t* other,
                          Instruction* core);

// Cycles per run at most. With the calls kept (an unoptimised build) each
// turn is a frame: 2 * 4096 of them stay well inside any thread's stack.
// Optimised, a run costs one entry and one return, nothing per turn.
inline constexpr uint64_t DUEL_CYCLES = 4096;

extern const std::array<DuelBody, HANDLER_COUNT> duelLane0 KORVO_TABLE;
extern const std::array<DuelBody, HANDLER_COUNT> duelLane1 KORVO_TABLE;
// The same bodies counting as they go, for counted rounds (see count.h).
// Each lane's table is put together from two parts on first use
// (prepareCountingDuel): a lane of counting bodies in one file took 2.1 GB and
// 82 s to compile, each part takes about half.
extern std::array<DuelBody, HANDLER_COUNT> duelCountLane0 KORVO_TABLE;
extern std::array<DuelBody, HANDLER_COUNT> duelCountLane1 KORVO_TABLE;
extern const std::array<DuelBody, HANDLER_COUNT> duelCountLane0First, duelCountLane0Second;
extern const std::array<DuelBody, HANDLER_COUNT> duelCountLane1First, duelCountLane1Second;
void prepareCountingDuel();

template <int LANE, bool COUNT>
inline const std::array<DuelBody, HANDLER_COUNT>& duelTable() {
  if constexpr (COUNT) {
    if constexpr (LANE == 0) return duelCountLane0;
    else return duelCountLane1;
  } else {
    if constexpr (LANE == 0) return duelLane0;
    else return duelLane1;
  }
}

#if defined(__clang__)
#define KORVO_TAIL [[clang::musttail]]
#else
#define KORVO_TAIL
#endif

namespace duel {

template <int LANE>
KORVO_INLINE void stop(Duel& d, uint64_t cycle, int32_t* mine, int32_t* other, bool died) {
  d.tail[LANE] = mine;
  d.tail[1 - LANE] = other;
  d.cycle = cycle;
  d.stopLane = LANE;
  d.died = died;
}

template <int LANE>
[[gnu::noinline]] inline void fatalBody(Duel& d, uint32_t, uint64_t cycle, int32_t* mine, int32_t* other,
                                        Instruction*) {
  stop<LANE>(d, cycle, mine, other, true);
  d.fatal = true;
}

KORVO_INLINE void mark(uint64_t* cells, uint32_t address) {
  cells[address / 64] |= uint64_t(1) << (address % 64);
}

// The instruction's effect; counting, the cell executed and every cell
// written are marked in the lane's sets as well.
template <int LANE, bool COUNT, int OP, int MOD, int AM, int BM>
KORVO_INLINE semantics::Effect effect(Duel& d, uint32_t pc, Instruction* core, int32_t cs) {
  if constexpr (COUNT) {
    mark(d.executed[LANE], pc);
    uint64_t* const written = d.written[LANE];
    return logged::computeTelling<OP, MOD, AM, BM>(core, cs, int32_t(pc), d.moveable, *d.warrior[LANE],
                                                   d.pspaceSize,
                                                   [written](int32_t address) { mark(written, uint32_t(address)); });
  } else {
    return semantics::compute<OP, MOD, AM, BM>(core, cs, int32_t(pc), d.moveable, *d.warrior[LANE], d.pspaceSize);
  }
}

template <int LANE, bool COUNT, int OP, int MOD, int AM, int BM>
KORVO_NO_ICF void body(Duel& d, uint32_t pc, uint64_t cycle, int32_t* mine, int32_t* other, Instruction* core) {
  using namespace semantics;
  const int32_t cs = d.coreSize;
  const Effect e = effect<LANE, COUNT, OP, MOD, AM, BM>(d, pc, core, cs);
  switch (e.outcome) {
    case OUTCOME_NEXT:
      *mine++ = addCore(int32_t(pc), 1, cs);
      break;
    case OUTCOME_SKIP:  // two single steps, so a core of one cell stays exact
      *mine++ = addCore(addCore(int32_t(pc), 1, cs), 1, cs);
      break;
    case OUTCOME_JUMP:
      *mine++ = e.target;
      break;
    case OUTCOME_SPLIT: {
      // Processes before this turn: those still queued and this one. A queue
      // whose tail has wrapped to the buffer's start while its head has not
      // lies in two pieces.
      int64_t queued = mine - (d.base[LANE] + cycle + 1);
      if (queued < 0) queued += d.queueSize;
      const int64_t processes = queued + 1;
      *mine++ = addCore(int32_t(pc), 1, cs);
      if (processes < d.maxProcesses) {
        *mine++ = e.target;
        if constexpr (COUNT)
          if (processes + 1 > d.most[LANE]) d.most[LANE] = int32_t(processes + 1);
      }
      break;
    }
    default:  // die: stop when nothing is left queued (a queue in two pieces never is empty)
      if (mine == d.base[LANE] + cycle + 1) [[unlikely]] {
        stop<LANE>(d, cycle, mine, other, true);
        return;
      }
  }
  if constexpr (LANE == 1) {
    if (++cycle == d.endCycle) [[unlikely]] {
      stop<LANE>(d, cycle, mine, other, false);
      return;
    }
  }
  const uint32_t next = uint32_t(d.base[1 - LANE][cycle]);
  KORVO_TAIL return duelTable<1 - LANE, COUNT>()[handlerIndex(core[next])](d, next, cycle, other, mine, core);
}

template <int LANE, bool COUNT, int CODE, int AM, int BM>
constexpr DuelBody bodyFor() {
  constexpr int op = CODE / 8, mod = CODE % 8;
  if constexpr (!semantics::executable(CODE))
    return &fatalBody<LANE>;
  else
    return &body<LANE, COUNT, semantics::bodyOpcode(op), semantics::bodyModifier(op, mod), AM, BM>;
}

template <int LANE, bool COUNT, int CODE, std::size_t... M>
constexpr std::array<DuelBody, 64> bodyRow(std::index_sequence<M...>) {
  return {bodyFor<LANE, COUNT, CODE, int(M / 8), int(M % 8)>()...};
}

// The bodies of opcode bytes FIRST .. FIRST + sizeof...(C) - 1 in their slots
// of a whole table; every other slot is null.
template <int LANE, bool COUNT, int FIRST, std::size_t... C>
constexpr std::array<DuelBody, HANDLER_COUNT> bodyTable(std::index_sequence<C...>) {
  constexpr std::size_t codes = sizeof...(C);
  std::array<std::array<DuelBody, 64>, codes> rows = {
      bodyRow<LANE, COUNT, FIRST + int(C)>(std::make_index_sequence<64>{})...};
  std::array<DuelBody, HANDLER_COUNT> table{};
  for (std::size_t i = 0; i < codes * 64; ++i)
    table[indexOfCode(uint32_t(FIRST + i / 64), uint32_t(i / 8 % 8), uint32_t(i % 8))] = rows[i / 64][i % 64];
  return table;
}

}  // namespace duel
}  // namespace korvo::sim
