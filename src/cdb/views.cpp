// cdb/views.cpp - ranges, calculator atoms and view positions: how a command's
// text becomes positions of the current view, and how a position of a queue
// view finds the core address it stands for.
#include <cstdio>
#include <cstring>
#include <string>

#include "asm/evaluate.h"
#include "cdb/debugger.h"
#include "messages/messages.h"
#include "sim/listing.h"
#include "sim/simulate.h"

namespace korvo::cdb {

namespace {


// The argument text is cut here before the range is read; what the atoms grow
// it into afterwards is evaluated whole, so nothing below has a fixed size.
constexpr size_t EXPRESSION_LIMIT = 80;
constexpr int32_t LINES_VALUE = 23;

}  // namespace

int32_t Debugger::queueSlot(uint32_t slot) {
  const std::vector<int32_t>& buffer = simState.queueBuffer;
  if (buffer.empty()) return 0;
  return buffer[slot % buffer.size()];
}

// Reads are guarded so that an expression typed with no core in place cannot
// reach outside it; every caller with a core passes an address in range.
const sim::Instruction& Debugger::cellAt(int32_t address) {
  static const sim::Instruction none{};
  const std::vector<sim::Instruction>& core = simState.core;
  if (core.empty()) return none;
  int32_t size = static_cast<int32_t>(core.size());
  return core[((address % size) + size) % size];
}

int32_t Debugger::warriorIndex(const sim::Warrior* w) {
  if (w == nullptr) return 0;
  return static_cast<int32_t>(w - simState.warriors.data());
}

const sim::Warrior* Debugger::viewedWarrior() {
  const DebugView& view = cdbState.view;
  return view.viewedWarrior != nullptr ? view.viewedWarrior : simState.currentWarrior;
}

namespace {

// Every occurrence, left to right; the digits put in can never form an atom,
// so scanning on after them is the same as scanning the result again.
void replaceAll(std::string& text, const char* atom, int32_t value) {
  const size_t atomLength = std::strlen(atom);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", value);
  const size_t digitsLength = std::strlen(digits);
  size_t at = text.find(atom);
  while (at != std::string::npos) {
    text.replace(at, atomLength, digits);
    at = text.find(atom, at + digitsLength);
  }
}

bool hasUpperCase(const std::string& text) {
  for (char c : text)
    if (c >= 'A' && c <= 'Z') return true;
  return false;
}

}  // namespace

// The position warrior index n stands at in the current view (atom PC<n+1>).
int32_t Debugger::warriorPosition(int32_t index) {
  switch (cdbState.view.kind) {
    case VIEW_WARRIOR: return index;
    case VIEW_PROCESS: return 0;
    default: return nextAddressOf(simState.warriors[index]);
  }
}

int32_t Debugger::currentViewPosition() {
  switch (cdbState.view.kind) {
    case VIEW_WARRIOR: return warriorIndex(simState.currentWarrior);
    case VIEW_PROCESS: return 0;
    default: return simState.currentPc;
  }
}

// One expression text, upper-cased already. Empty: good with no value.
bool Debugger::evaluateText(std::string text, bool& present, int32_t& value) {
  present = false;
  if (text.empty()) return true;
  const DebugView& view = cdbState.view;
  if (text[0] == '+' || text[0] == '-') text.insert(0, ".");
  replaceAll(text, ".", view.position);
  int32_t last = view.size - 1;
  if (view.kind == VIEW_PROCESS && viewedWarrior() != nullptr)
    last = viewedWarrior()->processCount - 1;
  replaceAll(text, "$", last);
  if (hasUpperCase(text)) {
    const sim::Instruction& cell = cellAt(viewAddress(view.position));
    replaceAll(text, "A", cell.aValue);
    replaceAll(text, "B", cell.bValue);
    int32_t warriors = options.WARRIORS;
    if (warriors > sim::WARRIOR_LIMIT) warriors = sim::WARRIOR_LIMIT;
    // From the highest number down, so PC12 goes before PC1 can match in it.
    for (int32_t n = warriors; n >= 1; --n) {
      char atom[16];
      std::snprintf(atom, sizeof atom, "PC%d", n);
      if (text.find(atom) != std::string::npos)
        replaceAll(text, atom, warriorPosition(n - 1));
    }
    replaceAll(text, "PC", currentViewPosition());
    replaceAll(text, "LINES", LINES_VALUE);
  }
  if (assembler.evaluate(text.c_str(), value) != 0) return false;
  present = true;
  return true;
}

namespace {

std::string upperCased(const char* begin, const char* end) {
  std::string text(begin, end);
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace

bool Debugger::readRange(const char* text) {
  const char* end = text;
  while (*end != 0 && static_cast<size_t>(end - text) < EXPRESSION_LIMIT) ++end;
  const char* comma = text;
  while (comma < end && *comma != ',') ++comma;
  std::string first = upperCased(text, comma);
  bool hasComma = comma < end;
  std::string second;
  if (hasComma) {
    const char* p = comma + 1;
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' ||
                       *p == '\f' || *p == '\r'))
      ++p;
    second = upperCased(p, end);
  }
  bool firstPresent = false, secondPresent = false;
  int32_t firstValue = 0, secondValue = 0;
  // The second text is not evaluated after a bad first, so its assignments
  // do not happen either.
  if (!evaluateText(first, firstPresent, firstValue)) return false;
  if (!evaluateText(second, secondPresent, secondValue)) return false;
  const int32_t dot = cdbState.view.position;
  if (firstPresent && secondPresent) {
    cdbState.rangeStart = firstValue;
    cdbState.rangeEnd = secondValue;
  } else if (firstPresent) {
    cdbState.rangeStart = firstValue;
    cdbState.rangeEnd = hasComma ? dot : firstValue;
  } else if (secondPresent) {
    cdbState.rangeStart = dot;
    cdbState.rangeEnd = secondValue;
  }
  return true;
}

int32_t Debugger::reduceIntoView(int32_t value) {
  const int32_t size = cdbState.view.size;
  if (size <= 0) return 0;
  return ((value % size) + size) % size;
}

int32_t Debugger::nextAddressOf(const sim::Warrior& w) {
  if (&w == simState.currentWarrior) return simState.currentPc;
  return queueSlot(w.queueHead);
}

int32_t Debugger::viewAddress(int32_t position) {
  switch (cdbState.view.kind) {
    case VIEW_WARRIOR:
      if (position < 0 || position >= sim::WARRIOR_LIMIT) return 0;
      return nextAddressOf(simState.warriors[position]);
    case VIEW_PROCESS: {
      const sim::Warrior* w = viewedWarrior();
      if (w == nullptr) return 0;
      // The running warrior's process now executing has left its queue: it
      // sits at position 0, and the queue follows from position 1.
      if (w == simState.currentWarrior) {
        if (position == 0) return simState.currentPc;
        return queueSlot(w->queueHead + static_cast<uint32_t>(position) - 1);
      }
      return queueSlot(w->queueHead + static_cast<uint32_t>(position));
    }
    default:
      return position;
  }
}

void Debugger::formatViewLine(int32_t position, char* buffer) {
  char text[sim::TEXT_BUFFER];
  switch (cdbState.view.kind) {
    case VIEW_PROCESS: {
      int32_t address = viewAddress(position);
      sim::instructionText(cellAt(address), text, false, options);
      if (std::snprintf(buffer, sim::TEXT_BUFFER, msg::cdb::processLine, position, address,
                        text) < 0)
        buffer[0] = 0;
      break;
    }
    case VIEW_WARRIOR: {
      int32_t address = viewAddress(position);
      sim::instructionText(cellAt(address), text, false, options);
      if (std::snprintf(buffer, sim::TEXT_BUFFER, msg::cdb::warriorLine, position, address,
                        text) < 0)
        buffer[0] = 0;
      break;
    }
    default:
      sim::coreLine(simState, position, buffer, options);
      break;
  }
}

}  // namespace korvo::cdb
