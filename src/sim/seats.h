// sim/seats.h - the quiet loop for three warriors or more, made as the
// two-warrior loop is (duel.h): each instruction's body runs the turn, queues
// its address and jumps straight into the next warrior's body, so a turn makes
// no call and returns nothing. (Measured on the 36-warrior melee of the 88
// hill, medians of alternating runs, pinned: the handler tables 34.0 ms, the
// seats 29.8 ms.)
//
// The warriors alive sit in seats 0 .. count-1 in their order of play. Every
// head advances once per cycle, so one counter serves all: a seat's queue is
// read at its base plus the cycle, a process count is tail minus head, and the
// run ends at a cycle. The count varies, so the tails live in the seats, one
// load and one store a turn; the popped address, the seat and its tail come
// into the next body as arguments. The seat is passed as a pointer: with an
// index (times 24, compared with the count) the melee took 32.8 ms instead of
// 29.8.
//
// Lanes: every seat but the last runs in one of lanes 0 .. SEAT_LANES-2 in
// turn (seat k in lane k % (SEAT_LANES - 1)) and holds its lane's table; the
// last seat runs the last lane, whose bodies alone end a cycle: they count it,
// test the run's end and hand the turn to seat 0. So the other bodies neither
// compare their seat with the last nor branch on it, and the turns that follow
// one another never share a body (the reason of the handler lanes,
// handlers.h). Melee, medians of eight alternations: four lanes with the last
// seat found by its address in every body 29.12 ms, three lanes and the last
// seat's 28.00 (load 4.5 -> 15); four and the last seat's (a fifth file)
// 27.97, nothing more, so four files. KORVO_SEAT_LANES=2 gives one lane and
// the last seat's, for half the compiling.
//
// The arguments come in the order that leaves g++ fewest register moves (all
// 120 orders with the Seats first tried on five hot bodies: 215 instructions
// and 23 moves between registers against 230 and 45 in the order of the duel
// bodies; MOV.I $,$ 52 -> 49 instructions): melee 29.26 -> 29.11 ms against
// the lanes alone (eight alternations, load 15 -> 18, so within noise; against
// the four lanes 1.024-1.040 in four runs).
//
// Built with the two-warrior loop (KORVO_DUEL); without it the handler tables
// play every quiet turn.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "sim/duel.h"
#include "sim/engine.h"
#include "sim/handlers.h"
#include "sim/semantics.h"
#include "sim/warrior.h"

