// cdb/status.cpp - registers, progress and help: the commands that only show
// where the simulation stands.
#include <cstdio>

#include "cdb/debugger.h"
#include "report/results.h"
#include "messages/messages.h"
#include "sim/simulate.h"

namespace korvo::cdb {

namespace {


}  // namespace

int32_t Debugger::ringSlot(int64_t slot) {
  const std::vector<int32_t>& buffer = simState.queueBuffer;
  if (buffer.empty()) return 0;
  const int64_t size = static_cast<int64_t>(buffer.size());
  return buffer[((slot % size) + size) % size];
}

void Debugger::printNumber(const char* format, int32_t value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  cdbPrint(text, false);
}

void Debugger::printProcesses(const sim::Warrior& w) {
  char text[64];
  std::snprintf(text, sizeof text, msg::cdb::processesLine, w.processCount);
  cdbPrint(text, false);
}

// A window on the ring of a warrior's processes, centred on the one that runs
// next: those that run soon follow the arrow, those that run last precede the
// brackets. Wider addresses leave room for fewer of them on a line.
void Debugger::printQueueLine(const sim::Warrior& w, bool running) {
  const int32_t half = options.CORESIZE <= 10000 ? 7 : 5;
  const int32_t n = w.processCount;
  const bool cut = n > 2 * half;
  int32_t before = cut ? half : n / 2;
  int32_t after = cut ? half : n - before;
  if (cut) cdbPrint(msg::cdb::queueEllipsisStart, false);
  for (int32_t i = before; i >= 1; --i)
    printNumber(msg::cdb::queueEntry, ringSlot(int64_t(w.queueTail) - i));
  // The running warrior's next process is already off its queue, at the
  // program counter; any other warrior runs its head next.
  int64_t next = w.queueHead;
  if (running) {
    if (n != 0) printNumber(msg::cdb::queueArrow, simState.currentPc);
  } else {
    printNumber(msg::cdb::queueArrow, ringSlot(next++));
  }
  for (int32_t i = 0; i < after - 1; ++i) printNumber(msg::cdb::queueEntry, ringSlot(next + i));
  if (cut) cdbPrint(msg::cdb::queueEllipsisEnd, false);
  cdbPrint("\n", false);
}

void Debugger::showRegisters() {
  const sim::Warrior* current = simState.currentWarrior;
  const int32_t warriors = options.WARRIORS;
  char text[512];  // a name is at most one source line
  // Rounded up, in 64 bits: a budget near the 32-bit limit must not wrap.
  const int64_t alive = simState.aliveCount != 0 ? simState.aliveCount : 1;
  const long cycles = static_cast<long>((int64_t(simState.cyclesRemaining) + alive - 1) / alive);
  std::snprintf(text, sizeof text, msg::cdb::roundLine, simState.currentRound, options.ROUNDS,
                cycles);
  cdbPrint(text, false);
  if (current == nullptr) return;
  const int32_t currentIndex = static_cast<int32_t>(current - simState.warriors.data());
  std::snprintf(text, sizeof text, msg::cdb::executingLine, currentIndex, current->name.c_str());
  cdbPrint(text, false);
  printProcesses(*current);
  printQueueLine(*current, true);
  if (warriors == 2) {
    const sim::Warrior* other = cdbState.otherWarrior;
    if (other == nullptr) return;
    std::snprintf(text, sizeof text, msg::cdb::otherWarriorLine, other->name.c_str());
    cdbPrint(text, false);
    printProcesses(*other);
    printQueueLine(*other, other == current);
  } else if (warriors > 2) {
    for (int32_t i = 0; i < warriors && i < sim::WARRIOR_LIMIT; ++i) {
      if (i == currentIndex) continue;
      const sim::Warrior& w = simState.warriors[i];
      std::snprintf(text, sizeof text, msg::cdb::warriorSummary, i, w.name.c_str(),
                    ringSlot(w.queueHead), w.processCount,
                    w.processCount == 1 ? "" : msg::cdb::pluralEs);
      cdbPrint(text, false);
    }
    std::snprintf(text, sizeof text, msg::cdb::aliveLine, simState.aliveCount, warriors);
    cdbPrint(text, false);
  }
}

// The report is not routed through cdbPrint: prefixes do not silence it.
void Debugger::showProgress() {
  report::Report progress(options, assembler.registers, simState.warriors.data());
  progress.printResults(screenStream());
  if (cdbState.logFile != nullptr) progress.printResults(cdbState.logFile);
}

void Debugger::showHelp() {
  int counter = 0;
  for (const char* line : msg::cdb::helpLines) {
    if (!pager(counter, false)) return;
    cdbPrint(line, false);
  }
}

}  // namespace korvo::cdb
