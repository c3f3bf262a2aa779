// cdb/debugger.h - what the parts of the debugger share: its state, the output
// routine, the command input, the pager, ranges and view positions, and the
// commands that look at and change the core.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "base/settings.h"
#include "sim/core.h"
#include "sim/simulate.h"

namespace korvo::cdb {

enum ViewKind : int { VIEW_CORE = 0, VIEW_PROCESS = 1, VIEW_WARRIOR = 2 };

struct DebugView {
  int kind = VIEW_CORE;
  int32_t position = 0;  // "."
  int32_t size = 0;
  sim::Warrior* viewedWarrior = nullptr;  // process-queue view
};

inline constexpr int CHAIN_SIZE = 512;   // holds 500 characters and a terminator
inline constexpr int CHAIN_LIMIT = 500;
inline constexpr int LOOP_LIMIT = 12;
inline constexpr int MACRO_LIMIT = 100;

struct CdbState {
  DebugView view;
  sim::Warrior* otherWarrior = nullptr;
  int32_t rangeStart = 0, rangeEnd = 0;  // CommandRange
  int32_t skipCount = 0;
  int outputMode = 0;  // 0 screen and log, 1 log only ("@"), 2 nowhere ("&")
  std::FILE* logFile = nullptr;
  int chainFlag = 0;   // 1: leave out the next link (if), 2: drop the chain (reset)
  // Command input: the chain, its loops and the macros.
  char chain[CHAIN_SIZE] = {};
  int chainLength = 0;          // where the chain's final terminator stands
  // Set where a separator was overwritten by handing out a link (with a
  // terminator, or with a blank by an empty-link repeat); loop-back restores it.
  bool overwritten[CHAIN_SIZE] = {};
  int linkStart = 0, nextPosition = 0;
  char lastLine[CHAIN_SIZE] = {};
  int pendingMacro = -1;        // index into macros, spliced by the next read
  int32_t loopStack[LOOP_LIMIT + 1] = {};     // 13: the twelfth loop needs one more
  int loopDepth = 0;
  int32_t loopCount = 0;
  // A loop pass that found no command link would repeat up to 2^32 times
  // without reading input: such a pass ends its loop. Found links are numbered,
  // and each depth notes the number at the start of its pass.
  uint32_t linkSerial = 0;
  uint32_t passStart[LOOP_LIMIT + 1] = {};
  std::vector<std::string> macros;  // "NAME=BODY", load order, at most 100
  // Where commands are read from and the screen output goes; nullptr means
  // standard input and standard output. Tests point them at files.
  std::FILE* input = nullptr;
  std::FILE* output = nullptr;
};
enum LinkKind { LINK_COMMAND, LINK_LOOP_START, LINK_LOOP_END };
enum Found { FOUND_LINK, FOUND_NOTHING };  // FOUND_NOTHING: start over at the splice

// The free helpers; everything that reads or changes a debugger's state is a
// member of Debugger.
int32_t commandCode(const char* word, int n);
bool matchesPattern(const char* line, const char* pattern);

// Parses and runs one command link: the debugMode it hands back to the
// simulation, or COMMAND_KEEPS_READING. The loop of cdbEnter runs every link
// through it.
inline constexpr int COMMAND_KEEPS_READING = -1;
// One typed line, with its line end; false at the end of input. The terminal
// is the process's one: its editor and history are shared by every session.
bool editLine(const char* prompt, std::string& line);

struct Link;  // one command link taken apart

// One debugging session: the debugger's own state, working on the battle,
// settings and assembler it is given (the assembler for the in-place edits,
// whose registers are also the calculator's). The engine enters it through
// its hook.
class Debugger : public sim::DebugHook {
 public:
  Debugger(sim::SimState& simState, const base::Settings& options, assembler::Assembler& assembler)
      : simState(simState), options(options), assembler(assembler) {}
  virtual ~Debugger() = default;

  CdbState cdbState;
  sim::SimState& simState;
  const base::Settings& options;
  assembler::Assembler& assembler;

