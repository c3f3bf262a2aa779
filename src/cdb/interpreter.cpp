// cdb/interpreter.cpp - the debugger's entry from the simulation loop, the
// parsing of one command link, the command table, and the commands that steer
// the simulation or the debugger itself.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cdb/cdb.h"
#include "cdb/debugger.h"
#include "base/status.h"
#include "messages/messages.h"
#include "sim/simulate.h"

namespace korvo::cdb {

// One command link taken apart. The link is a copy: a command may read
// further links (page answers, edit texts) while it runs.
struct Link {
  // Kept whole because the unknown-command message prints it, and because parseLink's scan pointer
  // points into this copy.
  std::string text;      // as read, prefix and blanks included
  std::string word;
  std::string argument;  // cut to 80 characters, trailing blanks removed
  // Macro, shell and write take this one, so a file name or shell command longer than 80
  // characters stays whole.
  std::string rest;      // the whole rest of the link, trailing blanks removed
  // Says only whether readRange succeeded. The values themselves are in cdbState.rangeStart and
  // rangeEnd, which the next parsed link overwrites.
  bool rangeGood = false;
};

namespace {


// Letters past this limit are not dropped: they become the start of the argument.
constexpr int WORD_LIMIT = 80;      // letters of a command word
constexpr int ARGUMENT_LIMIT = 80;  // characters of the argument text
// Both codes are commandCode values for n = 2: "on" is 15 * 27 + 14 = 419 and "of" is 15 * 27 + 6
// = 411. They match nothing computed with another n.
constexpr int32_t CODE_ON = 419;    // "on" with two letters
constexpr int32_t CODE_OFF = 411;   // "of", so also "off"

enum Command {
  CMD_NONE, CMD_LIST, CMD_CALC, CMD_CLEAR, CMD_CONTINUE, CMD_ECHO, CMD_EDIT,
  CMD_EXECUTE, CMD_FILL, CMD_GO, CMD_HELP, CMD_CODE, CMD_IF, CMD_MACRO,
  CMD_MOVEABLE, CMD_PQUEUE, CMD_PROGRESS, CMD_QUIT, CMD_REGISTERS, CMD_RESET,
  CMD_SEARCH, CMD_SHELL, CMD_SKIP, CMD_STEP, CMD_THREAD, CMD_TRACE,
  CMD_UNTRACE, CMD_WRITE, CMD_WQUEUE,
};

// Every word that selects a command; only its first three letters count, so
// a longer word selects what its first three select. The end row has no word.
struct CommandWord {
  const char* word;
  Command command;
};
// There is no prefix search, so each accepted abbreviation needs its own row: "re" shows the
// registers while "res" resets the chain. The empty word has code 0 and lists, so a link with only
// a range lists that range.
const CommandWord commandTable[] = {
    {"", CMD_LIST},
    {"ca", CMD_CALC}, {"cal", CMD_CALC},
    {"cl", CMD_CLEAR}, {"cle", CMD_CLEAR}, {"cls", CMD_CLEAR},
    {"c", CMD_CONTINUE}, {"co", CMD_CONTINUE}, {"con", CMD_CONTINUE},
    {"ec", CMD_ECHO}, {"ech", CMD_ECHO},
    {"e", CMD_EDIT}, {"ed", CMD_EDIT}, {"edi", CMD_EDIT},
    {"ex", CMD_EXECUTE}, {"exe", CMD_EXECUTE}, {"x", CMD_EXECUTE}, {"xe", CMD_EXECUTE},
    {"xec", CMD_EXECUTE},
    {"f", CMD_FILL}, {"fi", CMD_FILL}, {"fil", CMD_FILL},
    {"g", CMD_GO}, {"go", CMD_GO},
    {"h", CMD_HELP}, {"he", CMD_HELP}, {"hel", CMD_HELP},
    {"has", CMD_CODE},
    {"if", CMD_IF},
    {"l", CMD_LIST}, {"li", CMD_LIST}, {"lis", CMD_LIST},
    {"m", CMD_MACRO}, {"ma", CMD_MACRO}, {"mac", CMD_MACRO},
    {"mo", CMD_MOVEABLE}, {"mov", CMD_MOVEABLE},
    {"pq", CMD_PQUEUE}, {"pqu", CMD_PQUEUE},
    {"p", CMD_PROGRESS}, {"pr", CMD_PROGRESS}, {"pro", CMD_PROGRESS},
    {"q", CMD_QUIT}, {"qu", CMD_QUIT}, {"qui", CMD_QUIT},
    {"r", CMD_REGISTERS}, {"re", CMD_REGISTERS}, {"reg", CMD_REGISTERS},
    {"res", CMD_RESET},
    {"se", CMD_SEARCH}, {"sea", CMD_SEARCH},
    {"sh", CMD_SHELL}, {"she", CMD_SHELL},
    {"sk", CMD_SKIP}, {"ski", CMD_SKIP},
    {"s", CMD_STEP}, {"st", CMD_STEP}, {"ste", CMD_STEP},
    {"th", CMD_THREAD}, {"thr", CMD_THREAD},
    {"t", CMD_TRACE}, {"tr", CMD_TRACE}, {"tra", CMD_TRACE},
    {"u", CMD_UNTRACE}, {"un", CMD_UNTRACE}, {"unt", CMD_UNTRACE},
    {"w", CMD_WRITE}, {"wr", CMD_WRITE}, {"wri", CMD_WRITE},
    {"wq", CMD_WQUEUE}, {"wqu", CMD_WQUEUE},
    {nullptr, CMD_NONE},
};


bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string trimEnd(std::string text) {
  while (!text.empty() && isBlank(text.back())) text.pop_back();
  return text;
}

}  // namespace

// Composed texts are data: the argument may hold a "%".
void Debugger::printWith(const char* format, const char* text, bool forced) {
  // Both lengths plus a terminator are enough for a format whose one conversion is a "%s", since
  // the text takes the place of those two characters.
  std::string buffer(std::strlen(format) + std::strlen(text) + 1, '\0');
  const int n = std::snprintf(buffer.data(), buffer.size(), format, text);
  buffer.resize(n > 0 ? n : 0);
  cdbPrint(buffer.c_str(), forced);
}

// Besides filling the Link, this sets outputMode and the range in cdbState, so a command's output
// mode and range are those of the link parsed last.
Link Debugger::parseLink(const char* linkText) {
  CdbState& st = cdbState;
  Link link;
  link.text = linkText;
  const char* c = link.text.c_str();
  while (isBlank(*c)) ++c;
  // Reset for each link, so a prefix counts for one command only. In cdbPrint, "@" (1) keeps
  // unforced text off the screen but still logs it, and "&" (2) drops it from both. Forced texts
  // such as error messages ignore the mode.
  st.outputMode = 0;
  if (*c == '@' || *c == '&') {
    st.outputMode = *c == '@' ? 1 : 2;
    ++c;
    while (isBlank(*c)) ++c;
  }
  while (std::isalpha(static_cast<unsigned char>(*c)) && link.word.size() < WORD_LIMIT) link.word += *c++;
  while (isBlank(*c)) ++c;
  // Only this copy is cut. readRange below gets the uncut text, so a long expression is not
  // evaluated from a truncated piece.
  link.argument = trimEnd(std::string(c, std::min<size_t>(std::strlen(c), ARGUMENT_LIMIT)));
  link.rest = trimEnd(c);
  // A failure is recorded, not reported, because commands such as echo and macro take text that
  // need not be a range. Commands that do need one call refuseBadRange.
  link.rangeGood = readRange(c);
  return link;
}

namespace {

// Compares codes of the first three letters, so "continue" and "con" both give 3 * 729 + 15 * 27 +
// 14 = 2606. Case does not matter, as commandCode raises the letters.
Command lookUp(const std::string& word) {
  const int32_t code = commandCode(word.c_str(), 3);
  for (const CommandWord* entry = commandTable; entry->word != nullptr; ++entry)
    if (commandCode(entry->word, 3) == code) return entry->command;
  return CMD_NONE;
}

}  // namespace

// Called at each stop that is shown, since the current warrior, its process count and the program
// counter may have changed since the last one. The kind of view is kept; only its contents are
// brought up to date.
void Debugger::establishView() {
  DebugView& view = cdbState.view;
  sim::Warrior* current = simState.currentWarrior;
  switch (view.kind) {
    case VIEW_PROCESS:
      view.viewedWarrior = current;
      view.position = 0;
      // A warrior without processes still gets a size of 1, so the view is never empty and
      // position 0 stays within it.
      view.size = current->processCount > 0 ? current->processCount : 1;
      break;
    case VIEW_WARRIOR:
      view.position = warriorIndex(current);
      break;
    default:
      view.position = simState.currentPc;
      view.size = options.CORESIZE;
      break;
  }
}

void Debugger::listDot() { listPositions(cdbState.view.position, cdbState.view.position); }

void Debugger::leaveQueueView() {
  DebugView& view = cdbState.view;
  // Must come first: viewAddress needs the kind and viewed warrior of the view being left to turn
  // the queue position into a core address.
  view.position = viewAddress(view.position);
  view.size = options.CORESIZE;
  view.kind = VIEW_CORE;
  view.viewedWarrior = nullptr;
  listDot();
}

// Warriors are numbered from 1 in the argument, so "2" picks warriors[1]. An empty, bad,
// two-valued or out-of-range argument is not refused; it shows the current warrior's queue.
void Debugger::enterProcessView(const Link& link) {
  CdbState& st = cdbState;
  sim::Warrior* w = simState.currentWarrior;
  if (!link.argument.empty() && link.rangeGood && st.rangeStart == st.rangeEnd &&
      st.rangeStart >= 1 && st.rangeStart <= options.WARRIORS)
    w = &simState.warriors[st.rangeStart - 1];
  st.view.viewedWarrior = w;
  st.view.position = 0;
  st.view.size = w->processCount > 0 ? w->processCount : 1;
  st.view.kind = VIEW_PROCESS;
  listDot();
}

void Debugger::enterWarriorView() {
  DebugView& view = cdbState.view;
  view.position = warriorIndex(simState.currentWarrior);
  view.size = options.WARRIORS;
  view.kind = VIEW_WARRIOR;
  view.viewedWarrior = nullptr;
  listDot();
}

// Returns true when the command must stop, with the complaint already printed. Call it before
// using rangeStart or rangeEnd, which mean nothing after a failed read.
bool Debugger::refuseBadRange(const Link& link) {
  if (link.rangeGood) return false;
  printWith(msg::cdb::badArgument, link.argument.c_str(), true);
  return true;
}

// The optional address of continue, go, step and thread: one position of the
// view becomes the program counter; two different ones leave it alone.
void Debugger::setProgramCounter(const Link& link) {
  CdbState& st = cdbState;
  if (link.argument.empty()) return;
  const int32_t start = reduceIntoView(st.rangeStart);
  const int32_t end = reduceIntoView(st.rangeEnd);
  st.rangeStart = start;
  // The position belongs to the current view, so it goes through viewAddress; in a queue view it
  // is not itself a core address.
  if (start == end) simState.currentPc = viewAddress(start);
}

// Clearing the pointer matters as much as closing: cdbPrint and readLine take a non-null logFile
// as an open log. Calling this with no log open does nothing.
void Debugger::closeLog() {
  if (cdbState.logFile == nullptr) return;
  std::fclose(cdbState.logFile);
  cdbState.logFile = nullptr;
}

int Debugger::execute() {
  CdbState& st = cdbState;
  const int32_t start = reduceIntoView(st.rangeStart);
  const int32_t end = reduceIntoView(st.rangeEnd);
  st.rangeStart = start;
  // Unlike setProgramCounter, two different positions are an error here, and nothing has been
  // changed yet apart from the stored start.
  if (start != end) {
    cdbPrint(msg::cdb::executeUsage, true);
    return COMMAND_KEEPS_READING;
  }
  const int32_t address = viewAddress(start);  // before the queue it may index is emptied
  sim::Warrior* w = simState.currentWarrior;
  // A warrior stopped at its death stays dead: the round's counters count on it.
  if (w->processCount > 0) {
    w->queueHead = w->queueTail;
    w->processCount = 1;
  }
  simState.currentPc = address;
  return 2;
}

// Sets a skip long enough for every process of the current warrior to get a turn if all warriors
// take part. With 3 processes and 4 warriors it is 3 * 4 - 1 = 11, so 11 entries pass silently and
// the twelfth stops.
int Debugger::thread(const Link& link) {
  setProgramCounter(link);
  // Multiplied in 64 bits and then capped, as the product may exceed skipCount's range. With no
  // processes the result is -1, which cdbEnter treats as no skip.
  const int64_t stops =
      static_cast<int64_t>(simState.currentWarrior->processCount) * options.WARRIORS - 1;
  cdbState.skipCount = stops > INT32_MAX ? INT32_MAX : static_cast<int32_t>(stops);
  return 2;
}

// With a log open, any call closes it, and a file name then opens the next one. Without a name the
// command just closes.
void Debugger::writeCommand(const std::string& fileName) {
  CdbState& st = cdbState;
  if (fileName.empty() && st.logFile == nullptr) {
    cdbPrint(msg::cdb::writeUsage, true);
    return;
  }
  if (st.logFile != nullptr) {
    // Printed before closing so that the old log ends with this text; the opening text is likewise
    // printed once the new log is open.
    cdbPrint(msg::cdb::closingLogfile, false);
    closeLog();
  }
  if (fileName.empty()) return;
  // Append mode keeps what an existing file already holds.
  st.logFile = std::fopen(fileName.c_str(), "a");
  if (st.logFile == nullptr)
    cdbPrint(msg::cdb::cannotOpenLogfile, true);
  else
    cdbPrint(msg::cdb::openingLogfile, false);
}

void Debugger::shell(const std::string& command) {
  // Buffered output has to leave first, or the shell command's own output could appear ahead of
  // text printed earlier. The screen may be a stream other than stdout, so both are flushed.
  std::fflush(screenStream());
  std::fflush(stdout);
  std::fflush(stderr);
  if (cdbState.logFile != nullptr) std::fflush(cdbState.logFile);
#ifdef KORVO_FUZZ
  (void)command;  // fuzz inputs never reach the command processor
#else
  const int ignored = std::system(command.c_str());  // its result is the user's to read
  (void)ignored;
#endif
}

// Prints the values as evaluated, without reducing them into the view, so negative or large
// results show unchanged.
void Debugger::calc(const Link& link) {
  if (refuseBadRange(link)) return;
  char text[64];
  const CdbState& st = cdbState;
  if (st.rangeStart == st.rangeEnd)
    std::snprintf(text, sizeof text, msg::cdb::calcOne, static_cast<long>(st.rangeStart));
  else
    std::snprintf(text, sizeof text, msg::cdb::calcTwo, static_cast<long>(st.rangeStart),
                  static_cast<long>(st.rangeEnd));
  cdbPrint(text, false);
}

// Shows the same three-letter code that lookUp compares. The argument comes by value because it is
// raised to upper case in place.
void Debugger::codePrinter(std::string argument) {
  for (char& c : argument) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string text(argument.size() + 64, '\0');
  const int n = std::snprintf(text.data(), text.size(), msg::cdb::codeDefine, argument.c_str(),
                              static_cast<int>(commandCode(argument.c_str(), 3)));
  text.resize(n > 0 ? n : 0);
  cdbPrint(text.c_str(), false);
}

// Reads the first n characters as base-27 digits, A = 1 to Z = 26, with missing letters counting
// 0. For n = 3, "c" is 3 * 729 = 2187 and "ca" is 2187 + 27 = 2214, so short words differ from
// longer ones.
int32_t commandCode(const char* word, int n) {
  int64_t code = 0;
  for (int i = 0; i < n && word[i] != '\0'; ++i) {
    const int c = std::toupper(static_cast<unsigned char>(word[i]));
    int64_t weight = 1;
    // The weight depends on n, not on the word's length: "on" is 419 for n = 2 but 15 * 729 + 14 *
    // 27 = 11313 for n = 3.
    for (int k = i + 1; k < n; ++k) weight *= 27;
    code += (c - 64) * weight;
  }
  return static_cast<int32_t>(code);
}

// Returns COMMAND_KEEPS_READING to stay at the prompt, or the mode handed back to the simulation:
// 0 for continue, 1 for go, 2 for execute, skip, step and thread.
int Debugger::runCommand(const char* linkText) {
  CdbState& st = cdbState;
  const Link link = parseLink(linkText);
  const Command command = lookUp(link.word);
  // Lambdas delay the reduction until refuseBadRange has accepted the range.
  auto reducedStart = [&] { return reduceIntoView(st.rangeStart); };
  auto reducedEnd = [&] { return reduceIntoView(st.rangeEnd); };
  switch (command) {
    case CMD_NONE:
      printWith(msg::cdb::unknownCommand, link.text.c_str(), true);
      break;
    case CMD_LIST:
      if (!refuseBadRange(link)) listPositions(reducedStart(), reducedEnd());
      break;
    case CMD_CALC:
      calc(link);
      break;
    case CMD_CLEAR:
      cdbPrint(msg::cdb::clearScreen, false);
      break;
    case CMD_CONTINUE:
      if (refuseBadRange(link)) break;
      // Printed before closeLog, so the log still receives it.
      cdbPrint(msg::cdb::exitingCdb, false);
      closeLog();
      setProgramCounter(link);
      return 0;
    case CMD_ECHO:
      printWith(msg::cdb::echoLine, link.argument.c_str(), false);
      break;
    case CMD_EDIT:
      if (!refuseBadRange(link)) editPositions(reducedStart(), reducedEnd());
      break;
    case CMD_EXECUTE:
      if (refuseBadRange(link)) break;
      return execute();
    case CMD_FILL:
      if (!refuseBadRange(link)) fillPositions(reducedStart(), reducedEnd());
      break;
    case CMD_GO:
      if (refuseBadRange(link)) break;
      setProgramCounter(link);
      return 1;
    case CMD_HELP:
      showHelp();
      break;
    case CMD_CODE:
      codePrinter(link.argument);
      break;
    case CMD_IF:
      // Only the first value is tested. Zero makes readCommand leave out the next link; if that is
      // a loop start the whole loop is passed over, and if it is a loop end the current pass
      // becomes the last.
      if (!refuseBadRange(link) && st.rangeStart == 0) st.chainFlag = 1;
      break;
    case CMD_MACRO:
      // Running a macro only marks it as pending; the next readCommand splices its body into the
      // chain in place of this link.
      macroCommand(link.rest.c_str());
      break;
    case CMD_MOVEABLE: {
      const int32_t code = commandCode(link.argument.c_str(), 2);
      if (code == CODE_ON)
        simState.moveable = 1;
      else if (code == CODE_OFF)
        simState.moveable = 0;
      else
        cdbPrint(msg::cdb::moveableUsage, true);
      break;
    }
    case CMD_PQUEUE:
      if (commandCode(link.argument.c_str(), 2) == CODE_OFF)
        leaveQueueView();
      else
        enterProcessView(link);
      break;
    case CMD_WQUEUE:
      if (commandCode(link.argument.c_str(), 2) == CODE_OFF)
        leaveQueueView();
      else
        enterWarriorView();
      break;
    case CMD_PROGRESS:
      showProgress();
      break;
    case CMD_QUIT:
      // The log and the screen are finished before the throw, which leaves cdbEnter without
      // returning a mode.
      closeLog();
      std::fflush(screenStream());
      throw base::Abort{base::STATUS_QUIT};
    case CMD_REGISTERS:
      showRegisters();
      break;
    case CMD_RESET:
      // Takes effect at the next readCommand, which drops the rest of the chain and reads a fresh
      // line; readLine then clears the open loops.
      st.chainFlag = 2;
      break;
    case CMD_SEARCH:
      searchPattern(link.argument.c_str());
      break;
    case CMD_SHELL:
      shell(link.rest);
      break;
    case CMD_SKIP:
      if (refuseBadRange(link)) break;
      if (st.rangeStart != st.rangeEnd) {
        cdbPrint(msg::cdb::skipUsage, true);
        break;
      }
      // A count rather than a position, so it is not reduced into the view. A value of 3 lets
      // three entries pass and stops at the fourth; zero or less stops at the next.
      st.skipCount = st.rangeStart;
      return 2;
    case CMD_STEP:
      if (refuseBadRange(link)) break;
      setProgramCounter(link);
      return 2;
    case CMD_THREAD:
      if (refuseBadRange(link)) break;
      return thread(link);
    case CMD_TRACE:
    case CMD_UNTRACE:
      if (!refuseBadRange(link)) tracePositions(reducedStart(), reducedEnd(), command == CMD_TRACE);
      break;
    case CMD_WRITE:
      writeCommand(link.rest);
      break;
  }
  return COMMAND_KEEPS_READING;
}

// Called for each possible stop. It either uses up one skip or shows the position and runs links
// until one returns a mode.
int Debugger::cdbEnter(const char* notice) {
  CdbState& st = cdbState;
  // Ctrl-C at a terminal ends a skip and a chain: the person typing is asked.
  if (!takeBreak() && st.skipCount > 0) {
    // A skipped entry returns the same mode as a step, so the simulation comes back here for the
    // next one, and nothing is printed.
    --st.skipCount;
    return 2;
  }
  st.otherWarrior = simState.currentWarrior->nextAlive;
  // Has to precede listDot, which lists view.position.
  establishView();
  // Unforced, so the output mode set by the last parsed link still applies: after "@step" the
  // notice stays off the screen.
  cdbPrint(notice != nullptr ? notice : "", false);
  listDot();
  for (;;) {
#ifdef KORVO_FUZZ
    // A chain loop that reads no input repeats for as long as its user lets
    // it; a fuzz input gets a fixed number of links and then quits.
    if (st.linkSerial > 1000) throw base::Abort{base::STATUS_QUIT};
#endif
    // One link per turn. The returned pointer leads into the chain buffer, which a nested read may
    // change, so runCommand works from parseLink's copy.
    const int mode = runCommand(readCommand(msg::cdb::prompt));
    if (mode != COMMAND_KEEPS_READING) return mode;
  }
}

int Debugger::enter(sim::SimState&, const char* notice) { return cdbEnter(notice); }

}  // namespace korvo::cdb
