// sim/simulate.cpp - rounds, process queues and warrior death. Turns run in one
// of two loops: a watched one that keeps simState current for the debugger at
// every turn, and a quiet one, used while debugMode is 0, that keeps the round
// in registers and tests nothing but the outcome.
#include "sim/simulate.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "base/status.h"
#include "messages/messages.h"
#include "messages/output.h"
#include "sim/count.h"
#include "sim/duel.h"
#include "sim/engine.h"
#include "sim/execute.h"
#include "sim/record.h"
#include "sim/seats.h"
#include "sim/semantics.h"

namespace korvo::sim {

void releaseBuffers(SimState& simState) {
  std::vector<Instruction>().swap(simState.core);
  std::vector<int32_t>().swap(simState.queueBuffer);
  simState.buffersAllocated = false;
  simState.coreFresh = false;
}

namespace {

[[noreturn]] void outOfMemory() {
  std::fputs(msg::sim::outOfMemory, io::err());
  throw base::Abort{base::STATUS_NO_MEMORY};
}

[[noreturn]] void fatalError() {
  std::fputs(msg::sim::fatalError, io::err());
  throw base::Abort{base::STATUS_FATAL};
}

}  // namespace

// Every warrior's queue is a window of one ring, each window at most
// MAXPROCESSES slots and all of them moving one slot a cycle, so any ring of
// more than MAXPROCESSES * WARRIORS slots plays the same battle. Its size only
// sets how often a run of quiet turns stops for a head or tail to wrap: a
// small ring is raised to QUEUE_MIN_SLOTS (32 KB). (Measured, -p 64 on the
// eight real pairs, two warriors: a ring of 129 slots stopped every 64 cycles.)
int64_t queueSlots(const Settings& options) {
  return std::max(int64_t(options.MAXPROCESSES) * options.WARRIORS + 1, QUEUE_MIN_SLOTS);
}

bool takeBuffers(SimState& simState, const Settings& options) {
  // The slots are counted in 64 bits and refused beyond 32, never wrapped.
  const int64_t slots = queueSlots(options);
  simState.queueSize = slots;
  bool failed = slots > INT32_MAX;
  try {
    if (!failed) {
      simState.core.assign(size_t(options.CORESIZE), simState.fillInstruction);
      simState.queueBuffer.assign(size_t(slots), 0);
      simState.freshFill = simState.fillInstruction;
      simState.coreFresh = true;
    }
  } catch (const std::bad_alloc&) {
    failed = true;
  } catch (const std::length_error&) {
    failed = true;
  }
  if (failed) {
    releaseBuffers(simState);
    return false;
  }
  simState.buffersAllocated = true;
  return true;
}

void allocateBuffers(SimState& simState, const Settings& options) {
  if (!takeBuffers(simState, options)) outOfMemory();
}

namespace {

bool validCell(const Instruction& c) {
  return semantics::executable(c.opcode) && c.aMode <= MODE_A_POSTINCREMENT &&
         c.bMode <= MODE_A_POSTINCREMENT;
}

// P-space for the whole simulation, kept from round to round and readable
// after it until the next simulation starts. Without a warrior that holds LDP
// or STP nobody can reach it, unless the debugger writes such a cell, so it is
// taken only when one does or the debugger may run.
void preparePspace(SimState& simState, const Settings& options) {
  const int count = options.WARRIORS;
  for (int i = 0; i < count; ++i) {
    simState.warriors[i].pspace = nullptr;
    simState.warriors[i].lastResult = options.CORESIZE - 1;
  }
  std::vector<int32_t>().swap(simState.pspaceCells);
  if (!options.extensionOn()) return;
  if (!roundsShareState(simState.warriors.data(), count) && simState.debugMode == 0) return;
  // Warriors with equal PIN values share one block; the others get one each.
  int blockOf[WARRIOR_LIMIT];
  int blocks = 0;
  for (int i = 0; i < count; ++i) {
    const Warrior& w = simState.warriors[i];
    blockOf[i] = -1;
    for (int j = 0; j < i && w.pin; ++j)
      if (simState.warriors[j].pin == w.pin) blockOf[i] = blockOf[j];
    if (blockOf[i] < 0) blockOf[i] = blocks++;
  }
  const size_t size = size_t(options.PSPACESIZE > 0 ? options.PSPACESIZE : 1);
  try {
    simState.pspaceCells.assign(size_t(blocks) * size, 0);
  } catch (const std::bad_alloc&) {
    outOfMemory();
  } catch (const std::length_error&) {
    outOfMemory();
  }
  int32_t* cells = simState.pspaceCells.data();
  for (int i = 0; i < count; ++i) simState.warriors[i].pspace = cells + size_t(blockOf[i]) * size;
}

// MOV.I only copies cells that exist, so a round that starts with valid cells
// and no debugger to edit them can never reach the fatal outcome.
bool loadedCodeValid(const SimState& simState, const Settings& options) {
  if (!validCell(simState.fillInstruction)) return false;
  for (int i = 0; i < options.WARRIORS; ++i) {
    const Warrior& w = simState.warriors[i];
    for (int32_t j = 0; j < w.codeLength; ++j)
      if (!validCell(w.instructions[j])) return false;
  }
  return true;
}

int warriorIndex(const SimState& simState, const Warrior* w) {
  return int(w - simState.warriors.data());
}

// Without a debugger to enter the battle goes on unwatched.
void enterDebugger(SimState& simState, const char* notice) {
  simState.debugMode = simState.debugger != nullptr ? simState.debugger->enter(simState, notice) : 0;
}

// The current warrior has lost its last process. Returns true when the round is over.
bool handleDeath(SimState& simState, const Settings& options) {
  Warrior* dead = simState.currentWarrior;
  const int n = simState.aliveCount;
  if (n >= 2) {
    const int counter = options.WARRIORS + n - 2;
    ++dead->score[counter];
    simState.roundCounter[warriorIndex(simState, dead)] = int8_t(counter);
  }
  if (n < 3) {
    simState.aliveCount = n - 1;
    return true;
  }
  // This turn counts, and the dead warrior's share of what is left goes.
  const int64_t left = simState.cyclesRemaining;
  simState.cyclesRemaining = left - 1 - (left - 1) / n;
  simState.aliveCount = n - 1;
  if (simState.debugMode == 1) {
    char notice[400];
    std::snprintf(notice, sizeof notice, msg::sim::warriorTerminated, warriorIndex(simState, dead),
                  dead->name.c_str());
    enterDebugger(simState, notice);
  }
  simState.currentWarrior = dead->nextAlive;
  simState.previousWarrior->nextAlive = simState.currentWarrior;
  return simState.cyclesRemaining == 0;
}

// The round can only end in a tie once every live warrior has more processes
// than turns left (none can lose its last one in time). Returns 0 when that
// holds, else how many turns must pass at least before it can: each cycle takes
// one turn off every warrior and adds at most one process to it.
int64_t turnsBeforeCertainTie(const SimState& simState, const Warrior* current, int64_t cyclesLeft) {
  const int n = simState.aliveCount;
  const Warrior* w = current;
  int32_t fewest = w->processCount;
  for (int i = 1; i < n; ++i) {
    w = w->nextAlive;
    if (w->processCount < fewest) fewest = w->processCount;
  }
  const int64_t gap = fewest - (cyclesLeft + n - 1) / n;
  return gap > 0 ? 0 : n * ((2 - gap) / 2);
}

// The warrior before w in the circle; only a death needs it, so the quiet
// loop finds it when one happens instead of tracking it every turn.
Warrior* warriorBefore(Warrior* w) {
  Warrior* p = w;
  while (p->nextAlive != w) p = p->nextAlive;
  return p;
}

// Turns that can run before a live warrior's head or tail reaches the end of
// the queue buffer: each cycle moves a head on by one and a tail by two at
// most, and a death ends the run of turns anyway.
int64_t turnsBeforeWrap(const SimState& simState, const Warrior* current, uint32_t queueSize) {
  const int n = simState.aliveCount;
  const Warrior* w = current;
  int64_t fewest = INT64_MAX;
  for (int i = 0; i < n; ++i, w = w->nextAlive) {
    const int64_t last = int64_t(queueSize) - 1;
    const int64_t cycles = std::min(last - w->queueHead, (last - w->queueTail) / 2);
    fewest = std::min(fewest, cycles);
  }
  return fewest * n;
}

// One turn of the quiet loop. Inlined four times, each copy with its own
// lane of handlers (see handlers.h). Returns true when the
// loop must stop: the warrior lost its last process, or the turns ran out.
// WRAP is false for runs of turns that turnsBeforeWrap has shown cannot reach
// the end of the buffer; they leave out the wrap tests. (Measured, medians
// of five runs of seven: the mix went from 197 to 203 million instructions
// per second, the replicator mirror from 94 to 98.)
struct QuietTurns {
  const Engine& engine;
  const Instruction* core;
  int32_t* queue;
  uint32_t queueSize;
  Warrior* w;
  int64_t left;  // turns before the loop stops
  bool died = false;

