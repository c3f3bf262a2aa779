// view/events.cpp - writing and replaying the turn stream.
#include "view/events.h"

#include <algorithm>

namespace korvo::view {

// 300 is written as AC 02: its low seven bits 2C with the top bit set, then the remaining 2. Zero
// still takes one byte.
void Encoder::putUnsigned(uint64_t v) {
  while (v >= 0x80) {
    bytes_.push_back(uint8_t(v | 0x80));
    v >>= 7;
  }
  bytes_.push_back(uint8_t(v));
}

// The arithmetic shift gives all ones for a negative value, which flips the doubled bits: -2
// becomes 3 and 2 becomes 4. Small distances either way stay short.
void Encoder::putSigned(int64_t v) { putUnsigned(uint64_t(v) << 1 ^ uint64_t(v >> 63)); }

// Expects a value in 0 .. coreSize - 1. In a core of 8000, 7999 becomes -1 while 4000 stays 4000.
int32_t Encoder::offset(int32_t value) const {
  return value > info_.coreSize / 2 ? value - info_.coreSize : value;
}

void Encoder::putCell(const Cell& given) {
  // The replacement comes before anything is encoded, so with hidden code neither the bytes nor
  // their number depend on the real cell.
  const Cell& cell = hideCode_ ? info_.fill : given;
  uint8_t modes = uint8_t((cell.aMode & 7) | (cell.bMode & 7) << 3);
  if (cell.flags == 1) modes |= CELL_FLAG_MARK;
  if (cell.flags > 1) modes |= CELL_FLAG_BYTE;
  bytes_.push_back(cell.code);
  bytes_.push_back(modes);
  if (cell.flags > 1) bytes_.push_back(cell.flags);
  putSigned(offset(cell.aValue));
  putSigned(offset(cell.bValue));
}

// Starts over completely, so one encoder can record several rounds in turn. info_ is filled before
// the first putCell, which needs the core size and the empty cell.
void Encoder::roundBegins(const RecordedRound& round) {
  info_ = StreamInfo{};
  info_.coreSize = round.coreSize();
  info_.warriors = round.warriors();
  info_.first = round.first();
  info_.fill = round.fill();
  bytes_.clear();
  nextPc_.assign(size_t(info_.warriors), 0);
  deaths_.assign(size_t(info_.warriors), -1);
  for (int i = 0; i < info_.warriors; ++i) {
    const int32_t position = round.position(i), start = round.start(i), length = round.codeLength(i);
    putUnsigned(uint32_t(position));
    putUnsigned(uint32_t(start));
    putUnsigned(uint32_t(length));
    for (int32_t j = 0; j < length; ++j) putCell(round.cell(position + j));
    // A warrior's first turn runs at its start, so it normally needs no HEAD_JUMPED.
    nextPc_[i] = start;
  }
  alive_ = pending_ = info_.warriors;
  midCycle_ = false;
  turns_ = cycles_ = 0;
}

void Encoder::turnTaken(const Turn& turn, const RecordedRound&) {
  const int32_t cs = info_.coreSize;
  // The head has three bits for the count, so no more than MAX_WRITES cells are recorded.
  const int writes = std::min(turn.writes, MAX_WRITES);
  int32_t& last = nextPc_[size_t(turn.warrior)];
  const bool lost = turn.lost;
  uint8_t head = uint8_t(writes);
  if (turn.processAdded) head |= HEAD_ADDED;
  if (lost) head |= HEAD_LOST;
  if (turn.pc != last) head |= HEAD_JUMPED;
  bytes_.push_back(head);
  // Adding cs keeps the remainder from going negative. In a core of 8000, going from an expected
  // 10 to 5 gives 7995, written as -5.
  if (turn.pc != last) putSigned(offset((turn.pc - last + cs) % cs));
  for (int k = 0; k < writes; ++k) {
    const int32_t cell = turn.written[k];
    putSigned(offset((cell - turn.pc + cs) % cs));
    putCell(turn.holds[k]);
  }
  last = turn.pc + 1 == cs ? 0 : turn.pc + 1;
  ++turns_;
  midCycle_ = true;
  // Losing a process kills only when none is left. cycles_ counts completed cycles, so the current
  // one, counted from 1, is cycles_ + 1.
  if (lost && turn.processCount == 0) {
    --alive_;
    deaths_[size_t(turn.warrior)] = cycles_ + 1;
  }
  // pending_ is fixed when a cycle begins, so a death doesn't shorten that cycle: with three
  // warriors and one dying, this cycle still has three turns and the next has two.
  if (--pending_ == 0) {
    ++cycles_;
    pending_ = alive_;
    midCycle_ = false;
  }
}

StreamInfo Encoder::info() const {
  StreamInfo s = info_;
  s.turns = turns_;
  // A cycle the round broke off in counts as one, just as advanceCycle ends a cycle when the turns
  // run out.
  s.cycles = cycles_ + (midCycle_ ? 1 : 0);
  return s;
}

// Fails at the end of the stream, or when the tenth byte still announces another. `at` has moved
// on even then, so the caller must give up the decode.
bool Replay::readUnsigned(std::size_t& at, uint64_t& v) const {
  const std::vector<uint8_t>& b = *bytes_;
  v = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (at >= b.size()) return false;
    const uint8_t byte = b[at++];
    v |= uint64_t(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

bool Replay::readSigned(std::size_t& at, int64_t& v) const {
  uint64_t u;
  if (!readUnsigned(at, u)) return false;
  // Undoes putSigned: 3 is odd, so 1 is flipped to -2.
  v = int64_t(u >> 1) ^ -int64_t(u & 1);
  return true;
}

int32_t Replay::reduce(int64_t v) const {
  const int64_t cs = info_.coreSize;
  // The remainder of a negative number is not positive in C++, hence the second step: -5 in a core
  // of 8000 gives 7995. load refuses a core size below 1 before this can divide by it.
  return int32_t((v % cs + cs) % cs);
}

bool Replay::readCell(std::size_t& at, Cell& cell) const {
  const std::vector<uint8_t>& b = *bytes_;
  if (at + 2 > b.size()) return false;
  cell.code = b[at++];
  const uint8_t modes = b[at++];
  cell.aMode = modes & 7;
  cell.bMode = modes >> 3 & 7;
  cell.flags = modes & CELL_FLAG_MARK ? 1 : 0;
  if (modes & CELL_FLAG_BYTE) {
    if (at >= b.size()) return false;
    cell.flags = b[at++];
  }
  int64_t a, v;
  if (!readSigned(at, a) || !readSigned(at, v)) return false;
  cell.aValue = reduce(a);
  cell.bValue = reduce(v);
  return true;
}

// Decodes the whole round once, which checks the stream and collects the keyframes, then rewinds
// to cycle 0. Call seek only after this has returned true, as it relies on those keyframes.
bool Replay::load(const StreamInfo& info, const std::vector<uint8_t>& bytes) {
  info_ = info;
  bytes_ = &bytes;
  if (info.coreSize < 1 || info.warriors < 1 || info.warriors > WARRIOR_LIMIT) return false;
  ReplayState s;
  const size_t cs = size_t(info.coreSize);
  s.core.assign(cs, info.fill);
  s.owner.assign(cs, -1);
  s.writtenIn.assign(cs, -1);
  s.processes.assign(size_t(info.warriors), 1);
  s.nextPc.assign(size_t(info.warriors), 0);
  loads_.assign(size_t(info.warriors), WarriorLoad{});
  for (int i = 0; i < info.warriors; ++i) {
    uint64_t position, start, length;
    // The ranges are checked before the casts and the resize, so a corrupt length cannot ask for
    // more cells than the core has.
    if (!readUnsigned(s.offset, position) || !readUnsigned(s.offset, start) ||
        !readUnsigned(s.offset, length) || position >= cs || start >= cs || length > cs)
      return false;
    WarriorLoad& load = loads_[size_t(i)];
    load.position = int32_t(position);
    load.start = int32_t(start);
    load.code.resize(length);
    for (uint64_t j = 0; j < length; ++j) {
      if (!readCell(s.offset, load.code[j])) return false;
      const size_t at = (position + j) % cs;
      s.core[at] = load.code[j];
      s.owner[at] = int8_t(i);
      s.writtenIn[at] = 0;
    }
    s.nextPc[size_t(i)] = int32_t(start);
  }
  // With three warriors and first = 2 the circle is 2, 0, 1.
  for (int k = 0; k < info.warriors; ++k) s.circle.push_back((info.first + k) % info.warriors);
  s.pending = info.warriors;
  // A keyframe every so many cycles, about two hundred in all.
  keyframeEvery_ = std::max<int64_t>(64, info.cycles / 200);
  // keyframes_[k] holds the state after k * keyframeEvery_ cycles, and seek finds its entry by
  // that rule. A round of 80000 cycles has one every 400, a round of 1000 one every 64.
  keyframes_.clear();
  keyframes_.push_back(s);
  while (s.cycle < info.cycles) {
    if (!advanceCycle(s, nullptr)) return false;
    if (s.cycle % keyframeEvery_ == 0) keyframes_.push_back(s);
  }
  // Turns and bytes must run out together; bytes left over after the last turn make the stream
  // invalid.
  if (s.turn != info.turns || s.offset != bytes.size()) return false;
  state_ = keyframes_.front();
  executing_.clear();
  return true;
}

// Works on the state it is given and leaves the replay itself alone, so load can run it on a local
// state and seek on state_.
bool Replay::advanceCycle(ReplayState& s, std::vector<int32_t>* executed) const {
  const int32_t cs = info_.coreSize;
  const std::vector<uint8_t>& b = *bytes_;
  while (s.turn < info_.turns) {
    if (s.offset >= b.size() || s.circle.empty()) return false;
    const int32_t w = s.circle[size_t(s.current)];
    const uint8_t head = b[s.offset++];
    int32_t pc = s.nextPc[size_t(w)];
    if (head & HEAD_JUMPED) {
      int64_t delta;
      if (!readSigned(s.offset, delta)) return false;
      pc = reduce(pc + delta);
    }
    if (executed != nullptr) executed->push_back(pc);
    const int32_t cycle = int32_t(s.cycle + 1);
    for (int k = 0; k < (head & HEAD_WRITES); ++k) {
      int64_t delta;
      Cell cell;
      if (!readSigned(s.offset, delta) || !readCell(s.offset, cell)) return false;
      const size_t at = size_t(reduce(pc + delta));
      s.core[at] = cell;
      s.owner[at] = int8_t(w);
      s.writtenIn[at] = cycle;
    }
    s.nextPc[size_t(w)] = pc + 1 == cs ? 0 : pc + 1;
    int32_t& processes = s.processes[size_t(w)];
    if (head & HEAD_ADDED) ++processes;
    if (head & HEAD_LOST) --processes;
    ++s.turn;
    if (processes <= 0) {
      // Erasing moves the next warrior into this index, so current stays put unless it pointed at
      // the last one. From 2, 0, 1 with current 1, losing warrior 0 leaves 2, 1 and warrior 1 is
      // next.
      s.circle.erase(s.circle.begin() + s.current);
      if (size_t(s.current) == s.circle.size()) s.current = 0;
    } else {
      s.current = int32_t((size_t(s.current) + 1) % s.circle.size());
    }
    if (--s.pending == 0) break;
  }
  ++s.cycle;
  // Set from the survivors only now, so those who died in this cycle still counted towards its
  // turns.
  s.pending = int32_t(s.circle.size());
  return true;
}

// The reference is to the replay's own state, which the next seek changes. Asking for the current
// cycle again leaves executing_ as it was.
const ReplayState& Replay::seek(int64_t cycle) {
  cycle = std::clamp<int64_t>(cycle, 0, info_.cycles);
  if (cycle == state_.cycle) return state_;
  executing_.clear();
  // A short step forward goes on from the current state; going back, or further than one keyframe
  // interval, restarts from a keyframe. With one every 64, cycle 128 starts from the keyframe at
  // 64, not its own.
  if (cycle < state_.cycle || cycle > state_.cycle + keyframeEvery_) {
    // From the keyframe before the cycle, so the cycle itself is replayed and
    // its executed cells are known.
    const int64_t k = cycle == 0 ? 0 : (cycle - 1) / keyframeEvery_;
    state_ = keyframes_[size_t(std::min<int64_t>(k, int64_t(keyframes_.size()) - 1))];
  }
  while (state_.cycle < cycle) {
    // Cleared before each cycle, so only the last one's addresses remain.
    executing_.clear();
    advanceCycle(state_, &executing_);
  }
  return state_;
}

}  // namespace korvo::view