  // The hook: battle is the one the session was made for. A quit leaves by
  // base::Abort{4}.
  int enter(sim::SimState& battle, const char* notice) override;
  // notice: already formatted, empty for an ordinary stop. Returns the new
  // debugMode (0, 1 or 2).
  int cdbEnter(const char* notice);

  // Output and input.
  // forced (prompts, errors, usage): screen and log whatever outputMode says.
  // Otherwise the log unless outputMode is 2, the screen only when it is 0.
  void cdbPrint(const char* text, bool forced);
  // The next link of the command chain; a new line (after the forced prompt) is
  // read only when the chain is used up. Valid until the next call: copy it
  // before anything else can read a command.
  const char* readCommand(const char* prompt);
  // Before printing a listing line: counts it and, at a page end, asks. Returns
  // false when the listing is to end. lastOfRange: the core listing's last line
  // never prompts. The counter starts at 0 for each listing; it only counts while
  // outputMode is 0.
  bool pager(int& counter, bool lastOfRange);
  // The macro command with the whole rest of its link: [name][,file].
  void macroCommand(const char* argument);
  int runCommand(const char* link);
  std::FILE* screenStream();  // cdbState.output or standard output
  std::FILE* inputStream();   // cdbState.input or standard input
  // True when commands are typed at a terminal (standard input and output, and
  // a build with libedit): then editLine reads them, with editing and history.
  bool lineEditorActive();

  // Ranges and positions.
  bool readRange(const char* text);          // false: bad, CommandRange unchanged
  int32_t reduceIntoView(int32_t value);     // ((v mod size) + size) mod size
  int32_t viewAddress(int32_t position);
  void formatViewLine(int32_t position, char* buffer);  // the view's line formatter
  int32_t nextAddressOf(const sim::Warrior& w);          // PC for the current one

  // Commands on the core and status displays.
  void listPositions(int32_t first, int32_t last);
  void editPositions(int32_t first, int32_t last);
  void fillPositions(int32_t first, int32_t last);
  void searchPattern(const char* pattern);
  void tracePositions(int32_t first, int32_t last, bool set);
  void showRegisters();
  void showProgress();
  void showHelp();

 private:
  // core commands
  int32_t following(int32_t position);
  void printLine(int32_t position);
  void printEditPrefix(int32_t position);
  int32_t coreAddress(int32_t address);
  sim::Instruction* cellOf(int32_t address);
  int assembleAt(const std::string& answer, int32_t address);
  // input
  std::FILE* logStream();
  void writeLog(const char* text);
  void copyToLog(const char* line);
  LinkKind kindAt(int start);
  int linkEnd(int start);
  void terminateAt(int end);
  void readLine(const char* prompt);
  const char* macroBody(int index);
  bool spliceMacro();
  int matchingLoopEnd(int start);
  int loopBodyStart(int marker);
  Found findLink(int p, bool& afterMarker);
  int enterLoop(int p);
  int passLoopEnd(int p, int end);
  bool storeMacro(const std::string& name, const std::string& body);
  void readMacros(std::FILE* file);
  void loadMacros(const std::string& fileName);
  void listMacros();
  // interpreter
  void printWith(const char* format, const char* text, bool forced);
  Link parseLink(const char* linkText);
  int32_t warriorIndex(const sim::Warrior* w);
  void establishView();
  void listDot();
  void leaveQueueView();
  void enterProcessView(const Link& link);
  void enterWarriorView();
  bool refuseBadRange(const Link& link);
  void setProgramCounter(const Link& link);
  void closeLog();
  int execute();
  int thread(const Link& link);
  void writeCommand(const std::string& fileName);
  void shell(const std::string& command);
  void calc(const Link& link);
  void codePrinter(std::string argument);
  // status
  int32_t ringSlot(int64_t slot);
  void printNumber(const char* format, int32_t value);
  void printProcesses(const sim::Warrior& w);
  void printQueueLine(const sim::Warrior& w, bool running);
  // views
  int32_t queueSlot(uint32_t slot);
  const sim::Instruction& cellAt(int32_t address);
  const sim::Warrior* viewedWarrior();
  int32_t warriorPosition(int32_t index);
  int32_t currentViewPosition();
  bool evaluateText(std::string text, bool& present, int32_t& value);
};

}  // namespace korvo::cdb
