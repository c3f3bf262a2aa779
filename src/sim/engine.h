// sim/engine.h - what the simulation loop shares with the instruction handlers:
// the bound core and queue buffer, and the table of handlers, one per opcode
// byte and A/B mode pair.
#pragma once
#include <array>
#include <bit>
#include <cstring>
#include <cstdint>

#include "sim/core.h"
#include "sim/execute.h"

namespace korvo::sim {

// Copied from simState and the options before instructions run, so a handler
// reaches everything it needs with one load each.
struct Engine {
  Instruction* core = nullptr;
  int32_t coreSize = 1;
  int32_t* queue = nullptr;
  uint32_t queueSize = 1;
  int32_t maxProcesses = 1;
};
extern Engine engine;

void bindEngine();

using Handler = Outcome (*)(int32_t pc, Warrior& w);
inline constexpr int HANDLER_COUNT = 256 * 64;
// Lane 0, also executeInstruction's; the quiet loop runs its turns through
// lanes 0, 1, 2, 3 in turn (see handlers.h). Same code, separate copies.
extern const std::array<Handler, HANDLER_COUNT> handlers;
extern const std::array<Handler, HANDLER_COUNT> handlersLane1;
extern const std::array<Handler, HANDLER_COUNT> handlersLane2;
extern const std::array<Handler, HANDLER_COUNT> handlersLane3;

// Modes are read from the cell on every fetch, so edits of the core need no
// invalidation. Only three bits of a mode count; codes 5..7 are fatal.
// The four code bytes are read as one word where the byte order allows: a
// cell just written whole by MOV.I then forwards from the store in one piece.
inline uint32_t handlerIndex(const Instruction& cell) {
  if constexpr (std::endian::native == std::endian::little) {
    uint32_t word;
    std::memcpy(&word, &cell, sizeof word);
    return (word & 0xff) << 6 | (word >> 13 & 0x38) | (word >> 24 & 7);
  } else {
    return uint32_t(cell.opcode) << 6 | uint32_t(cell.aMode & 7) << 3 | uint32_t(cell.bMode & 7);
  }
}

}  // namespace korvo::sim
