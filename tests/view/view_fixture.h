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

#include "asm/assemble.h"
#include "driver/options.h"
#include "driver/run.h"
#include "asm/assembler.h"
#include "sim/simulate.h"
#include "view/events.h"
#include "view/recorder.h"

namespace view_test {

inline const std::string hill = std::string(KORVO_SHARED_DIR) + "/warriors/hill88/";
// Warriors of the extended dialect: A-field modes, and P-space carried between rounds.
inline const std::string outside = std::string(KORVO_SHARED_DIR) + "/warriors/outside-dialect/";

inline bool haveHill() { return std::filesystem::is_directory(hill); }

// A run set up from a command line as korvo-view sets it up; every test
// builds its own.
class ViewTest : public ::testing::Test {
 protected:
  std::unique_ptr<korvo::driver::Run> run = std::make_unique<korvo::driver::Run>();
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
    korvo::driver::OptionParser parser(options, simState.warriors.data(), run->registers);
    if (parser.parseOptions(int(argv.size()) - 1, argv.data()) != 0) return false;
    korvo::assembler::Assembler assembler(options, run->registers, simState.warriors.data(), &simState.moveable);
    for (int i = 0; i < options.WARRIORS; ++i)
      if (assembler.assembleFile(simState.warriors[i].sourceName.c_str(), i) != 0) return false;
    simState.seedGiven = timeSeed >= 0;
    simState.givenSeed = int32_t(timeSeed);
    return true;
  }
};

// What the engine's core held after given cycles, and whose writes put it
// there; every turn is passed on to the encoder.
struct CoreSnapshot {
  std::vector<korvo::sim::Instruction> core;
  std::vector<int8_t> owner;
  std::vector<int32_t> executed;  // during the cycle that ended there
};

class Tap : public korvo::sim::RoundObserver {
 public:
  Tap(const korvo::sim::SimState& battle, const korvo::base::Settings& options, korvo::view::Encoder& encoder,
      std::vector<int64_t> cycles, int64_t diffedTurns)
      : battle_(battle), options_(options), encoder_(encoder), wanted_(std::move(cycles)),
        diffedTurns_(diffedTurns) {}

  void roundBegins() override {
    encoder_.roundBegins();
    const auto& s = battle_;
    shadow_ = s.core;
    owner_.assign(s.core.size(), -1);
    for (int i = 0; i < options_.WARRIORS; ++i) {
      const korvo::sim::Warrior& w = s.warriors[i];
      for (int32_t j = 0; j < w.codeLength; ++j) owner_[size_t(w.position + j)] = int8_t(i);
    }
    take(0);
  }

  void turnTaken(const korvo::sim::TurnRecord& turn) override {
    encoder_.turnTaken(turn);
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
      if (c == cycle) snapshots[cycle] = {battle_.core, owner_, executed_};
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
