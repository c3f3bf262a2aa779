// tests/cdb/views_fixture.h - a stopped battle built by hand for the view,
// core command and status tests: a core, warriors with queues in the shared
// buffer, the debugger's view, screen output and input in scratch files.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "cdb/debugger.h"
#include "session_support.h"
#include "sim/core.h"
#include "sim/simulate.h"

namespace korvo::cdb::testing {

class StoppedBattle : public DebuggerTest {
 protected:
  void SetUp() override {
    options = base::Settings{};
    simState = sim::SimState{};
    cdbState = CdbState{};
    setBattle(8000, 2, 50);
  }

  void TearDown() override {
    cdbState = CdbState{};
    for (std::FILE* f : files) std::fclose(f);
  }

  // Warrior 0 is current; every queue is empty until setQueue fills it.
  void setBattle(int32_t coreSize, int32_t warriors, int32_t maxProcesses) {
    options.CORESIZE = coreSize;
    options.WARRIORS = warriors;
    options.MAXPROCESSES = maxProcesses;
    simState.core.assign(coreSize, sim::fillInstruction);
    simState.queueSize = int64_t(maxProcesses) * warriors + 1;
    simState.queueBuffer.assign(simState.queueSize, 0);
    simState.aliveCount = warriors;
    simState.currentRound = 1;
    for (int32_t i = 0; i < warriors; ++i) {
      sim::Warrior& w = simState.warriors[i];
      w.name = "W" + std::to_string(i);
      w.queueHead = w.queueTail = static_cast<uint32_t>(maxProcesses * (warriors - 1 - i));
      w.processCount = 0;
      w.nextAlive = &simState.warriors[(i + 1) % warriors];
    }
    simState.currentWarrior = &simState.warriors[0];
    coreView(0);
  }

  // addresses in execution order. For the current warrior the first one is
  // the process being executed (the program counter), off the queue.
  void setQueue(int32_t index, std::vector<int32_t> addresses, uint32_t headSlot) {
    sim::Warrior& w = simState.warriors[index];
    const bool running = &w == simState.currentWarrior;
    w.processCount = static_cast<int32_t>(addresses.size());
    size_t first = 0;
    if (running && !addresses.empty()) {
      simState.currentPc = addresses[0];
      first = 1;
    }
    const uint32_t size = static_cast<uint32_t>(simState.queueBuffer.size());
    w.queueHead = headSlot % size;
    uint32_t slot = w.queueHead;
    for (size_t i = first; i < addresses.size(); ++i) {
      simState.queueBuffer[slot] = addresses[i];
      slot = (slot + 1) % size;
    }
    w.queueTail = slot;
  }

  void makeCurrent(int32_t index) {
    simState.currentWarrior = &simState.warriors[index];
  }

  void coreView(int32_t dot) {
    cdbState.view = DebugView{VIEW_CORE, dot, options.CORESIZE, nullptr};
  }
  void processView(int32_t index, int32_t dot) {
    sim::Warrior* w = &simState.warriors[index];
    int32_t size = w->processCount > 0 ? w->processCount : 1;
    cdbState.view = DebugView{VIEW_PROCESS, dot, size, w};
  }
  void warriorView(int32_t dot) {
    cdbState.view = DebugView{VIEW_WARRIOR, dot, options.WARRIORS, nullptr};
  }

  sim::Instruction& cell(int32_t address) { return simState.core[address]; }

  // What the debugger reads as answers and commands, as if typed.
  void feedInput(const std::string& text) {
    std::FILE* f = scratchFile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    cdbState.input = f;
  }

  // What the debugger shows on the screen while run runs.
  template <class F>
  std::string output(F&& run) {
    std::FILE* f = scratchFile();
    std::FILE* saved = cdbState.output;
    cdbState.output = f;
    run();
    if (cdbState.output == f) cdbState.output = saved;
    return contents(f);
  }

  // The command link that starts a chain, as the interpreter would read it.
  std::string readLink() {
    std::string link;
    output([&] { link = readCommand("(cdb) "); });
    return link;
  }

  std::FILE* scratchFile() {
    std::FILE* f = std::tmpfile();
    if (f == nullptr) throw std::runtime_error("no scratch file");
    files.push_back(f);
    return f;
  }

  static std::string contents(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string text;
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) text += static_cast<char>(c);
    return text;
  }

 private:
  std::vector<std::FILE*> files;
};

inline int countLines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

}  // namespace korvo::cdb::testing
