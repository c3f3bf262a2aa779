// tests/cdb/session_support.h - a debugger with its input and screen in
// scratch files, so a test feeds a command script and reads what was shown.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "asm/evaluate.h"
#include "cdb/debugger.h"
#include "driver/options.h"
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

class CdbSession : public ::testing::Test {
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
    driver::options = driver::Options{};
    sim::simState = sim::SimState{};
    setBattle(2);
  }
  void TearDown() override {
    CdbSession::TearDown();
    sim::simState = sim::SimState{};
    driver::options = driver::Options{};
  }
  void setBattle(int32_t warriors) {
    constexpr int32_t maxProcesses = 50;
    driver::options.CORESIZE = 8000;
    driver::options.WARRIORS = warriors;
    driver::options.MAXPROCESSES = maxProcesses;
    sim::simState.core.assign(8000, sim::fillInstruction);
    sim::simState.queueSize = int64_t(maxProcesses) * warriors + 1;
    sim::simState.queueBuffer.assign(sim::simState.queueSize, 0);
    sim::simState.aliveCount = warriors;
    sim::simState.currentRound = 1;
    sim::simState.debugMode = 2;
    for (int32_t i = 0; i < warriors; ++i) {
      sim::Warrior& w = sim::simState.warriors[i];
      char name[16];
      std::snprintf(name, sizeof name, "W%d", i);
      w.name = name;
      w.nextAlive = &sim::simState.warriors[(i + 1) % warriors];
      setQueue(i, {1000 * (i + 1)});
    }
    sim::simState.currentWarrior = &sim::simState.warriors[0];
    sim::simState.currentPc = 1000;
  }
  // The warrior's processes in execution order; for the current warrior the
  // first is the one about to execute, already off its queue.
  void setQueue(int32_t index, const std::vector<int32_t>& addresses) {
    sim::Warrior& w = sim::simState.warriors[index];
    const bool running = &w == sim::simState.currentWarrior;
    w.processCount = static_cast<int32_t>(addresses.size());
    w.queueHead = w.queueTail = static_cast<uint32_t>(50 * (driver::options.WARRIORS - 1 - index));
    for (size_t i = 0; i < addresses.size(); ++i) {
      if (running && i == 0) {
        sim::simState.currentPc = addresses[0];
        continue;
      }
      sim::simState.queueBuffer[w.queueTail] = addresses[i];
      w.queueTail = static_cast<uint32_t>((w.queueTail + 1) % sim::simState.queueBuffer.size());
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
  sim::Warrior& warrior(int index) { return sim::simState.warriors[index]; }
};

}  // namespace korvo::cdb::testing
