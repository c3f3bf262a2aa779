// tests/cdb/session_support.h - a debugger with its input and screen in
// scratch files, so a test feeds a command script and reads what was shown.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "asm/evaluate.h"
#include "base/settings.h"
#include "cdb/debugger.h"
#include "sim/core.h"
#include "sim/simulate.h"

namespace korvo::cdb::testing {

inline std::string fileText(std::FILE* file) {
  std::string text;
  std::fflush(file);
  std::rewind(file);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  return text;
}

// What a debugger works on: the settings, the registers its calculator
// shares with the assembler of its edits, and the battle.
struct DebuggerValues {
  base::Settings options;
  assembler::Registers registers;
  sim::SimState simState;
  assembler::Assembler assembler{options, registers, simState.warriors.data(), &simState.moveable};
};

// A debugger on values of its own; the test body calls its members as the
// debugger's own code does.
class DebuggerTest : public ::testing::Test, protected DebuggerValues, protected Debugger {
 protected:
  DebuggerTest()
      : Debugger(DebuggerValues::simState, DebuggerValues::options, DebuggerValues::assembler) {}
  using DebuggerValues::assembler;
  using DebuggerValues::options;
  using DebuggerValues::simState;
};

class CdbSession : public DebuggerTest {
 public:
  void SetUp() override {
    cdbState = CdbState{};
    screen_ = std::tmpfile();
    ASSERT_NE(screen_, nullptr);
    cdbState.output = screen_;
  }
  void TearDown() override {
    if (cdbState.logFile != nullptr) std::fclose(cdbState.logFile);
    cdbState = CdbState{};
    if (input_ != nullptr) std::fclose(input_);
    std::fclose(screen_);
  }
  // A fresh debugger state; the input and screen files stay.
  void reset() {
    if (cdbState.logFile != nullptr) std::fclose(cdbState.logFile);
    cdbState = CdbState{};
    cdbState.output = screen_;
    cdbState.input = input_;
  }
  void feed(const std::string& script) {
    if (input_ != nullptr) std::fclose(input_);
    input_ = std::tmpfile();
    ASSERT_NE(input_, nullptr);
    std::fputs(script.c_str(), input_);
    std::rewind(input_);
    cdbState.input = input_;
  }
  // Everything shown so far; the screen starts empty again afterwards.
  std::string screen() {
    std::string text = fileText(screen_);
    std::fclose(screen_);
    screen_ = std::tmpfile();
    cdbState.output = screen_;
    return text;
  }
  std::FILE* input_ = nullptr;
  std::FILE* screen_ = nullptr;
};

// A battle stopped before an instruction: CORESIZE 8000, MAXPROCESSES 50,
// warrior 0 current. Listing lines show as [address], [position->address]
// or [#index:address], whatever the instruction text looks like.
class CdbBattle : public CdbSession {
 public:
  void SetUp() override {
    CdbSession::SetUp();
    options = base::Settings{};
    simState = sim::SimState{};
    setBattle(2);
  }
  void TearDown() override {
    CdbSession::TearDown();
    simState = sim::SimState{};
    options = base::Settings{};
  }
  void setBattle(int32_t warriors) {
    constexpr int32_t maxProcesses = 50;
    options.CORESIZE = 8000;
    options.WARRIORS = warriors;
    options.MAXPROCESSES = maxProcesses;
    simState.core.assign(8000, sim::fillInstruction);
    simState.queueSize = int64_t(maxProcesses) * warriors + 1;
    simState.queueBuffer.assign(simState.queueSize, 0);
    simState.aliveCount = warriors;
    simState.currentRound = 1;
    simState.debugMode = 2;
    for (int32_t i = 0; i < warriors; ++i) {
      sim::Warrior& w = simState.warriors[i];
      char name[16];
      std::snprintf(name, sizeof name, "W%d", i);
      w.name = name;
      w.nextAlive = &simState.warriors[(i + 1) % warriors];
      setQueue(i, {1000 * (i + 1)});
    }
    simState.currentWarrior = &simState.warriors[0];
    simState.currentPc = 1000;
  }
  // The warrior's processes in execution order; for the current warrior the
  // first is the one about to execute, already off its queue.
  void setQueue(int32_t index, const std::vector<int32_t>& addresses) {
    sim::Warrior& w = simState.warriors[index];
    const bool running = &w == simState.currentWarrior;
    w.processCount = static_cast<int32_t>(addresses.size());
    w.queueHead = w.queueTail = static_cast<uint32_t>(50 * (options.WARRIORS - 1 - index));
    for (size_t i = 0; i < addresses.size(); ++i) {
      if (running && i == 0) {
        simState.currentPc = addresses[0];
        continue;
      }
      simState.queueBuffer[w.queueTail] = addresses[i];
      w.queueTail = static_cast<uint32_t>((w.queueTail + 1) % simState.queueBuffer.size());
    }
  }
  static std::string shown(const std::string& text) {
    static const std::regex process("(\\d+) *->(\\d{5})   [^\\n]*");
    static const std::regex warrior("#(\\d+) *:  (\\d{5})   [^\\n]*");
    static const std::regex core("(\\d{5})   [^\\n]*");
    std::string result = std::regex_replace(text, process, "[$1->$2]");
    result = std::regex_replace(result, warrior, "[#$1:$2]");
    return std::regex_replace(result, core, "[$1]");
  }
  std::string screenShown() { return shown(screen()); }
  sim::Warrior& warrior(int index) { return simState.warriors[index]; }
};

}  // namespace korvo::cdb::testing