  template <bool WRAP>
  KORVO_INLINE bool turn(const std::array<Handler, HANDLER_COUNT>& table) {
    uint32_t head = w->queueHead;
    const uint32_t pc = uint32_t(queue[head]);  // never negative: spares a sign extension
    ++head;
    if (WRAP && head == queueSize) head = 0;
    w->queueHead = head;
    const Step s = table[handlerIndex(core[pc])](int32_t(pc), *w, engine);
    if (s.outcome >= OUTCOME_DIE) [[unlikely]] {
      if (s.outcome == OUTCOME_FATAL) fatalError();
      if (--w->processCount <= 0) {
        died = true;
        return true;
      }
    } else if (WRAP) {
      appendAddress(queue, queueSize, *w, int32_t(s.address));
    } else {
      const uint32_t tail = w->queueTail;
      queue[tail] = s.address;
      w->queueTail = tail + 1;
    }
    w = w->nextAlive;
    return --left == 0;
  }

  // Runs `turns` turns or up to a death; returns how many ran, the dying one
  // not counted. Inlined into both of its callers: called, it keeps the
  // loop's state in memory instead of registers (measured: a dwarf against an
  // imp took half as long again).
  template <bool WRAP>
  KORVO_INLINE int64_t run(int32_t aliveCount, int64_t turns) {
    // The turns run on a copy whose address nothing outside takes, so its
    // warrior and count stay in registers across the handler calls; on
    // *this, which the duel loop is handed, they went to memory at every
    // turn. (Measured: the four-warrior mix went from 405-435 to 430-445
    // million instructions per second; the 36-warrior melee did not move.)
    QuietTurns r = *this;
    r.left = turns;
    // With three warriors alive the lanes cycle through three, so each
    // warrior keeps one lane as it does with two or four. (Measured: the mix,
    // which spends part of its rounds with three alive, went from 170 to 177
    // million instructions per second.)
    if (aliveCount == 3) {
      while (!r.turn<WRAP>(handlers) && !r.turn<WRAP>(handlersLane1) && !r.turn<WRAP>(handlersLane2)) {
      }
    } else {
      while (!r.turn<WRAP>(handlers) && !r.turn<WRAP>(handlersLane1) && !r.turn<WRAP>(handlersLane2) &&
             !r.turn<WRAP>(handlersLane3)) {
      }
    }
    w = r.w;
    left = r.left;
    died = r.died;
    return turns - r.left;
  }
};

#if KORVO_DUEL
// The one way into the duel bodies, plain and counting. Their files are
// built to treat rbx and r12-r15 as free for any use (CMakeLists.txt), so that
// no body saves and restores registers at every turn; this frame keeps them
// for its caller instead, once per run. A call into a body from anywhere else
// could lose the caller's registers.
[[gnu::noinline]] void enterDuel(DuelBody body, Duel& d, uint32_t pc, int32_t* first, int32_t* second,
                                 Instruction* core) {
#if defined(__x86_64__)
  asm volatile("" ::: "rbx", "r12", "r13", "r14", "r15");
#endif
  body(d, pc, 0, first, second, core);
  // Nothing after the call: no tail call, so the registers come back here.
  asm volatile("" ::: "memory");
}

// Whole cycles of two warriors through the duel bodies (see duel.h), at most
// `turns` turns, none of which may take a head or tail past the end of the
// queue buffer. Leaves the warriors, their queues and t exactly as the same
// turns through QuietTurns would; returns how many ran, a dying one not
// counted. d comes with what the counting bodies need when COUNT, and keeps
// how the run stopped; a fatal cell is the caller's to report.
template <bool COUNT>
int64_t runDuel(QuietTurns& t, int64_t turns, Duel& d) {
  const Engine& engine = t.engine;
  Warrior* first = t.w;
  Warrior* second = first->nextAlive;
  d.coreSize = engine.coreSize;
  d.moveable = engine.moveable;
  d.maxProcesses = engine.maxProcesses;
  d.pspaceSize = engine.pspaceSize;
  d.queueSize = t.queueSize;
  d.base[0] = t.queue + first->queueHead;
  d.base[1] = t.queue + second->queueHead;
  d.warrior[0] = first;
  d.warrior[1] = second;
  d.endCycle = std::min(uint64_t(turns / 2), DUEL_CYCLES);
  Instruction* core = engine.core;
  const uint32_t pc = uint32_t(d.base[0][0]);
  enterDuel(duelTable<0, COUNT>()[handlerIndex(core[pc])], d, pc, t.queue + first->queueTail,
            t.queue + second->queueTail, core);
  const uint64_t c = d.cycle;
  const uint64_t pops[2] = {d.died ? c + 1 : c, d.died && d.stopLane == 1 ? c + 1 : c};
  for (int lane = 0; lane < 2; ++lane) {
    Warrior& w = *d.warrior[lane];
    w.queueHead = uint32_t(d.base[lane] + pops[lane] - t.queue);
    w.queueTail = uint32_t(d.tail[lane] - t.queue);
    const int64_t queued = d.tail[lane] - (d.base[lane] + pops[lane]);
    w.processCount = int32_t(queued < 0 ? queued + d.queueSize : queued);
  }
  t.died = d.died;
  t.w = d.died ? d.warrior[d.stopLane] : first;
  return int64_t(2 * c) + (d.died ? d.stopLane : 0);
}

// The one way into the seat bodies, built as the duel bodies are (see enterDuel).
[[gnu::noinline]] void enterSeats(SeatBody body, Seats& s, uint32_t pc, Seat* first, Instruction* core) {
#if defined(__x86_64__)
  asm volatile("" ::: "rbx", "r12", "r13", "r14", "r15");
#endif
  body(s, core, first->tail, 0, first, pc);
  asm volatile("" ::: "memory");
}

// Whole cycles of three warriors or more through the seat bodies (see
// seats.h), at most `turns` turns, none of which may take a head or tail past
// the end of the queue buffer. Leaves the warriors, their queues and t exactly
// as the same turns through QuietTurns would; returns how many ran, a dying
// one not counted.
int64_t runSeats(QuietTurns& t, int32_t aliveCount, int64_t turns) {
  const Engine& engine = t.engine;
  Seats s;
  s.coreSize = engine.coreSize;
  s.moveable = engine.moveable;
  s.maxProcesses = engine.maxProcesses;
  s.pspaceSize = engine.pspaceSize;
  s.queueSize = t.queueSize;
  s.count = uint32_t(aliveCount);
  s.endCycle = uint64_t(std::min(turns, int64_t(SEAT_TURNS))) / s.count;
  static const SeatBody* const lanes[SEAT_LANES] = {seatLane0.data(), seatLane1.data(),
#if KORVO_SEAT_LANES > 2
                                                     seatLane2.data(),
#endif
#if KORVO_SEAT_LANES > 3
                                                     seatLane3.data(),
#endif
  };
  Warrior* w = t.w;
  for (uint32_t k = 0; k < s.count; ++k, w = w->nextAlive) {
    s.seat[k].base = t.queue + w->queueHead;
    s.seat[k].tail = t.queue + w->queueTail;
    s.seat[k].bodies = lanes[k + 1 == s.count ? LAST_SEAT_LANE : k % LAST_SEAT_LANE];
    s.seat[k].warrior = w;
  }
  Instruction* core = engine.core;
  const uint32_t pc = uint32_t(s.seat[0].base[0]);
  enterSeats(s.seat[0].bodies[handlerIndex(core[pc])], s, pc, s.seat, core);
  if (s.fatal) fatalError();
  const uint64_t c = s.cycle;
  for (uint32_t k = 0; k < s.count; ++k) {
    const Seat& seat = s.seat[k];
    const uint64_t pops = s.died && k <= s.stopSeat ? c + 1 : c;
    Warrior& sw = *seat.warrior;
    sw.queueHead = uint32_t(seat.base + pops - t.queue);
    sw.queueTail = uint32_t(seat.tail - t.queue);
    const int64_t queued = seat.tail - (seat.base + pops);
    sw.processCount = int32_t(queued < 0 ? queued + s.queueSize : queued);
  }
  t.died = s.died;
  t.w = s.seat[s.died ? s.stopSeat : 0].warrior;
  return int64_t(c * s.count) + (s.died ? s.stopSeat : 0);
}
#endif

// Up to `want` quiet turns from t.w, as many as run before a head or tail
// must wrap; returns how many ran, a dying one not counted.
KORVO_INLINE int64_t runSome(const SimState& simState, QuietTurns& t, int64_t want) {
  const int64_t room = turnsBeforeWrap(simState, t.w, t.queueSize);
  if (room <= 0) {
    // A head or tail is about to wrap: two cycles take it past the end.
    return t.run<true>(simState.aliveCount, std::min(want, int64_t(2) * simState.aliveCount));
  }
#if KORVO_DUEL
  if (simState.aliveCount == 2 && simState.duelLoop && std::min(want, room) >= 2) {
    // Each warrior keeps its lane from round to round: the lower one leads
    // every run, and when the higher one has the move, one turn through the
    // tables hands it over. Lanes taken in order of play changed over every
    // round, so each round's turns started on guesses the CPU had learned for
    // the other warrior. (Measured, bridge against bravo in 400 rounds of
    // some 11 000 turns, pinned, CPU time medians of alternated runs: 17.04 ->
    // 16.09 ms, load 9-14.)
    if (t.w > t.w->nextAlive) return t.run<false>(2, 1);
    Duel d;
    const int64_t ran = runDuel<false>(t, std::min(want, room), d);
    if (d.fatal) fatalError();
    return ran;
  }
  if (simState.aliveCount > 2 && simState.duelLoop && std::min(want, room) >= simState.aliveCount)
    return runSeats(t, simState.aliveCount, std::min(want, room));
#endif
  return t.run<false>(simState.aliveCount, std::min(want, room));
}

// Turns while debugMode is 0, which nothing can change until the round ends.
// Returns when the round is over.
void runQuiet(SimState& simState, const Settings& options, bool mayEndEarly) {
  Engine& engine = simState.engine;
  engine.moveable = simState.moveable;
  QuietTurns t{engine, engine.core, engine.queue, engine.queueSize, simState.currentWarrior, 0};
  int64_t cycles = simState.cyclesRemaining;
  for (;;) {
    int64_t stop = 0;
    if (mayEndEarly) {
      const int64_t wait = turnsBeforeCertainTie(simState, t.w, cycles);
      if (wait == 0) {
        cycles = 0;
        break;
      }
      if (wait < cycles) stop = cycles - wait;
    }
    t.died = false;
    int64_t ran = 0;
    for (int64_t turns = cycles - stop; ran < turns && !t.died;) {
      ran += runSome(simState, t, turns - ran);
    }
    simState.instructionsExecuted += ran;
    cycles -= ran;
    if (t.died) {
      ++simState.instructionsExecuted;
      simState.currentWarrior = t.w;
      simState.previousWarrior = warriorBefore(t.w);
      simState.cyclesRemaining = cycles;
      if (handleDeath(simState, options)) return;
      t.w = simState.currentWarrior;
      cycles = simState.cyclesRemaining;
      continue;
    }
    if (cycles == 0) break;
  }
  simState.currentWarrior = t.w;
  simState.previousWarrior = warriorBefore(t.w);
  simState.cyclesRemaining = 0;
}

// Turns run between two looks at the interrupt flag of a session at a
// terminal: a fraction of a millisecond, far below what a person notices.
constexpr int64_t INTERRUPT_SLICE = int64_t(1) << 16;

bool interruptPending(const SimState& simState) {
  return simState.interrupt != nullptr && simState.interrupt->load(std::memory_order_relaxed);
}

// runQuiet for a session at a terminal, after continue: the same turns in
// slices, with a look at the interrupt flag before each. Returns false when
// the round is over; true once the flag is set, with the state stored and
// the battle to stop before the next instruction (debugMode 2). A copy of
// its own, so that the plain rounds' loop stays as it is measured.
bool runQuietInterruptible(SimState& simState, const Settings& options, bool mayEndEarly) {
  Engine& engine = simState.engine;
  engine.moveable = simState.moveable;
  QuietTurns t{engine, engine.core, engine.queue, engine.queueSize, simState.currentWarrior, 0};
  int64_t cycles = simState.cyclesRemaining;
  for (;;) {
    int64_t stop = 0;
    if (mayEndEarly) {
      const int64_t wait = turnsBeforeCertainTie(simState, t.w, cycles);
      if (wait == 0) {
        cycles = 0;
        break;
      }
      if (wait < cycles) stop = cycles - wait;
    }
    t.died = false;
    int64_t ran = 0;
    bool interrupted = false;
    for (int64_t turns = cycles - stop; ran < turns && !t.died;) {
      if (interruptPending(simState)) {
        interrupted = true;
        break;
      }
      ran += runSome(simState, t, std::min(turns - ran, INTERRUPT_SLICE));
    }
    simState.instructionsExecuted += ran;
    cycles -= ran;
    if (t.died) {
      ++simState.instructionsExecuted;
      simState.currentWarrior = t.w;
      simState.previousWarrior = warriorBefore(t.w);
      simState.cyclesRemaining = cycles;
      if (handleDeath(simState, options)) return false;
      t.w = simState.currentWarrior;
      cycles = simState.cyclesRemaining;
      continue;
    }
    if (interrupted) {
      // No turn of this slice has run: cycles is the round's rest, above 0.
      simState.currentWarrior = t.w;
      simState.previousWarrior = warriorBefore(t.w);
      simState.cyclesRemaining = cycles;
      simState.debugMode = 2;
      return true;
    }
    if (cycles == 0) break;
  }
  simState.currentWarrior = t.w;
  simState.previousWarrior = warriorBefore(t.w);
  simState.cyclesRemaining = 0;
  return false;
}

// Turns while the debugger may stop the battle; simState is kept current at
// every turn. Returns true when the round is over, false once debugMode has
// dropped to 0.
bool watchedTurns(SimState& simState, const Settings& options) {
  const int32_t cs = options.CORESIZE;
  Engine& engine = simState.engine;
  while (simState.debugMode != 0) {
    Warrior* w = simState.currentWarrior;
    simState.currentPc = engine.queue[w->queueHead];
    if (++w->queueHead == engine.queueSize) w->queueHead = 0;
    if (simState.debugMode == 2 || simState.core[simState.currentPc].flags != 0 || interruptPending(simState))
      enterDebugger(simState, "");
    // The debugger may have moved the program counter; what it names runs now.
    int32_t pc = simState.currentPc % cs;
    if (pc < 0) pc += cs;
    simState.currentPc = pc;
    engine.moveable = simState.moveable;
    const Outcome outcome = runHandler(engine, handlers, pc, *w);
    ++simState.instructionsExecuted;
    if (outcome == OUTCOME_FATAL) fatalError();
    if (outcome == OUTCOME_DIE && --w->processCount <= 0) {
      if (handleDeath(simState, options)) return true;
      continue;
    }
    simState.previousWarrior = w;
    simState.currentWarrior = w->nextAlive;
    if (--simState.cyclesRemaining == 0) return true;
  }
  return false;
}

// The watched turns, then the quiet loop once debugMode drops to 0; an
// interrupt that stops the quiet loop hands the round back to the watched turns.
void runWatched(SimState& simState, const Settings& options) {
  while (!watchedTurns(simState, options)) {
    if (simState.interrupt == nullptr) {
      runQuiet(simState, options, false);
      return;
    }
    if (!runQuietInterruptible(simState, options, false)) return;
  }
}

// The recorded round: every turn through the recording handlers and reported
// to the observer, to the round's last turn. Only played with debugMode 0.
void runRecorded(SimState& simState, const Settings& options, RoundObserver& observer) {
  Engine& engine = simState.engine;
  WriteLog& writeLog = simState.writeLog;
  engine.moveable = simState.moveable;
  observer.roundBegins();
  TurnRecord record;
  for (;;) {
    Warrior* w = simState.currentWarrior;
    const int32_t pc = engine.queue[w->queueHead];
    if (++w->queueHead == engine.queueSize) w->queueHead = 0;
    simState.currentPc = pc;
    const int32_t processesBefore = w->processCount;
    writeLog.count = 0;
    const Outcome outcome = runHandler(engine, recordingHandlers, pc, *w);
    ++simState.instructionsExecuted;
    if (outcome == OUTCOME_FATAL) fatalError();
    const bool lost = outcome == OUTCOME_DIE;
    if (lost) --w->processCount;
    record.warrior = warriorIndex(simState, w);
    record.pc = pc;
    record.writes = writeLog.count;
    std::copy(writeLog.cells, writeLog.cells + writeLog.count, record.written);
    record.outcome = outcome;
    record.processAdded = w->processCount > processesBefore;
    record.processCount = w->processCount;
    observer.turnTaken(record);
    if (lost && w->processCount <= 0) {
      if (handleDeath(simState, options)) return;
      continue;
    }
    simState.previousWarrior = w;
    simState.currentWarrior = w->nextAlive;
    if (--simState.cyclesRemaining == 0) return;
  }
}

// A counted round: every turn through the counting handlers to the round's
// last turn, the cycles counted as the recorded rounds' encoder counts them
// (a turn of every warrior alive at the cycle's start; a death in cycle
// completed + 1). Only played with debugMode 0. Like the quiet loop it keeps
// the round in locals and stores the battle's state only when a warrior dies.
void runCounted(SimState& simState, const Settings& options, Counting& counting) {
  const int count = options.WARRIORS;
  const size_t words = (size_t(options.CORESIZE) + 63) / 64;
  // Per warrior: the cells written, then the cells executed.
  counting.cells.assign(2 * words * size_t(count), 0);
  uint64_t* const cells = counting.cells.data();
  int32_t most[WARRIOR_LIMIT];
  int64_t died[WARRIOR_LIMIT];
  std::fill(most, most + count, 1);
  std::fill(died, died + count, int64_t(-1));
  CountingEngine engine;
  static_cast<Engine&>(engine) = simState.engine;
  engine.moveable = simState.moveable;
  const std::array<Handler, HANDLER_COUNT>& table = countingHandlers();
#if KORVO_DUEL
  prepareCountingDuel();
#endif
  const Instruction* const core = engine.core;
  int32_t* const queue = engine.queue;
  const uint32_t queueSize = engine.queueSize;
  Warrior* const base = simState.warriors.data();
  // Each warrior's sets, found by its place without arithmetic on the sizes.
  uint64_t* executedOf[WARRIOR_LIMIT];
  uint64_t* writtenOf[WARRIOR_LIMIT];
  for (int k = 0; k < count; ++k) {
    writtenOf[k] = cells + 2 * words * size_t(k);
    executedOf[k] = writtenOf[k] + words;
  }
  Warrior* w = simState.currentWarrior;
  int64_t left = simState.cyclesRemaining, ran = 0, cycles = 0;
  int32_t alive = simState.aliveCount, pending = alive;
  bool closed = false;  // the last turn completed a cycle
  // w lost its last process in the turn just counted; true when that ended the round.
  const auto lost = [&] {
    died[w - base] = cycles + 1;
    --alive;
    closed = --pending == 0;
    if (closed) {
      ++cycles;
      pending = alive;
    }
    simState.currentWarrior = w;
    simState.previousWarrior = warriorBefore(w);
    simState.cyclesRemaining = left;
    if (handleDeath(simState, options)) return true;
    w = simState.currentWarrior;
    left = simState.cyclesRemaining;
    return false;
  };
  const auto ranOut = [&] {
    simState.currentWarrior = w;
    simState.previousWarrior = warriorBefore(w);
    simState.cyclesRemaining = 0;
  };
  for (;;) {
#if KORVO_DUEL
    // Two warriors alive at the start of a cycle: whole cycles of them run
    // through the counting duel bodies, as quiet rounds of two do. (Measured,
    // one thread, what counting costs over the same batch not counting: 1 000
    // x 20 pairs at 1 round 1.71 -> 1.22 times, 100 x 20 at 100 rounds 1.68 ->
    // 1.22; melees of four, which end as duels, 1.36 -> 1.28 and 1.35 -> 1.29.)
    if (alive == 2 && pending == 2 && simState.duelLoop) {
      const int64_t turns = std::min(left, turnsBeforeWrap(simState, w, queueSize));
      if (turns >= 2) {
        const ptrdiff_t seat[2] = {w - base, w->nextAlive - base};
        Duel d;
        for (int lane = 0; lane < 2; ++lane) {
          d.written[lane] = writtenOf[seat[lane]];
          d.executed[lane] = executedOf[seat[lane]];
          d.most[lane] = most[seat[lane]];
        }
        QuietTurns q{engine, core, queue, queueSize, w, 0};
        const int64_t n = runDuel<true>(q, turns, d);
        for (int lane = 0; lane < 2; ++lane) most[seat[lane]] = d.most[lane];
        ran += n;
        left -= n;
        cycles += int64_t(d.cycle);
        if (d.died) {
          ++ran;  // the turn that lost the last process, or met the fatal cell
          if (d.fatal) {
            simState.instructionsExecuted += ran;
            fatalError();
          }
          w = q.w;
          pending = 2 - d.stopLane;
          if (lost()) break;
          continue;
        }
        closed = true;
        if (left == 0) {
          ranOut();
          break;
        }
        continue;
      }
    }
#endif
    const size_t i = size_t(w - base);
    uint32_t head = w->queueHead;
    const uint32_t pc = uint32_t(queue[head]);
    if (++head == queueSize) head = 0;
    w->queueHead = head;
    executedOf[i][pc / 64] |= uint64_t(1) << (pc % 64);
    engine.written = writtenOf[i];
    const Step s = table[handlerIndex(core[pc])](int32_t(pc), *w, engine);
    ++ran;
    if (s.outcome < OUTCOME_DIE) [[likely]] {
      appendAddress(queue, queueSize, *w, int32_t(s.address));
      if (w->processCount > most[i]) most[i] = w->processCount;
    } else {
      if (s.outcome == OUTCOME_FATAL) {
        simState.instructionsExecuted += ran;
        fatalError();
      }
      if (--w->processCount <= 0) {
        if (lost()) break;
        continue;
      }
    }
    closed = --pending == 0;
    if (closed) {
      ++cycles;
      pending = alive;
    }
    w = w->nextAlive;
    if (--left == 0) {
      ranOut();
      break;
    }
  }
  simState.instructionsExecuted += ran;
  // A round that ended inside a cycle counts that cycle.
  const int64_t roundCycles = cycles + (closed ? 0 : 1);
  const size_t first = size_t(simState.currentRound - 1) * size_t(count);
  if (simState.currentRound < 1 || first + size_t(count) > counting.rounds.size()) return;
  for (int k = 0; k < count; ++k) {
    const uint64_t* own = cells + 2 * words * size_t(k);
    int64_t written = 0, executed = 0;
    for (size_t j = 0; j < words; ++j) {
      written += std::popcount(own[j]);
      executed += std::popcount(own[words + j]);
    }
    RoundCount& c = counting.rounds[first + size_t(k)];
    c.survived = simState.warriors[k].processCount != 0 ? 1 : 0;
    c.cycles = int32_t(std::min<int64_t>(c.survived ? roundCycles : died[k], INT32_MAX));
    c.processes = most[k];
    c.written = int32_t(written);
    c.executed = int32_t(executed);
  }
}

}  // namespace

void playRound(SimState& simState, const Settings& options, int first, int64_t budget, bool codeValid,
               bool place, RoundObserver* observer) {
  const int count = options.WARRIORS;
  const int32_t cs = options.CORESIZE;
  auto& ws = simState.warriors;
  simState.aliveCount = count;
  simState.cyclesRemaining = budget;
  for (int8_t& c : simState.roundCounter) c = NO_COUNTER;
  if (place) placeWarriors(simState, options);
  for (int i = 0; i < count; ++i) ws[i].nextAlive = &ws[(i + 1) % count];
  simState.currentWarrior = &ws[first];
  simState.previousWarrior = &ws[(first + count - 1) % count];
  if (!simState.coreFresh || !(simState.freshFill == simState.fillInstruction))
    fillCore(simState, options, ws[0].codeLength);
  simState.coreFresh = false;
  Warrior* w = simState.currentWarrior;
  for (int k = 0; k < count; ++k, w = w->nextAlive) {
    w->processCount = 1;
    w->queueHead = uint32_t(int64_t(options.MAXPROCESSES) * (count - 1 - k));
    int64_t start = (int64_t(w->position) + w->offset) % cs;
    if (start < 0) start += cs;
    simState.queueBuffer[w->queueHead] = int32_t(start);
    w->queueTail = w->queueHead + 1;
    loadWarrior(simState, *w);
  }
  const bool quietRound = simState.debugMode == 0;
  if (observer != nullptr && quietRound)
    runRecorded(simState, options, *observer);
  else if (simState.counting != nullptr && quietRound)
    runCounted(simState, options, *simState.counting);
  else if (quietRound && simState.interrupt == nullptr)
    runQuiet(simState, options, codeValid);
  else if (!quietRound || runQuietInterruptible(simState, options, codeValid))
    runWatched(simState, options);
  const int alive = simState.aliveCount;
  if (alive >= 1)
    for (int i = 0; i < count; ++i)
      if (ws[i].processCount != 0) {
        ++ws[i].score[alive - 1];
        simState.roundCounter[i] = int8_t(alive - 1);
      }
  if (!simState.pspaceCells.empty())
    for (int i = 0; i < count; ++i) ws[i].lastResult = ws[i].processCount == 0 ? 0 : alive;
  if (simState.debugMode == 1) {
    char notice[400];
    if (alive == 1 && count != 1) {
      const Warrior* last = simState.currentWarrior;
      std::snprintf(notice, sizeof notice, msg::sim::warriorEndedRound, warriorIndex(simState, last),
                    last->name.c_str(), simState.currentRound);
    } else {
      std::snprintf(notice, sizeof notice, msg::sim::endOfRound, simState.currentRound);
    }
    enterDebugger(simState, notice);
  }
}

namespace {

// The placement formulas divide by these spans, and a warrior is loaded
// without wrapping into the room they leave it; settings under which either
// fails are refused before anything is placed.
bool placementPossible(const SimState& simState, const Settings& options) {
  const int count = options.WARRIORS;
  const int64_t cs = options.CORESIZE, md = options.MINDISTANCE;
  for (int i = 0; i < count; ++i) {
    const int64_t length = simState.warriors[i].codeLength;
    if (length > cs || (count >= 2 && length > md)) return false;
  }
  if (count < 2) return true;
  if (cs - 2 * md + 1 < 1) return false;
  return count == 2 || cs - count * md + 1 >= 1;
}

}  // namespace

bool roundsShareState(const Warrior* warriors, int count) {
  for (int i = 0; i < count; ++i) {
    const Warrior& w = warriors[i];
    for (int32_t j = 0; j < w.codeLength && j < int32_t(w.instructions.size()); ++j) {
      const OpcodeRow* row = opcodeRow(w.instructions[size_t(j)].opcode / 8);
      if (row && row->pspace) return true;
    }
  }
  return false;
}

int prepareRounds(SimState& simState, const Settings& options, bool& codeValid) {
  if (!placementPossible(simState, options)) {
    std::fputs(msg::sim::cannotPlace, io::err());
    return base::STATUS_OPTIONS;
  }
  try {
    const bool fits = simState.core.size() == size_t(options.CORESIZE) &&
                      simState.queueSize == queueSlots(options);
    if (simState.buffersAllocated && !fits) releaseBuffers(simState);
    if (!simState.buffersAllocated) allocateBuffers(simState, options);
  } catch (const base::Abort& end) {
    return end.status;
  }
  bindEngine(simState, options);
  // Only the command line enters the debugger: a warrior's own directives
  // must never stop a battle, print debugger text or read standard input.
  simState.debugMode = options.enterDebugger ? 2 : 0;
  if (simState.debugMode == 0) simState.moveable = 1;
  codeValid = loadedCodeValid(simState, options);
  try {
    preparePspace(simState, options);
  } catch (const base::Abort& end) {
    return end.status;
  }
  return base::STATUS_OK;
}

int simulate(SimState& simState, const Settings& options) {
  const int count = options.WARRIORS;
  if (count < 1) return base::STATUS_OK;
  bool codeValid = false;
  const int status = prepareRounds(simState, options, codeValid);
  if (status != base::STATUS_OK) return status;
  const int64_t budget = int64_t(count) * options.MAXCYCLES;
  seedPositions(simState, options);
  simState.roundsPlayed = 0;
  int first = 0;
  const Recording recording = simState.recording;
  try {
    for (int64_t round = 1; round <= options.ROUNDS; ++round) {
      if (simState.stop != nullptr && simState.stop->load(std::memory_order_relaxed)) break;
      simState.currentRound = int32_t(round);
      const bool recorded = round == recording.round && recording.observer != nullptr;
      playRound(simState, options, first, budget, codeValid, true, recorded ? recording.observer : nullptr);
      first = (first + 1) % count;
      simState.roundsPlayed = int32_t(round);
      if (simState.roundsDone != nullptr) simState.roundsDone->fetch_add(1, std::memory_order_relaxed);
      if (recorded) break;
    }
  } catch (const base::Abort& end) {
    releaseBuffers(simState);
    return end.status;
  }
  if (!simState.keepBuffers) releaseBuffers(simState);
  return base::STATUS_OK;
}

bool roundsShareState(const SimState& simState, const Settings& options) {
  return roundsShareState(simState.warriors.data(), options.WARRIORS);
}

}  // namespace korvo::sim
