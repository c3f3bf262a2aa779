// korvo/record.h - one round watched turn by turn: which cell each turn
// executed, which cells it wrote, what became of its process. Only the round
// asked for is played this way; every other round runs as it always does, so
// a run that records nothing pays nothing for it.
#pragma once
#include <cstdint>

#include "korvo/korvo.h"

namespace korvo {

// A core cell as the engine holds it. Recorded rounds are told in these: they
// keep what Instruction leaves out, the trace mark (set by ;trace and ;break
// lines, carried along by MOV.I), and hold the opcode and modifier in one byte.
struct Cell {
  uint8_t code;   // opcode * 8 + modifier: DAT.F is 100
  uint8_t flags;  // bit 0: the trace mark
  uint8_t aMode, bMode;
  int32_t aValue, bValue;  // 0 .. CORESIZE-1
  bool operator==(const Cell&) const = default;
};

// One instruction writes its A pointer cell, its B pointer cell and its B
// target at most; room is left for dialects whose operands write more.
inline constexpr int TURN_WRITES = 8;

struct Turn {
  int32_t warrior = 0;  // its place among the warriors given
  int32_t pc = 0;       // the cell it executed
  // The first `writes` entries: the cells written, in the order written (a
  // cell may repeat), and what each holds after the turn.
  int32_t writes = 0;
  int32_t written[TURN_WRITES] = {};
  Cell holds[TURN_WRITES] = {};
  bool lost = false;          // the process that ran ended (it is not queued again)
  bool processAdded = false;  // a split under the process limit
  int32_t processCount = 0;   // the warrior's processes after the turn
};

// The battle of the recorded round, as its observer may read it while the
// round is played.
class RecordedRound {
 public:
  struct State;  // defined by the library
  explicit RecordedRound(const State& state) : state_(&state) {}

  int32_t coreSize() const;
  int32_t warriors() const;
  // Whose turn is first: the round's first warrior.
  int32_t first() const;
  // The cell every address held before the warriors were loaded.
  Cell fill() const;
  // The core as it is now.
  Cell cell(int32_t address) const;
  // Where the warrior's code was loaded, and how many cells it holds.
  int32_t position(int warrior) const;
  int32_t codeLength(int warrior) const;
  // Where its first process starts; meaningful when the round begins.
  int32_t start(int warrior) const;
  int32_t processes(int warrior) const;

 private:
  const State* state_;
};

class RoundObserver {
 public:
  virtual ~RoundObserver() = default;
  // The warriors are placed and loaded and no turn has been taken.
  virtual void roundBegins(const RecordedRound& round) = 0;
  // After the turn, the core holds what it wrote; a warrior that lost its
  // last process has processCount 0.
  virtual void turnTaken(const Turn& turn, const RecordedRound& round) = 0;
};

}  // namespace korvo
