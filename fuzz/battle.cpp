// fuzz/battle.cpp - the engine on arbitrary code: the input is read as run
// settings and then as instructions for one to four warriors, as the assembler
// would leave them (valid opcode and modifier pairs, five modes, fields reduced
// into the core), and the rounds are played and scored. The settings obey the
// checks the option parser makes: every warrior fits its distance, the core
// holds all of them, the placement series is fixed so that an input always
// plays the same battle.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "common.h"
#include "asm/evaluate.h"
#include "base/settings.h"
#include "report/results.h"
#include "sim/simulate.h"

using namespace korvo;

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint32_t byte() { return at < size ? data[at++] : 0; }
  uint32_t word() { return byte() | byte() << 8; }
  bool empty() const { return at >= size; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  base::Settings o;
  assembler::Registers registers;
  auto battle = std::make_unique<sim::SimState>();
  sim::SimState& simState = *battle;
  o.CORESIZE = static_cast<int32_t>(1 + in.word() % 8000);
  o.WARRIORS = static_cast<int32_t>(std::min<uint32_t>(1 + in.byte() % 4, uint32_t(o.CORESIZE)));
  o.MAXLENGTH = std::clamp(o.CORESIZE / o.WARRIORS, 1, 100);
  o.MINDISTANCE = o.MAXLENGTH;
  o.MAXPROCESSES = static_cast<int32_t>(1 + in.byte() % 64);
  o.MAXCYCLES = static_cast<int32_t>(1 + in.word() % 2000);
  o.ROUNDS = static_cast<int32_t>(1 + in.byte() % 3);
  const uint32_t flags = in.byte();
  o.fixedSeries = 1;
  if ((flags & 1) && o.WARRIORS >= 2 && o.CORESIZE - o.MINDISTANCE >= o.MINDISTANCE) {
    o.fixedSeries = 0;
    const int32_t span = o.CORESIZE - 2 * o.MINDISTANCE + 1;
    o.fixedPosition = o.MINDISTANCE + static_cast<int32_t>(in.word() % uint32_t(span));
  }
  o.kothFormat = (flags >> 1) & 1;

  for (int i = 0; i < o.WARRIORS; ++i) {
    sim::Warrior& w = simState.warriors[i];
    w.name = "w";
    w.author = "a";
    w.codeLength = static_cast<int32_t>(1 + in.byte() % uint32_t(o.MAXLENGTH));
    w.offset = static_cast<int32_t>(in.word() % uint32_t(o.CORESIZE));
    w.instructions.assign(static_cast<size_t>(w.codeLength), sim::fillInstruction);
    for (sim::Instruction& cell : w.instructions) {
      if (in.empty()) break;
      cell.opcode = static_cast<uint8_t>(in.byte() % (14 * 8));
      if (cell.opcode % 8 == 7) cell.opcode = static_cast<uint8_t>(cell.opcode - 1);  // 7 modifiers
      const uint32_t modes = in.byte();
      cell.aMode = static_cast<uint8_t>(modes % 5);
      cell.bMode = static_cast<uint8_t>(modes / 5 % 5);
      cell.aValue = static_cast<int32_t>(in.word() % uint32_t(o.CORESIZE));
      cell.bValue = static_cast<int32_t>(in.word() % uint32_t(o.CORESIZE));
    }
  }
  // Valid code never reaches the simulator's fatal error, nor runs out of memory here.
  if (sim::simulate(simState, o) != 0) __builtin_trap();
  report::Report report(o, registers, simState.warriors.data());
  if (o.kothFormat) report.printKothResults();
  else report.printResults(stdout);
  for (int i = 0; i < o.WARRIORS; ++i) {
    int64_t rounds = 0;
    for (int k = 0; k < o.WARRIORS; ++k) rounds += simState.warriors[i].score[k];
    for (int k = 0; k + 1 < o.WARRIORS; ++k) rounds += simState.warriors[i].score[o.WARRIORS + k];
    // A lone warrior's death is counted nowhere, so it may have fewer rounds.
    if (rounds > o.ROUNDS || (o.WARRIORS > 1 && rounds != o.ROUNDS)) __builtin_trap();
  }
  return 0;
}