namespace korvo::sim {

struct Seat;
struct Seats;
// One turn: pc is the seat's popped address, mine its tail.
using SeatBody = void (*)(Seats& s, Instruction* core, int32_t* mine, uint64_t cycle, Seat* me, uint32_t pc);

struct Seat {
  int32_t* base = nullptr;  // the queue slot of the head at cycle 0
  int32_t* tail = nullptr;
  const SeatBody* bodies = nullptr;  // the table of this seat's lane
  Warrior* warrior = nullptr;
};

// What the bodies read besides their arguments, and where the last of them
// leaves the run's end.
struct Seats {
  int32_t coreSize = 1;
  int32_t moveable = 1;
  int32_t maxProcesses = 1;
  int32_t pspaceSize = 1;
  int64_t queueSize = 1;  // slots of the queue buffer
  uint32_t count = 0;     // seats taken
  uint64_t endCycle = 0;  // the run stops after the last seat's turn of the cycle before this
  // Written when the run stops.
  uint64_t cycle = 0;     // cycles done, not counting the stopping seat's
  uint32_t stopSeat = 0;  // the seat that died (0 when the cycles ran out)
  bool died = false;
  bool fatal = false;     // that seat met a cell that cannot execute
  Seat seat[WARRIOR_LIMIT];
};


#ifndef KORVO_SEAT_LANES
#define KORVO_SEAT_LANES 4
#endif
inline constexpr int SEAT_LANES = KORVO_SEAT_LANES;
static_assert(SEAT_LANES >= 2);
inline constexpr int LAST_SEAT_LANE = SEAT_LANES - 1;

// Turns per run at most, for the same reason as DUEL_CYCLES: a build that
// keeps the calls makes each turn a frame.
inline constexpr uint64_t SEAT_TURNS = 2 * DUEL_CYCLES;

extern const std::array<SeatBody, HANDLER_COUNT> seatLane0 KORVO_TABLE;
extern const std::array<SeatBody, HANDLER_COUNT> seatLane1 KORVO_TABLE;
extern const std::array<SeatBody, HANDLER_COUNT> seatLane2 KORVO_TABLE;
extern const std::array<SeatBody, HANDLER_COUNT> seatLane3 KORVO_TABLE;

template <int LANE>
inline const std::array<SeatBody, HANDLER_COUNT>& seatTable() {
  static_assert(LANE >= 0 && LANE < SEAT_LANES);
  if constexpr (LANE == 0) return seatLane0;
  else if constexpr (LANE == 1) return seatLane1;
  else if constexpr (LANE == 2) return seatLane2;
  else return seatLane3;
}

namespace seats {

KORVO_INLINE void stop(Seats& s, uint64_t cycle, const Seat* seat, bool died) {
  s.cycle = cycle;
  s.stopSeat = uint32_t(seat - s.seat);
  s.died = died;
}

[[gnu::noinline]] inline void fatalBody(Seats& s, Instruction*, int32_t*, uint64_t cycle, Seat* me, uint32_t) {
  stop(s, cycle, me, true);
  s.fatal = true;
}

template <int LANE, int OP, int MOD, int AM, int BM>
KORVO_NO_ICF void body(Seats& s, Instruction* core, int32_t* mine, uint64_t cycle, Seat* me, uint32_t pc) {
  using namespace semantics;
  const int32_t cs = s.coreSize;
  const Effect e = compute<OP, MOD, AM, BM>(core, cs, int32_t(pc), s.moveable, *me->warrior, s.pspaceSize);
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
      int64_t queued = mine - (me->base + cycle + 1);
      if (queued < 0) queued += s.queueSize;
      const int64_t processes = queued + 1;
      *mine++ = addCore(int32_t(pc), 1, cs);
      if (processes < s.maxProcesses) *mine++ = e.target;
      break;
    }
    default:  // die: stop when nothing is left queued (a queue in two pieces never is empty)
      if (mine == me->base + cycle + 1) [[unlikely]] {
        me->tail = mine;
        stop(s, cycle, me, true);
        return;
      }
  }
  me->tail = mine;
  if constexpr (LANE == LAST_SEAT_LANE) {
    if (++cycle == s.endCycle) [[unlikely]] {
      stop(s, cycle, s.seat, false);
      return;
    }
    Seat* next = s.seat;
    const uint32_t at = uint32_t(next->base[cycle]);
    KORVO_TAIL return seatTable<0>()[handlerIndex(core[at])](s, core, next->tail, cycle, next, at);
  } else {
    Seat* next = me + 1;
    const uint32_t at = uint32_t(next->base[cycle]);
    KORVO_TAIL return next->bodies[handlerIndex(core[at])](s, core, next->tail, cycle, next, at);
  }
}

template <int LANE, int CODE, int AM, int BM>
constexpr SeatBody bodyFor() {
  constexpr int op = CODE / 8, mod = CODE % 8;
  if constexpr (!semantics::executable(CODE))
    return &fatalBody;
  else
    return &body<LANE, semantics::bodyOpcode(op), semantics::bodyModifier(op, mod), AM, BM>;
}

template <int LANE, int CODE, std::size_t... M>
constexpr std::array<SeatBody, 64> bodyRow(std::index_sequence<M...>) {
  return {bodyFor<LANE, CODE, int(M / 8), int(M % 8)>()...};
}

template <int LANE, std::size_t... C>
constexpr std::array<SeatBody, HANDLER_COUNT> bodyTable(std::index_sequence<C...>) {
  std::array<std::array<SeatBody, 64>, 256> rows = {bodyRow<LANE, int(C)>(std::make_index_sequence<64>{})...};
  std::array<SeatBody, HANDLER_COUNT> table{};
  for (std::size_t i = 0; i < HANDLER_COUNT; ++i)
    table[indexOfCode(uint32_t(i / 64), uint32_t(i / 8 % 8), uint32_t(i % 8))] = rows[i / 64][i % 64];
  return table;
}

}  // namespace seats
}  // namespace korvo::sim
