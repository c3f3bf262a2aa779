// asm/assembler.h - one assembler's working state and everything that works on
// it: a value per assembly (or per debugger session, whose edits share one),
// bound to the run's settings and registers and to the warriors it fills.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>

#include "asm/evaluate.h"
#include "asm/scanner.h"
#include "asm/state.h"
#include "base/settings.h"
#include "sim/core.h"

namespace korvo::assembler {

class Assembler {
 public:
  // warriors: assembleFile(name, index) fills warriors[index], and the
  // metadata directives of in-place assembly name the last one assembled.
  // moveable: where ";debug" and ";debug static" leave their choice (may be
  // nullptr).
  Assembler(const base::Settings& options, Registers& registers, sim::Warrior* warriors,
            int32_t* moveable = nullptr)
      : options(options), registers(registers), warriors(warriors), moveable(moveable) {}

  AsmState asmState;
  const base::Settings& options;
  Registers& registers;
  sim::Warrior* warriors;
  int32_t* moveable;
  // Set by every message; a line whose parse reported nothing yet is checked
  // for a missing operand. The whole assembly's result is its errorCount.
  int runStatus = 0;

  // The two entries. assembleFile returns 0, 3 when the source had errors, or
  // the status an abort left (-2 out of memory, 3 too many messages or an
  // internal error) after printing its message. assembleText changes text in
  // place (cut at its ';') and returns the cells written, or -1 on error; an
  // abort leaves it by base::Abort.
  // source, when given, is read instead of opening sourceName (which then
  // only names it; "" names standard input) and starts a section series of
  // its own.
  int assembleFile(const char* sourceName, int index, std::FILE* source = nullptr);
  int assembleText(char* text, sim::Instruction* destination, int32_t address);
  void definePredefined();

  // Registers.
  int evaluate(const char* text, int32_t& result) { return registers.evaluate(text, result); }
  void setRegister(char letter, int32_t value) { registers.setRegister(letter, value); }
  void clearRegisters() { registers.clearRegisters(); }

  // Lines.
  SourceLine* newSourceLine(const char* text, uint32_t lineNumber);
  LineNode* appendLine(const char* text, SourceLine* source, int list);
  void releaseSourceLines();
  void freeList(int list);

  // Symbols.
  Symbol* newSymbol(int32_t kind);
  void setNames(Symbol* symbol, std::unique_ptr<SymbolName> names);
  Symbol* findSymbol(const char* name);
  void freeSymbols(Symbol* from, Symbol* stop);
  void removeSymbol(Symbol* symbol);
  void releaseSymbolTable();
  // Hands the pending labels to a new label symbol valued instrCounter.
  void attachPendingLabels();

  // Diagnostics. line: the line the message concerns, or nullptr for the
  // whole warrior.
  void report(int code, const LineNode* line, const char* argument = "");
  [[noreturn]] void outOfMemory();
  [[noreturn]] void internalError();
  void resetDiagnostics();
  void printSummary(const char* sourceName, const char* name, const char* author);
  void listPass(const LineNode* list);
  void listSymbols();

  // Comment directives. pos is just after the ';'. readComment returns -1 for
  // the ;redcode marker, else 0; readDirective obeys a stored ;debug, ;trace
  // or ;break line met in pass 1.
  int readComment(const char* line, uint8_t pos, uint32_t lineNumber, int listIndex);
  void readDirective(const char* line, uint8_t pos, const LineNode* currentLine);

  // The instruction parser.
  void parseInstruction(const char* line, sim::Instruction& instruction);
  void parseTokens(const char* text, int state, sim::Instruction& instruction);
  int32_t normalize(int64_t value);

  // Pass 1: expandLine expands text, appending to out (256 bytes), from the
  // given mode; expandLines reads list and fills the other one.
  int expandLine(const char* text, char* out, int mode);
  void expandLines(int list);

 private:
  void unindex(Symbol* symbol);
  // parser
  bool appendOperand(int state, const char* token, bool space);
  bool extension();
  bool currentIsInstruction();
  const char* currentName();
  uint8_t extendedMode(TokenKind kind, const char* token);
  void missing(const char* what);
  void improper(const char* token);
  void check88(const sim::Instruction& ins);
  int symbolRule(const char* token, int state, sim::Instruction& ins);
  // preprocess
  bool appendOut(char* out, const char* token, bool spaced);
  bool limitReached();
  void storeLine(const char* out, SourceLine* source);
  int commentLine(const char* text, uint8_t pos, char* out);
  int defineText(const char* rest);
  int runFor(const char* rest);
  int expandText(Symbol* symbol, char* out, int mode, bool spaced);
  int expandOpcode(sim::Opcode opcode, const char* word, const char* text, uint8_t pos, char* out);
  void joinCounters(const char* text, uint8_t& pos, char* name);
  void runLines(LineNode* line, bool block);
  // assemble
  bool readSource(std::FILE* stream, const char* sourceName, uint8_t& section);
  void generateCode(sim::Warrior& warrior);
  void reportPendingLabels();
  int assembleWhole(const char* sourceName, int index, std::FILE* source);
  int assembleLine(char* text, sim::Instruction* destination, int32_t address);
};

}  // namespace korvo::assembler
