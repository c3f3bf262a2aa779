// cdb/input.cpp - command input: a line is a chain of links with counted
// loops, and a macro link is replaced by the macro's body in the chain itself.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "asm/evaluate.h"
#include "cdb/debugger.h"
#include "messages/messages.h"

namespace korvo::cdb {
namespace {

constexpr int MACRO_LINE = 80;  // a macro file read takes at most this many characters
constexpr int PAGE_LINES = 23;


bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::FILE* Debugger::logStream() { return cdbState.logFile; }

// The log is flushed with every text: a full disk shows at the text that hit it.
void Debugger::writeLog(const char* text) {
  std::FILE* log = logStream();
  if (std::fputs(text, log) == EOF || std::fflush(log) != 0) {
    std::fputs(msg::cdb::writeError, stderr);
    std::clearerr(log);
  }
}

// The typed line goes to the log as well; a failing disk is reported by the
// output routine for its own texts, not for the user's echo.
void Debugger::copyToLog(const char* line) {
  std::FILE* log = logStream();
  std::fputs(line, log);
  std::fflush(log);
  std::clearerr(log);
}

// Only "!!" is a marker when the "!" is the buffer's very first character:
// there a single "!" is ordinary command text (a range such as "!5"). A blank
// before it already makes it a loop end.
LinkKind Debugger::kindAt(int start) {
  const char* chain = cdbState.chain;
  int q = start;
  while (isBlank(chain[q])) ++q;
  if (chain[q] != '!') return LINK_COMMAND;
  if (chain[q + 1] == '!') return LINK_LOOP_START;
  return q == 0 ? LINK_COMMAND : LINK_LOOP_END;
}

// Position of the "~" or terminator that ends the link starting at start.
int Debugger::linkEnd(int start) {
  const char* chain = cdbState.chain;
  int e = start;
  while (chain[e] != '\0' && chain[e] != '~') ++e;
  return e;
}

// Hands out the link start..end: its separator, if any, becomes a terminator.
void Debugger::terminateAt(int end) {
  CdbState& st = cdbState;
  if (st.chain[end] == '~') {
    st.chain[end] = '\0';
    st.overwritten[end] = true;
    st.nextPosition = end + 1;
  } else {
    st.nextPosition = 0;
  }
}

// Reads one line of at most CHAIN_LIMIT characters into the chain; the rest of
// a longer line is dropped, but the log receives all of it.
void Debugger::readLine(const char* prompt) {
  CdbState& st = cdbState;
  st.loopDepth = 0;
  st.loopCount = 0;
  std::memset(st.loopStack, 0, sizeof st.loopStack);
  cdbState.passStart[0] = cdbState.linkSerial;
  int length = 0;
  bool gotAny = false;
  if (lineEditorActive()) {
    // The editor shows the prompt itself; the log still gets it.
    if (st.logFile != nullptr) writeLog(prompt);
    std::fflush(screenStream());
    std::string typed;
    gotAny = editLine(prompt, typed);
    if (gotAny && st.logFile != nullptr) copyToLog(typed.c_str());
    length = typed.size() < CHAIN_LIMIT ? static_cast<int>(typed.size()) : CHAIN_LIMIT;
    std::memcpy(st.chain, typed.data(), length);
  } else {
    cdbPrint(prompt, true);
    std::fflush(screenStream());
    char piece[CHAIN_SIZE];
    while (std::fgets(piece, sizeof piece, inputStream()) != nullptr) {
      gotAny = true;
      if (st.logFile != nullptr) copyToLog(piece);
      const int n = static_cast<int>(std::strlen(piece));
      const int take = n < CHAIN_LIMIT - length ? n : CHAIN_LIMIT - length;
      std::memcpy(st.chain + length, piece, take);
      length += take;
      if (n > 0 && piece[n - 1] == '\n') break;
    }
  }
  st.chain[length] = '\0';
  if (!gotAny) {
    cdbPrint(msg::cdb::eofReading, true);
    std::snprintf(st.chain, sizeof st.chain, "%s", msg::cdb::eofCommand);
  }
  st.chain[std::strcspn(st.chain, "\n\r")] = '\0';
  if (st.chain[0] == '\0') std::memcpy(st.chain, st.lastLine, sizeof st.chain);
  if (!isBlank(st.chain[0])) std::memcpy(st.lastLine, st.chain, sizeof st.chain);
  st.chainLength = static_cast<int>(std::strlen(st.chain));
  std::memset(st.overwritten, 0, sizeof st.overwritten);
  st.linkStart = 0;
  st.nextPosition = 0;
}

const char* Debugger::macroBody(int index) {
  const std::string& text = cdbState.macros[index];
  return text.c_str() + text.find('=') + 1;
}

// Replaces the macro link and everything after it by the body, followed by
// the links that came after the macro link. false: it would not fit.
bool Debugger::spliceMacro() {
  CdbState& st = cdbState;
  const char* body = macroBody(st.pendingMacro);
  st.pendingMacro = -1;
  const int bodyLength = static_cast<int>(std::strlen(body));
  if (st.chainLength + bodyLength > CHAIN_LIMIT) {
    cdbPrint(msg::cdb::expansionTooLong, true);
    st.linkStart = 0;
    st.nextPosition = 0;
    return false;
  }
  std::string rest;
  if (st.nextPosition != 0) rest.assign(st.chain + st.nextPosition, st.chainLength - st.nextPosition);
  int at = st.linkStart;
  std::memcpy(st.chain + at, body, bodyLength);
  at += bodyLength;
  if (st.nextPosition != 0) {
    st.chain[at++] = '~';
    std::memcpy(st.chain + at, rest.data(), rest.size());
    at += static_cast<int>(rest.size());
  }
  st.chain[at] = '\0';
  st.chainLength = at;
  std::memset(st.overwritten + st.linkStart, 0, CHAIN_SIZE - st.linkStart);
  st.nextPosition = st.linkStart;
  return true;
}

// The loop end that closes the loop whose start is the link at start, or -1.
int Debugger::matchingLoopEnd(int start) {
  const char* chain = cdbState.chain;
  int level = 0;
  for (int e = linkEnd(start); chain[e] == '~';) {
    const int link = e + 1;
    const LinkKind kind = kindAt(link);
    if (kind == LINK_LOOP_START) {
      ++level;
    } else if (kind == LINK_LOOP_END) {
      if (level == 0) return link;
      --level;
    }
    e = linkEnd(link);
  }
  return -1;
}

// Walks back from the loop end at marker, restoring every separator on the
// way, and returns where the loop body begins.
int Debugger::loopBodyStart(int marker) {
  CdbState& st = cdbState;
  int level = 0;
  auto matches = [&](int link) {
    const LinkKind kind = kindAt(link);
    if (kind == LINK_COMMAND) return false;
    if (st.loopDepth == 0) return true;  // no loop open: the nearest marker bounds the body
    if (kind == LINK_LOOP_END) {
      ++level;
      return false;
    }
    if (level == 0) return true;
    --level;
    return false;
  };
  for (int j = marker - 1; j >= 0; --j) {
    if (st.overwritten[j]) {
      st.chain[j] = '~';
      st.overwritten[j] = false;
    }
    if (st.chain[j] == '~' && j + 1 < marker && matches(j + 1)) return linkEnd(j + 1) + 1;
  }
  if (matches(0)) return linkEnd(0) + 1;
  return 0;
}

// Steps 3 to 5 of one read: finds the next command link from p on, working
// through loop markers. FOUND_NOTHING leaves nextPosition 0 or where to go on.
Found Debugger::findLink(int p, bool& afterMarker) {
  CdbState& st = cdbState;
  for (;;) {
    const LinkKind kind = kindAt(p);
    const int end = linkEnd(p);
    if (kind == LINK_COMMAND) {
      if (end == p) {
        // An empty link repeats the link before it; after a marker there is
        // no command to repeat, so it is passed over.
        if (afterMarker) {
          if (st.chain[end] == '\0') {
            st.nextPosition = 0;
            return FOUND_NOTHING;
          }
          p = end + 1;
          continue;
        }
        for (int i = st.linkStart; i < p; ++i)
          if (st.chain[i] == '\0') st.chain[i] = ' ';
        terminateAt(end);
      } else {
        st.linkStart = p;
        terminateAt(end);
      }
      ++cdbState.linkSerial;
      afterMarker = false;
      return FOUND_LINK;
    }

    afterMarker = true;
    const int next = kind == LINK_LOOP_START ? enterLoop(p) : passLoopEnd(p, end);
    if (next < 0) return FOUND_NOTHING;
    p = next;
  }
}

// A loop's start: enters the loop, or passes over all of it when an "if" left
// it out. Returns where reading goes on, or -1 when the chain ends there.
int Debugger::enterLoop(int p) {
  CdbState& st = cdbState;
  int marker = p;
  const bool leftOut = st.chainFlag == 1;
  if (leftOut) {
    st.chainFlag = 0;
    marker = matchingLoopEnd(p);
    if (marker < 0) {
      st.nextPosition = 0;
      return -1;
    }
  }
  const int markerEnd = linkEnd(marker);
  if (st.chain[markerEnd] == '\0') {
    st.nextPosition = 0;
    return -1;
  }
  st.nextPosition = markerEnd + 1;
  if (!leftOut) {
    if (st.loopDepth == LOOP_LIMIT) {
      cdbPrint(msg::cdb::loopNesting, true);
      st.linkStart = 0;
      st.nextPosition = 0;
      return -1;
    }
    st.loopStack[st.loopDepth] = st.loopCount;
    ++st.loopDepth;
    st.loopCount = st.loopStack[st.loopDepth];
    cdbState.passStart[st.loopDepth] = cdbState.linkSerial;
  }
  return st.nextPosition;
}

// A loop's end at p (its link ends at end): counts a pass, reading the count
// on the first one. Returns where reading goes on (the loop's body again or
// what follows the loop), or -1 when the chain ends there.
int Debugger::passLoopEnd(int p, int end) {
  CdbState& st = cdbState;
  if (st.chainFlag == 1) {
    st.chainFlag = 0;
    st.loopCount = 1;
  }
  if (st.loopCount == 0) {
    const int bang = static_cast<int>(std::strchr(st.chain + p, '!') - st.chain);
    const std::string countText(st.chain + bang + 1, end - bang - 1);
    bool blank = true;
    for (char c : countText) blank = blank && isBlank(c);
    if (blank) {
      st.loopCount = -1;
    } else if (assembler.evaluate(countText.c_str(), st.loopCount) != 0) {
      cdbPrint(msg::cdb::badRepeatCount, true);
      st.linkStart = 0;
      st.nextPosition = 0;
      return -1;
    }
  }
  st.loopCount = static_cast<int32_t>(static_cast<uint32_t>(st.loopCount) - 1u);
  const bool emptyPass = cdbState.passStart[st.loopDepth] == cdbState.linkSerial;
  if (st.loopCount == 0 || emptyPass) {
    st.loopCount = 0;
    st.loopStack[st.loopDepth] = 0;
    if (st.loopDepth > 0) {
      --st.loopDepth;
      st.loopCount = st.loopStack[st.loopDepth];
    }
    if (st.chain[end] == '\0') {
      st.nextPosition = 0;
      return -1;
    }
    return end + 1;
  }
  cdbState.passStart[st.loopDepth] = cdbState.linkSerial;
  return loopBodyStart(p);
}

// Adds or replaces one definition. false: loading stops.
bool Debugger::storeMacro(const std::string& name, const std::string& body) {
  std::vector<std::string>& macros = cdbState.macros;
  try {
    std::string text;
    text.reserve(name.size() + 1 + body.size());
    text.append(name).append(1, '=').append(body);
    for (std::string& entry : macros) {
      if (entry.compare(0, entry.find('='), name) == 0) {
        entry.swap(text);
        return true;
      }
    }
    if (static_cast<int>(macros.size()) >= MACRO_LIMIT) {
      cdbPrint(msg::cdb::tooManyMacros, true);
      return false;
    }
    macros.push_back(std::move(text));
  } catch (const std::bad_alloc&) {
    cdbPrint(msg::cdb::macroNoMemory, true);
    return false;
  }
  return true;
}

void Debugger::readMacros(std::FILE* file) {
  char line[MACRO_LINE + 1];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (line[0] == '.' && static_cast<unsigned char>(line[1]) <= 13) break;
    const char* equals = std::strchr(line, '=');
    if (equals == nullptr) continue;
    std::string name;
    for (const char* c = line; c < equals; ++c)
      if (!isBlank(*c)) name += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    std::string body;
    if (std::strlen(line) >= MACRO_LINE) {
      char complaint[2 * MACRO_LINE + 64];
      std::snprintf(complaint, sizeof complaint, msg::cdb::macroTooLongBody, name.c_str(), MACRO_LINE);
      body = complaint;
    } else {
      body.assign(equals + 1, std::strcspn(equals + 1, "\n\r"));
    }
    if (!storeMacro(name, body)) break;
  }
}

namespace {

// Whether the first read succeeds (or finds an empty file); the character
// read is put back.
bool readable(std::FILE* file) {
  const int c = std::getc(file);
  if (c == EOF) return std::ferror(file) == 0;
  std::ungetc(c, file);
  return true;
}
}  // namespace

void Debugger::loadMacros(const std::string& fileName) {
  if (fileName == msg::cdb::keyboardMacroFile) {
    cdbPrint(msg::cdb::keyboardMacros, false);
    readMacros(inputStream());
    return;
  }
  const char* name = fileName.empty() ? msg::cdb::defaultMacroFile : fileName.c_str();
  std::FILE* file = std::fopen(name, "r");
  // A folder opens but reads nothing: it is a file that cannot be opened.
  if (file != nullptr && !readable(file)) {
    std::fclose(file);
    file = nullptr;
  }
  if (file == nullptr) {
    std::string text(std::strlen(msg::cdb::cannotOpenMacroFile) + std::strlen(name), '\0');
    std::snprintf(text.data(), text.size(), msg::cdb::cannotOpenMacroFile, name);
    cdbPrint(text.c_str(), true);
    return;
  }
  readMacros(file);
  std::fclose(file);
}

void Debugger::listMacros() {
  int counter = 0;
  for (const std::string& text : cdbState.macros) {
    if (!pager(counter, false)) return;
    std::string line(text.size() + std::strlen(msg::cdb::macroListLine), '\0');
    line.resize(std::snprintf(line.data(), line.size(), msg::cdb::macroListLine, text.c_str()));
    cdbPrint(line.c_str(), false);
  }
}

std::FILE* Debugger::screenStream() { return cdbState.output != nullptr ? cdbState.output : stdout; }
std::FILE* Debugger::inputStream() { return cdbState.input != nullptr ? cdbState.input : stdin; }

void Debugger::cdbPrint(const char* text, bool forced) {
  CdbState& st = cdbState;
  if (st.logFile != nullptr && (forced || st.outputMode != 2)) writeLog(text);
  if (forced || st.outputMode == 0) std::fputs(text, screenStream());
}

const char* Debugger::readCommand(const char* prompt) {
  CdbState& st = cdbState;
  if (st.chainFlag == 2) {
    st.chainFlag = 0;
    st.linkStart = 0;
    st.nextPosition = 0;
  }
  bool afterMarker = false;
  for (;;) {
    bool inChain = st.nextPosition != 0;
    if (st.pendingMacro >= 0) {
      if (!spliceMacro()) continue;
      inChain = true;
    }
    if (!inChain) {
      readLine(prompt);
      afterMarker = false;
    }
    if (findLink(st.nextPosition, afterMarker) == FOUND_NOTHING) continue;
    if (st.chainFlag == 1) {  // a false if: this link is left out
      st.chainFlag = 0;
      continue;
    }
    return st.chain + st.linkStart;
  }
}

bool Debugger::pager(int& counter, bool lastOfRange) {
  if (cdbState.outputMode != 0) return true;
  ++counter;
  if (counter != PAGE_LINES || lastOfRange) return true;
  const char* answer = readCommand(msg::cdb::pagePrompt);
  while (isBlank(*answer)) ++answer;
  if (*answer == 'q' || *answer == 'Q') {
    cdbPrint(msg::cdb::pageQuit, false);
    return false;
  }
  if (*answer != 'a' && *answer != 'A') counter = 0;
  return true;
}

void Debugger::macroCommand(const char* argument) {
  const char* c = argument;
  std::string name;
  while (*c != '\0' && *c != ',' && !isBlank(*c)) name += *c++;
  while (*c == ',' || isBlank(*c)) ++c;
  const std::string fileName = c;
  if (cdbState.macros.empty() || !fileName.empty()) loadMacros(fileName);
  if (name.empty()) {
    listMacros();
    return;
  }
  for (char& letter : name) letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (size_t i = 0; i < cdbState.macros.size(); ++i) {
    const std::string& text = cdbState.macros[i];
    if (text.compare(0, text.find('='), name) == 0) {
      cdbState.pendingMacro = static_cast<int>(i);
      return;
    }
  }
  std::string text(std::strlen(msg::cdb::unknownMacro) + name.size(), '\0');
  std::snprintf(text.data(), text.size(), msg::cdb::unknownMacro, name.c_str());
  cdbPrint(text.c_str(), true);
}

}  // namespace korvo::cdb
