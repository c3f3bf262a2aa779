// sim/engine.h - what the simulation loop shares with the instruction handlers:
// the bound core and queue buffer, and the table of handlers, one per opcode
// byte and A/B mode pair.
#pragma once
#include <array>
#include <bit>
#include <cstring>
#include <cstdint>

#include "sim/execute.h"
#include "sim/instruction.h"
#include "sim/warrior.h"

namespace korvo::sim {

struct WriteLog;

// Copied from the battle and the settings before instructions run, and handed
// to every handler, so a handler reaches everything it needs with one load
// each. Each battle has its own; the handler tables are shared by all.
struct Engine {
  Instruction* core = nullptr;
  int32_t coreSize = 1;
  int32_t* queue = nullptr;
  uint32_t queueSize = 1;
  int32_t maxProcesses = 1;
  int32_t pspaceSize = 1;  // LDP and STP reduce their index by it
  int32_t moveable = 1;  // the battle's, refreshed wherever the debugger may have changed it
  WriteLog* writeLog = nullptr;  // the battle's; only the recording handlers write it
};

struct SimState;
void bindEngine(SimState& simState, const Settings& options);

// What a handler leaves to its caller: the outcome, and for next, skip, jump
// and split the address still to be appended to the warrior's queue (a split
// under the process limit has appended PC + 1 itself). Two words, so both
// come back in registers; the address is 32 bits so that it needs no
// widening on the way.
struct Step {
  int32_t address;
  int64_t outcome;
};
using Handler = Step (*)(int32_t pc, Warrior& w, const Engine& engine);
inline constexpr int HANDLER_COUNT = 256 * 64;
// Lane 0, also executeInstruction's; the quiet loop runs its turns through
// lanes 0, 1, 2, 3 in turn (see handlers.h). Same code, separate copies.
// Hidden: in position-independent code the loop then reaches each table at a
// fixed distance instead of loading its address at every turn.
#define KORVO_TABLE __attribute__((visibility("hidden")))
extern const std::array<Handler, HANDLER_COUNT> handlers KORVO_TABLE;
extern const std::array<Handler, HANDLER_COUNT> handlersLane1 KORVO_TABLE;
extern const std::array<Handler, HANDLER_COUNT> handlersLane2 KORVO_TABLE;
extern const std::array<Handler, HANDLER_COUNT> handlersLane3 KORVO_TABLE;

// Modes are read from the cell on every fetch, so edits of the core need no
// invalidation. Only three bits of a mode count.
// The opcode byte and the low three bits of each mode are packed into 14 bits
// by one multiplication: the sum of the three shifted copies of the masked
// code word is a bijection of those 14 bits onto the table's slots (checked
// below), so the table stays the size of the plain packing. It takes four
// instructions where shifting and masking each field into place took eleven
// (counted over the benchmark mix: 79 -> 72 machine instructions per
// executed instruction).
// The four code bytes are read as one word so that a cell just written whole
// by MOV.I forwards from the store in one piece.
inline constexpr uint32_t CODE_MASK = 0x070700ffu;  // opcode, aMode & 7, bMode & 7
inline constexpr uint32_t INDEX_FACTOR = 0x01002020u;
inline constexpr int INDEX_SHIFT = 32 - 14;

constexpr uint32_t indexOfCode(uint32_t opcode, uint32_t aMode, uint32_t bMode) {
  const uint32_t word = opcode | (aMode & 7) << 16 | (bMode & 7) << 24;
  return uint32_t(word * INDEX_FACTOR) >> INDEX_SHIFT;
}

inline uint32_t handlerIndex(const Instruction& cell) {
  uint32_t word;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, &cell, sizeof word);
    word &= CODE_MASK;
  } else {
    word = uint32_t(cell.opcode) | uint32_t(cell.aMode & 7) << 16 | uint32_t(cell.bMode & 7) << 24;
  }
  return uint32_t(word * INDEX_FACTOR) >> INDEX_SHIFT;
}

consteval bool indexIsBijection() {
  std::array<bool, HANDLER_COUNT> taken{};
  for (uint32_t op = 0; op < 256; ++op)
    for (uint32_t am = 0; am < 8; ++am)
      for (uint32_t bm = 0; bm < 8; ++bm) {
        const uint32_t i = indexOfCode(op, am, bm);
        if (i >= HANDLER_COUNT || taken[i]) return false;
        taken[i] = true;
      }
  return true;
}
static_assert(indexIsBijection());

// Appends a queued address with the wrap the queue buffer needs.
inline void appendAddress(int32_t* queue, uint32_t queueSize, Warrior& w, int32_t address) {
  uint32_t tail = w.queueTail;
  queue[tail] = address;
  if (++tail == queueSize) tail = 0;
  w.queueTail = tail;
}

// One instruction through a table, its address appended: what
// executeInstruction does with lane 0.
inline Outcome runHandler(const Engine& engine, const std::array<Handler, HANDLER_COUNT>& table,
                          int32_t pc, Warrior& w) {
  const Step s = table[handlerIndex(engine.core[pc])](pc, w, engine);
  if (s.outcome < OUTCOME_DIE) appendAddress(engine.queue, engine.queueSize, w, int32_t(s.address));
  return Outcome(s.outcome);
}

}  // namespace korvo::sim
