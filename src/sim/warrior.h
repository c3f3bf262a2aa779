// sim/warrior.h - a warrior: its assembled code, and what a battle keeps for
// it while rounds run (its share of the process queue, its scores, its
// P-space).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/instruction.h"

namespace korvo::sim {

inline constexpr int WARRIOR_LIMIT = 36;
inline constexpr int SCORE_COUNTERS = 2 * WARRIOR_LIMIT;

struct Warrior {
  std::string name, version, date;
  std::string sourceName;  // empty: standard input
  std::string author;
  int32_t codeLength = 0;
  int32_t offset = 0;
  std::optional<int32_t> pin;  // the P-space group PIN named, kept as evaluated
  std::vector<Instruction> instructions;
  uint32_t queueHead = 0, queueTail = 0;  // slots of the shared queue buffer
  int32_t processCount = 0;
  Warrior* nextAlive = nullptr;
  // 32 bits wide: at 16 bits the counts wrapped after 32767 rounds.
  int32_t score[SCORE_COUNTERS] = {};
  int32_t position = 0;
  // P-space while a simulation that can use it runs: the cells of the
  // warrior's group (its own when it has no PIN), of which cell 0 is never
  // used, and cell 0 itself, which is the warrior's own in any group: 0 when
  // it died in the last round, else how many warriors were alive at its end
  // (CORESIZE - 1 before the first round).
  int32_t* pspace = nullptr;
  int32_t lastResult = 0;
};

}  // namespace korvo::sim
