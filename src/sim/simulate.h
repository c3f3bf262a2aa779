// sim/simulate.h - one battle's state, which the debugger reads and changes
// between instructions, and the loop that plays all rounds on it.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "sim/core.h"
#include "sim/engine.h"
#include "sim/record.h"

namespace korvo::sim {

struct Counting;

// What a watched battle calls when it stops; the debugger implements it.
class DebugHook {
 public:
  // notice: already formatted, empty for an ordinary stop. Returns the new
  // debugMode (0, 1 or 2); a quit leaves by base::Abort.
  virtual int enter(SimState& simState, const char* notice) = 0;

 protected:
  ~DebugHook() = default;
};

// Each warrior's counter a round added to, per warrior; NO_COUNTER for none.
inline constexpr int8_t NO_COUNTER = -1;

struct SimState {  // one battle
  std::array<Warrior, WARRIOR_LIMIT> warriors;  // WARRIORS of them in use
  std::vector<Instruction> core;                // CORESIZE cells during simulate
  std::vector<int32_t> queueBuffer;             // queueSize slots, zeroed when allocated
  int64_t queueSize = 0;                        // MAXPROCESSES * WARRIORS + 1
  bool buffersAllocated = false;
  // Set by takeBuffers, which leaves every cell freshFill: the first round
  // after it then need not fill the core again. In a core of 800 000 cells
  // that fill was one of three passes over 9.6 MB in a battle of two rounds
  // (measured on six real pairs there, two rounds each: 9.0 ms -> 7.9 ms).
  bool coreFresh = false;
  Instruction freshFill = sim::fillInstruction;
  // Kept after simulate for the next one with the same sizes (a library
  // Match plays thousands of short battles); else released at its end.
  bool keepBuffers = false;
  // The P-spaces of all groups, PSPACESIZE cells each; empty unless a warrior
  // can use them (see roundsShareState). Kept after simulate, until the next
  // one starts, so the cells stay readable; Warrior::pspace points in here.
  std::vector<int32_t> pspaceCells;
  Warrior* currentWarrior = nullptr;
  Warrior* previousWarrior = nullptr;  // the one before currentWarrior in the circle
  int32_t currentPc = 0;
  int32_t aliveCount = 0;
  // Turns left in this round. 64 bits: WARRIORS * MAXCYCLES can pass 2^31.
  int64_t cyclesRemaining = 0;
  int32_t currentRound = 0;
  int32_t debugMode = 0;  // 0 never enter cdb, 1 at marks and events, 2 every instruction
  int32_t moveable = 1;   // MOV.I carries the flags byte along
  int32_t seed = 0;       // placement generator state
  // Instructions executed by simulate since the state was reset; read by the
  // benchmark. A round ended early counts only what it ran.
  int64_t instructionsExecuted = 0;
  // Quiet turns of two warriors through the duel bodies (sim/duel.h), of
  // three or more through the seat bodies (sim/seats.h); false: through the
  // handler tables, as every other turn. All give the same battle; tests play
  // them side by side. Without KORVO_DUEL only the tables exist and this is
  // not read.
  bool duelLoop = true;

  Instruction fillInstruction = sim::fillInstruction;
  Engine engine;                  // bound to core and queueBuffer while rounds run
  DebugHook* debugger = nullptr;  // none: the battle is never stopped
  // A library play: the seed that takes the place of the time of day, a flag
  // that keeps further rounds from starting once set, and a counter of rounds
  // played (a progress display reads it).
  bool seedGiven = false;
  int32_t givenSeed = 0;
  const std::atomic<bool>* stop = nullptr;
  std::atomic<int64_t>* roundsDone = nullptr;
  // A debugging session at a terminal: once set, the battle stops in the
  // debugger before the next instruction, whatever debugMode says, also after
  // continue. The debugger clears it. Null everywhere else: the plain rounds
  // never look at it.
  const std::atomic<bool>* interrupt = nullptr;
  // Round 0 records nothing; see Recording.
  Recording recording;
  WriteLog writeLog;  // the recorded instruction's writes
  // Set: every quiet round is counted into it (see Counting); a recorded
  // round is recorded instead.
  Counting* counting = nullptr;
  int32_t roundsPlayed = 0;  // by the last simulate: the counters hold rounds 1 .. roundsPlayed
  int8_t roundCounter[WARRIOR_LIMIT] = {};  // what the last round added to
};

// Plays options.ROUNDS rounds in order. Returns 0, or the status the run ends
// with after its message has been printed (2: no room to place the warriors,
// -1 fatal error, -2 out of memory, 4 the debugger's quit).
int simulate(SimState& simState, const Settings& options);

// Whether the rounds of a run depend on one another through the warriors'
// code: with the extended dialect, a loaded LDP or STP cell reads or writes
// the numbers kept from round to round. Such rounds are played in order.
bool roundsShareState(const SimState& simState, const Settings& options);
// The same for the first count warriors of an array.
bool roundsShareState(const Warrior* warriors, int count);

// The pieces simulate is made of, for the match that plays rounds on several
// battles. prepareRounds checks the room for placing, allocates the core and
// queue unless they are, binds the engine and settles debugMode and moveable;
// it returns a status as simulate does, and whether the loaded code is valid
// (a round of valid code that nobody watches can never reach a fatal cell).
int prepareRounds(SimState& simState, const Settings& options, bool& codeValid);
// Throws base::Abort{-2} after printing "Out of memory".
void allocateBuffers(SimState& simState, const Settings& options);
// The same without a word: false when they cannot be had (none are left taken).
bool takeBuffers(SimState& simState, const Settings& options);
inline constexpr int64_t QUEUE_MIN_SLOTS = 8192;
int64_t queueSlots(const Settings& options);  // MAXPROCESSES * WARRIORS + 1, at least QUEUE_MIN_SLOTS
void releaseBuffers(SimState& simState);
// One round with first moving first; place false: the positions are set already.
// Its outcome is added to the warriors' counters and noted in roundCounter.
// With an observer (and debugMode 0) every turn is reported to it.
void playRound(SimState& simState, const Settings& options, int first, int64_t budget, bool codeValid,
               bool place, RoundObserver* observer = nullptr);

}  // namespace korvo::sim
