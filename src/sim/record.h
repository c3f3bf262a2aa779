// sim/record.h - one round played turn by turn for someone watching it: every
// turn reports which cells it wrote. The recording runs through a handler
// table of its own, so the quiet loop and its handlers carry none of it.
#pragma once
#include <array>
#include <cstdint>

#include "sim/engine.h"
#include "sim/execute.h"
#include "sim/instruction.h"
#include "sim/warrior.h"

namespace korvo::sim {

// One instruction writes its A pointer cell, its B pointer cell and its B
// target at most; room is left for dialects whose operands write more.
inline constexpr int TURN_WRITES = 8;

struct TurnRecord {
  int32_t warrior = 0;  // index in simState.warriors
  int32_t pc = 0;       // the cell it executed
  int32_t writes = 0;
  int32_t written[TURN_WRITES] = {};  // in the order written; a cell may repeat
  Outcome outcome = OUTCOME_NEXT;
  bool processAdded = false;  // a split under the process limit
  int32_t processCount = 0;   // the warrior's processes after the turn
};

class RoundObserver {
 public:
  virtual ~RoundObserver() = default;
  // The warriors are placed and loaded and no turn has been taken.
  virtual void roundBegins() = 0;
  // After the turn, the core holds what it wrote; a warrior that lost its
  // last process has processCount 0.
  virtual void turnTaken(const TurnRecord& turn) = 0;
};

// A battle's recording (SimState::recording). Round 0 records nothing.
// simulate plays the rounds before the recorded one as always, then the
// recorded one to its last turn (never cut short by a certain tie), and stops
// there.
struct Recording {
  int64_t round = 0;
  RoundObserver* observer = nullptr;
};

// The cells the current recorded instruction wrote; the handlers of the
// recording table append to the one their engine binding names.
struct WriteLog {
  int32_t count = 0;
  int32_t cells[TURN_WRITES] = {};
};

// Lane-0 semantics with every write logged.
extern const std::array<Handler, HANDLER_COUNT> recordingHandlers;

}  // namespace korvo::sim
