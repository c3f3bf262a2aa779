// view/events.h - a recorded round as a stream of bytes, and its replay.
//
// The turn stream. This is its one description: the C++ replay below and the
// page's script (page/view.js) decode it, and a test holds the two against
// each other on recorded rounds.
//
//   number    unsigned: 7 bits a byte, low bits first, the top bit set on
//             every byte but the last. signed: zigzagged first (0, -1, 1,
//             -2, ... as 0, 1, 2, 3, ...).
//   core      a core number (an address difference or a field) as the signed
//   number    offset a listing shows: v above CORESIZE / 2 is v - CORESIZE.
//   cell      the opcode byte (opcode * 8 + modifier); the mode byte (A mode
//             in bits 0-2, B mode in bits 3-5, bit 6 for flags 1, bit 7 for
//             other nonzero flags, which then follow in a byte of their own);
//             the A and B fields as signed core numbers.
//   stream    per warrior in load order: position, start and code length as
//             unsigned numbers, then that many cells; then one turn after
//             another to the end of the round.
//   turn      a head byte: bits 0-2 the count of cells written, HEAD_ADDED
//             a process added, HEAD_LOST a process lost, HEAD_JUMPED the
//             executed address is not the warrior's last one plus one (the
//             first turn: its start). With HEAD_JUMPED the difference follows
//             as a signed core number. Then per written cell its distance from
//             the executed address, a signed core number, and the cell.
//
// Whose turn it is follows from the stream alone: the warriors take turns in
// their circle from the first one, and one that loses its last process leaves
// it. A cycle is complete when every warrior alive at its start has had its
// turn. What a replay needs besides the stream (core size, warriors, who is
// first, the empty cell, turns and cycles) is in StreamInfo.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "korvo/record.h"

namespace korvo::view {

// Turn head bits; the low three count the written cells.
inline constexpr uint8_t HEAD_WRITES = 0x07;
inline constexpr uint8_t HEAD_ADDED = 0x08;
inline constexpr uint8_t HEAD_LOST = 0x10;
inline constexpr uint8_t HEAD_JUMPED = 0x20;
inline constexpr int MAX_WRITES = HEAD_WRITES;
static_assert(TURN_WRITES >= MAX_WRITES);

// Mode byte of an encoded cell: A mode, B mode, and the flags byte (bit 6 when
// it is 1, bit 7 and a byte of its own for any other nonzero value).
inline constexpr uint8_t CELL_FLAG_MARK = 0x40;
inline constexpr uint8_t CELL_FLAG_BYTE = 0x80;

struct WarriorLoad {
  int32_t position = 0;
  int32_t start = 0;
  std::vector<Cell> code;
};

// What a replay needs besides the stream.
struct StreamInfo {
  int32_t coreSize = 0;
  int32_t warriors = 0;
  int32_t first = 0;  // whose turn is first
  Cell fill{};
  int64_t turns = 0;
  int64_t cycles = 0;  // the last one may be incomplete
};

// Records the round it observes. With the code hidden every cell it writes
// down, loaded or written, is the round's empty cell: the stream still tells
// who holds, writes and runs which cell and when, never what the cell holds.
class Encoder : public RoundObserver {
 public:
  explicit Encoder(bool hideCode = false) : hideCode_(hideCode) {}
  void roundBegins(const RecordedRound& round) override;
  void turnTaken(const Turn& turn, const RecordedRound& round) override;

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  StreamInfo info() const;
  int64_t cyclesCompleted() const { return cycles_; }
  // Per warrior: the cycle it lost its last process in, or -1.
  const std::vector<int64_t>& deaths() const { return deaths_; }
  bool codeHidden() const { return hideCode_; }

 private:
  void putCell(const Cell& cell);
  void putUnsigned(uint64_t v);
  void putSigned(int64_t v);
  int32_t offset(int32_t value) const;  // as a listing shows it

  std::vector<uint8_t> bytes_;
  StreamInfo info_;
  std::vector<int32_t> nextPc_;
  std::vector<int64_t> deaths_;
  int32_t alive_ = 0, pending_ = 0;
  bool midCycle_ = false;
  int64_t turns_ = 0, cycles_ = 0;
  bool hideCode_ = false;
};

// The replayed state after some whole number of cycles.
struct ReplayState {
  std::vector<Cell> core;
  std::vector<int8_t> owner;        // -1: never written
  std::vector<int32_t> writtenIn;   // cycle of the last write (0: the load)
  std::vector<int32_t> processes;   // per warrior
  std::vector<int32_t> nextPc;      // per warrior: the address that needs no difference
  std::vector<int32_t> circle;      // live warriors in turn order
  int32_t current = 0;              // whose turn is next: an index into circle
  int32_t pending = 0;              // turns left in the current cycle
  int64_t cycle = 0, turn = 0;
  std::size_t offset = 0;           // into the stream
};

class Replay {
 public:
  // False when the stream does not decode to info.turns turns.
  // The stream is kept by reference and must outlive the replay.
  bool load(const StreamInfo& info, const std::vector<uint8_t>& bytes);
  const std::vector<WarriorLoad>& loads() const { return loads_; }
  // The state after `cycle` cycles (clamped to the round).
  const ReplayState& seek(int64_t cycle);
  // Cells executed during the last cycle replayed (empty at cycle 0).
  const std::vector<int32_t>& executing() const { return executing_; }

 private:
  bool advanceCycle(ReplayState& s, std::vector<int32_t>* executed) const;
  bool readUnsigned(std::size_t& at, uint64_t& v) const;
  bool readSigned(std::size_t& at, int64_t& v) const;
  bool readCell(std::size_t& at, Cell& cell) const;
  int32_t reduce(int64_t v) const;

  StreamInfo info_;
  std::vector<WarriorLoad> loads_;
  const std::vector<uint8_t>* bytes_ = nullptr;
  std::vector<ReplayState> keyframes_;
  int64_t keyframeEvery_ = 1;
  ReplayState state_;
  std::vector<int32_t> executing_;
};

}  // namespace korvo::view
