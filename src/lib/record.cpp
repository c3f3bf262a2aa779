// lib/record.cpp - the engine's recorded round told through the public
// observer: the engine's own record of a turn, passed on in public terms.
#include "lib/record_link.h"

#include <vector>

namespace korvo {

// Bridge copies the engine's writes into a Turn's arrays by index, so both sides need the same
// limit.
static_assert(TURN_WRITES == sim::TURN_WRITES);
// This compares sizes alone; publicCell still copies field by field, so a new engine field has to
// be added there too.
static_assert(sizeof(Cell) == sizeof(sim::Instruction));

int32_t RecordedRound::coreSize() const { return state_->options->CORESIZE; }
int32_t RecordedRound::warriors() const { return state_->options->WARRIORS; }

int32_t RecordedRound::first() const {
  // The index comes from pointer distance, which holds as long as currentWarrior points into the
  // warriors vector.
  return int32_t(state_->battle->currentWarrior - state_->battle->warriors.data());
}

Cell RecordedRound::fill() const { return lib::publicCell(state_->battle->fillInstruction); }
Cell RecordedRound::cell(int32_t address) const { return lib::publicCell(state_->battle->core[size_t(address)]); }
int32_t RecordedRound::position(int warrior) const { return state_->battle->warriors[size_t(warrior)].position; }
int32_t RecordedRound::codeLength(int warrior) const { return state_->battle->warriors[size_t(warrior)].codeLength; }

int32_t RecordedRound::start(int warrior) const {
  const sim::SimState& b = *state_->battle;
  // This reads the queue's head as it stands now, so it is the warrior's start address only before
  // its first turn.
  return b.queueBuffer[b.warriors[size_t(warrior)].queueHead];
}

int32_t RecordedRound::processes(int warrior) const {
  return state_->battle->warriors[size_t(warrior)].processCount;
}

namespace lib {

Cell publicCell(const sim::Instruction& c) { return {c.opcode, c.flags, c.aMode, c.bMode, c.aValue, c.bValue}; }

namespace {

// Only the recorded round goes through here; the engine chooses it per round.
class Bridge : public sim::RoundObserver {
 public:
  Bridge(const sim::SimState& battle, const base::Settings& options, korvo::RoundObserver& observer)
      : state_{&battle, &options}, round_(state_), observer_(observer) {}

  void roundBegins() override { observer_.roundBegins(round_); }

  void turnTaken(const sim::TurnRecord& record) override {
    // One Turn serves the whole round: entries of written and holds past this turn's writes keep
    // what earlier turns left there.
    Turn& turn = turn_;
    turn.warrior = record.warrior;
    turn.pc = record.pc;
    turn.writes = record.writes;
    const std::vector<sim::Instruction>& core = state_.battle->core;
    for (int k = 0; k < record.writes && k < TURN_WRITES; ++k) {
      turn.written[k] = record.written[k];
      // The content is read from the core as it stands at this call, so two writes to one address
      // show the same cell.
      turn.holds[k] = publicCell(core[size_t(record.written[k])]);
    }
    turn.lost = record.outcome == sim::OUTCOME_DIE;
    turn.processAdded = record.processAdded;
    turn.processCount = record.processCount;
    observer_.turnTaken(turn, round_);
  }

 private:
  // Declared before round_, since members are initialised in this order and round_ is built from
  // it.
  RecordedRound::State state_;
  RecordedRound round_;
  korvo::RoundObserver& observer_;
  Turn turn_;
};

}  // namespace

int playRecorded(sim::SimState& battle, const base::Settings& options, int64_t round, RoundObserver& observer) {
  Bridge bridge(battle, options, observer);
  // The battle now holds the address of a local object, so the recording is reset below before
  // bridge goes out of scope.
  battle.recording = sim::Recording{round, &bridge};
  const int status = sim::simulate(battle, options);
  battle.recording = sim::Recording{};
  return status;
}

}  // namespace lib
}  // namespace korvo
