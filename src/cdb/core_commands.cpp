// cdb/core_commands.cpp - list, edit, fill, search, trace: the commands that
// look at and change the core through the current view.
#include <cstdio>
#include <string>
#include <vector>

#include "asm/assemble.h"
#include "cdb/debugger.h"
#include "messages/messages.h"
#include "sim/listing.h"
#include "sim/simulate.h"

namespace korvo::cdb {

namespace {


bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char* skipBlanks(const char* p) {
  while (isBlank(*p)) ++p;
  return p;
}

}  // namespace

int32_t Debugger::following(int32_t position) {
  return position + 1 >= cdbState.view.size ? 0 : position + 1;
}

void Debugger::printLine(int32_t position) {
  char line[sim::TEXT_BUFFER];
  formatViewLine(position, line);
  cdbPrint(line, false);
}

void Debugger::printEditPrefix(int32_t position) {
  char prefix[64];
  switch (cdbState.view.kind) {
    case VIEW_PROCESS:
      std::snprintf(prefix, sizeof prefix, msg::cdb::processPrefix, position,
                    viewAddress(position));
      break;
    case VIEW_WARRIOR:
      std::snprintf(prefix, sizeof prefix, msg::cdb::warriorPrefix, position,
                    viewAddress(position));
      break;
    default:
      std::snprintf(prefix, sizeof prefix, msg::cdb::corePrefix, position);
      break;
  }
  cdbPrint(prefix, false);
}

int32_t Debugger::coreAddress(int32_t address) {
  const int32_t size = static_cast<int32_t>(simState.core.size());
  return ((address % size) + size) % size;
}

sim::Instruction* Debugger::cellOf(int32_t address) {
  if (simState.core.empty()) return nullptr;
  return &simState.core[coreAddress(address)];
}

// The assembler cuts the text at its ';' in place, and the link returned by
// readCommand is the command input's own: every call gets a fresh copy.
int Debugger::assembleAt(const std::string& answer, int32_t address) {
  sim::Instruction* cell = cellOf(address);
  if (cell == nullptr) return -1;
  std::vector<char> text(answer.begin(), answer.end());
  text.push_back(0);
  return assembler.assembleText(text.data(), cell, coreAddress(address));
}

// The interpreter hands in reduced positions; reducing again costs nothing and
// keeps a stray value from running a loop that never meets its last position.
void Debugger::listPositions(int32_t first, int32_t last) {
  first = reduceIntoView(first);
  last = reduceIntoView(last);
  cdbState.view.position = last;
  int32_t position = first;
  printLine(position);
  int counter = 0;
  while (position != last) {
    position = following(position);
    if (!pager(counter, position == last)) return;
    printLine(position);
  }
}

void Debugger::editPositions(int32_t first, int32_t last) {
  first = reduceIntoView(first);
  last = reduceIntoView(last);
  cdbState.view.position = last;
  int32_t position = first;
  for (;;) {
    printLine(position);
    printEditPrefix(position);
    std::string answer = skipBlanks(readCommand(""));
    if (!answer.empty() && assembleAt(answer, viewAddress(position)) == -1) return;
    printLine(position);
    if (position == last) return;
    position = following(position);
  }
}

void Debugger::fillPositions(int32_t first, int32_t last) {
  cdbPrint(msg::cdb::fillWith, false);
  std::string answer = skipBlanks(readCommand(""));
  if (answer.empty()) return;
  const int32_t size = cdbState.view.size;
  if (size <= 0) return;
  first = reduceIntoView(first);
  last = reduceIntoView(last);
  int64_t length = int64_t(last) - first + 1;
  if (last < first) length += size;
  int32_t position = first;
  int64_t written = 0;
  while (written < length) {
    int result = assembleAt(answer, viewAddress(position));
    if (result <= 0) return;
    position = static_cast<int32_t>((int64_t(position) + result) % size);
    written += result;
  }
}

void Debugger::searchPattern(const char* pattern) {
  std::string wanted = pattern;
  for (char& c : wanted)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const int32_t dot = cdbState.view.position;
  int32_t position = dot;
  char line[sim::TEXT_BUFFER];
  for (int32_t visited = 1; visited < cdbState.view.size; ++visited) {
    position = following(position);
    formatViewLine(position, line);
    if (matchesPattern(line, wanted.c_str())) {
      cdbState.view.position = position;
      break;
    }
  }
  printLine(cdbState.view.position);
}

// A partial match that fails is not rewound: the search goes on after the
// character that failed, so a segment AAB is not found in AAAB. Macros that
// search the core depend on exactly this, so it is kept on purpose.
bool matchesPattern(const char* line, const char* pattern) {
  const char* p = pattern;
  const char* segment = pattern;
  const char* t = line;
  for (;;) {
    p = skipBlanks(p);
    t = skipBlanks(t);
    if (*p == 0) return true;
    if (*p == '*') {
      segment = ++p;
      continue;
    }
    if (*t != 0 && (*p == *t || *p == '?')) {
      ++p;
      ++t;
      continue;
    }
    if (*t == 0) return false;
    p = segment;
    ++t;
  }
}

void Debugger::tracePositions(int32_t first, int32_t last, bool set) {
  first = reduceIntoView(first);
  last = reduceIntoView(last);
  int32_t position = first;
  for (;;) {
    sim::Instruction* cell = cellOf(viewAddress(position));
    if (cell != nullptr) {
      if (set) cell->flags |= 1;
      else cell->flags &= static_cast<uint8_t>(~1u);
    }
    if (position == last) return;
    position = following(position);
  }
}

}  // namespace korvo::cdb
