// tests/view/view_fixture.h - battles set up from a command line, as
// korvo-view sets them up, and an observer that watches the engine's own
// core while a round is recorded.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/program_run.h"
#include "korvo/program.h"
#include "lib/record_link.h"
#include "sim/simulate.h"
#include "view/events.h"
#include "view/recorder.h"

namespace view_test {

inline const std::string hill = std::string(KORVO_SHARED_DIR) + "/warriors/hill88/";
// Warriors of the extended dialect: A-field modes, and P-space carried between rounds.
inline const std::string outside = std::string(KORVO_SHARED_DIR) + "/warriors/outside-dialect/";

inline bool haveHill() { return std::filesystem::is_directory(hill); }

// A run set up from a command line as korvo-view sets it up; every test
// builds its own. The battle and the settings behind it are at hand.
class ViewTest : public ::testing::Test {
 protected:
  korvo::ProgramRun program;
  korvo::ProgramRun::Run* run = &program.run();
  korvo::sim::SimState& simState = run->simState;
  korvo::base::Settings& options = run->options;

  // Parses korvo's options and assembles the warriors; false on any error.
  bool setUp(std::vector<std::string> words, int64_t timeSeed = -1) {
    std::vector<std::string> storage = {"korvo-view"};
    storage.insert(storage.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& w : storage) argv.push_back(w.data());
    argv.push_back(nullptr);
    simState = korvo::sim::SimState{};
    run->registers = korvo::assembler::Registers{};
    run->assembler.reset();
    if (program.readCommandLine(int(argv.size()) - 1, argv.data()) != 0) return false;
    for (int i = 0; i < options.WARRIORS; ++i)
      if (program.assemble(i) != 0) return false;
    simState.seedGiven = timeSeed >= 0;
    simState.givenSeed = int32_t(timeSeed);
    return true;
  }
};

// The engine's cell as a recorded round tells it, and back.
inline korvo::sim::Instruction engineCell(const korvo::Cell& c) {
  return {c.code, c.flags, c.aMode, c.bMode, c.aValue, c.bValue};
}

// What the engine's core held after given cycles, and whose writes put it
// there; every turn is passed on to the encoder.
struct CoreSnapshot {
  std::vector<korvo::Cell> core;
  std::vector<int8_t> owner;
  std::vector<int32_t> executed;  // during the cycle that ended there
};

class Tap : public korvo::RoundObserver {
 public:
  Tap(const korvo::sim::SimState& battle, const korvo::base::Settings& options, korvo::view::Encoder& encoder,
      std::vector<int64_t> cycles, int64_t diffedTurns)
      : battle_(battle), options_(options), encoder_(encoder), wanted_(std::move(cycles)),
        diffedTurns_(diffedTurns) {}

  void roundBegins(const korvo::RecordedRound& round) override {
    encoder_.roundBegins(round);
    const auto& s = battle_;
    shadow_ = s.core;
    owner_.assign(s.core.size(), -1);
    for (int i = 0; i < options_.WARRIORS; ++i) {
      const korvo::sim::Warrior& w = s.warriors[i];
      for (int32_t j = 0; j < w.codeLength; ++j) owner_[size_t(w.position + j)] = int8_t(i);
    }
    take(0);
  }

  void turnTaken(const korvo::Turn& turn, const korvo::RecordedRound& round) override {
    encoder_.turnTaken(turn, round);
    const auto& core = battle_.core;
    executed_.push_back(turn.pc);
    for (int k = 0; k < turn.writes; ++k) owner_[size_t(turn.written[k])] = int8_t(turn.warrior);
    if (turns_++ < diffedTurns_) {
      // Every cell that changed must be among the logged writes.
      for (size_t i = 0; i < core.size(); ++i) {
        if (core[i] == shadow_[i]) continue;
        bool logged = false;
        for (int k = 0; k < turn.writes; ++k) logged = logged || size_t(turn.written[k]) == i;
        if (!logged) ++unloggedWrites;
        shadow_[i] = core[i];
      }
    }
    if (encoder_.cyclesCompleted() != cycle_) {
      cycle_ = encoder_.cyclesCompleted();
      take(cycle_);
      executed_.clear();
    }
  }

  std::map<int64_t, CoreSnapshot> snapshots;
  int64_t unloggedWrites = 0;

 private:
  void take(int64_t cycle) {
    for (int64_t c : wanted_)
      if (c == cycle) {
        std::vector<korvo::Cell> core;
        for (const korvo::sim::Instruction& cell : battle_.core) core.push_back(korvo::lib::publicCell(cell));
        snapshots[cycle] = {core, owner_, executed_};
      }
  }

  const korvo::sim::SimState& battle_;
  const korvo::base::Settings& options_;
  korvo::view::Encoder& encoder_;
  std::vector<int64_t> wanted_;
  int64_t diffedTurns_;
  std::vector<korvo::sim::Instruction> shadow_;
  std::vector<int8_t> owner_;
  std::vector<int32_t> executed_;
  int64_t turns_ = 0, cycle_ = 0;
};

}  // namespace view_test
