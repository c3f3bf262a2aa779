// asm/state.h - the records the assembler passes source text around in (source
// lines, line lists, symbols) and its program-wide state, kept in one struct.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "sim/opcodes.h"

namespace korvo::assembler {

// Chains below are owned through unique_ptr; their destructors unlink the rest
// iteratively, since a source of 100 000 lines would overflow the stack when
// released one nested destructor call per line.

struct SourceLine {  // one physical line as read
  std::string text;
  uint32_t lineNumber = 0;  // wide: sources may hold more than 65 535 lines
  std::unique_ptr<SourceLine> next;  // the previously created one
  ~SourceLine();
};

struct LineNode {  // one logical line of a line list or of an EQU text
  std::string text;
  uint8_t traceMark = 0;
  SourceLine* source = nullptr;  // none for the predefined constants' texts
  std::unique_ptr<LineNode> next;
  ~LineNode();
};

struct LineList {
  std::unique_ptr<LineNode> head;
  LineNode* tail = nullptr;
};
enum ListIndex : int { RAW_LINES = 0, EXPANDED_LINES = 1 };

struct SymbolName {
  std::string name;
  std::unique_ptr<SymbolName> next;
  ~SymbolName();
};

enum SymbolKind : int32_t { SYMBOL_TEXT = 0, SYMBOL_COUNTER = 1, SYMBOL_LABEL = 2 };

struct Symbol {
  std::unique_ptr<SymbolName> names;
  std::unique_ptr<LineNode> text;  // released with the entry
  int32_t value = 0;  // label: instruction index; counter: the current round
  uint16_t busy = 0;
  int32_t kind = SYMBOL_TEXT;
  std::unique_ptr<Symbol> next;  // the next older entry
  Symbol* newer = nullptr;       // lets a FOR counter be unlinked in place
  ~Symbol();
};

inline constexpr int MAXDISTINCT = 9;
inline constexpr int MAXGENERATED = 500;
inline constexpr int PENDING_LIMIT = 7;
// Cuts for FOR blocks that would otherwise run for ever or without bound.
inline constexpr int64_t EXPANDED_LINE_LIMIT = 100000;
inline constexpr int TEXT_NESTING_LIMIT = 100;
// Text expansions one source line may start: each may start two more, so a
// few lines of EQU could otherwise take years. Real sources stay below a
// thousand.
inline constexpr int64_t LINE_STEP_LIMIT = 4194304;
// And a whole pass, so that many such lines cannot add up to hours either.
inline constexpr int64_t PASS_STEP_LIMIT = 2 * LINE_STEP_LIMIT;
// The most one warrior's source may hold: an endless stream is refused after
// it with bounded memory. The text of its diagnostic names the same number.
inline constexpr size_t SOURCE_LIMIT = 1048576;

struct DistinctEntry {
  uint32_t code = 0;
  uint32_t lineNumber = 0;
  uint32_t repeats = 0;
};

struct ForFrame {  // a FOR block repeating in the line loop that started it
  LineNode* forLine = nullptr;
  Symbol* counter = nullptr;
  int64_t count = 0;
};

struct AsmState {
  // Source lines and the assembly position.
  std::unique_ptr<SourceLine> sourceLines;  // newest first
  LineList lists[2];
  int32_t instrCounter = 0;
  LineNode* currentLine = nullptr;
  bool continueExpansion = false;
  bool assertMissing = false;
  int currentWarrior = 0;

  // Symbol table: newest first, with an index by name (newest entry last).
  std::unique_ptr<Symbol> symbols;
  std::unordered_map<std::string, std::vector<Symbol*>> symbolIndex;
  std::unique_ptr<SymbolName> pendingLabels;  // newest first
  uint8_t pendingCount = 0;

  // Diagnostics.
  int32_t errorCount = 0;
  int32_t warningCount = 0;
  DistinctEntry distinct[MAXDISTINCT];
  int distinctCount = 0;
  int passNumber = 0;

  // Comment directives.
  bool debugDirectives = true;
  uint8_t traceState = 0;  // 0 off, 1 trace, 2 break pending, 3 break given

  // Preprocessing.
  uint32_t skipDepth = 0;
  int expansionDepth = 0;  // text expansions in progress
  int directDepth = 0;     // expansionDepth of the innermost line loop
  int64_t linesExpanded = 0;
  int32_t passStartCounter = 0;
  ForFrame startedFor;  // handed from a FOR line to its line loop
  // The text expansions of the source line in hand; past LINE_STEP_LIMIT the
  // rest of that line is given up.
  int64_t lineSteps = 0;
  int64_t passSteps = 0;
  const LineNode* lineStart = nullptr;
  bool lineGivenUp = false;
  int targetList = EXPANDED_LINES;

  // Instruction parser.
  uint8_t currentOpcode = sim::OP_NONE;
  uint8_t currentModifier = 7;
  char aOperandText[256] = {};
  char bOperandText[256] = {};
  bool operandFilled = false;
  int lastState = 0;
  int parseDepth = 0;

  // Sections of standard input.
  uint8_t stdinSection = 0;
};

// The helpers that need no assembler; the rest are members of Assembler.
void freeLines(std::unique_ptr<LineNode>& list);
std::unique_ptr<SymbolName> newSymbolName(const char* name, std::unique_ptr<SymbolName> next);
void freeNames(std::unique_ptr<SymbolName>& list);
void stripComment(char* text);

}  // namespace korvo::assembler
