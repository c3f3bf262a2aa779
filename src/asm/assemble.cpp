// asm/assemble.cpp - the assembly driver: reading the source, the two passes,
// code generation with its limits, the start offset, and the clean-up.
#include "asm/assemble.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "asm/diagnostics.h"
#include "asm/directives.h"
#include "asm/evaluate.h"
#include "asm/parser.h"
#include "asm/preprocess.h"
#include "asm/scanner.h"
#include "asm/state.h"
#include "asm/assembler.h"
#include "base/status.h"
#include "messages/messages.h"
#include "messages/output.h"

namespace korvo::assembler {

namespace {

// Turns warrior source into core cells. assembleFile wraps assembleWhole, which resets the state,
// reads the stream into RAW_LINES, expands those into EXPANDED_LINES and lets generateCode fill
// the warrior from them; assembleText does the same for one typed line, writing straight into the
// core. The steps share asmState and depend on their order: instrCounter is a cell count after
// expansion and restarts as a position for code generation, and errorCount, reset at the start,
// decides the result. Running out of memory is turned into an abort at both entries, which
// assembleFile converts to a status.
enum ReadResult { READ_LINE, READ_END, READ_ERROR, READ_TOO_LONG };

// One warrior's source stream and the bytes taken from it so far. A byte
// looked at and put back is not taken: on standard input it may belong to
// the next warrior.
struct Source {
  std::FILE* stream;
  size_t taken = 0;
  int get() {
    const int c = std::getc(stream);
    if (c != EOF) ++taken;
    return c;
  }
  // Callers test for EOF first: it was not counted by get, so putting it back would make taken one
  // too small.
  void putBack(int c) {
    std::ungetc(c, stream);
    --taken;
  }
};

// Reads one piece of a physical line: at most 255 characters. A line ends at
// LF, CR LF or a lone CR, and the line end belongs to the last piece, so a
// line of exactly 255 characters is one piece. A NUL ends the piece's text.
ReadResult readPiece(Source& source, char* buffer) {
  int length = 0, textLength = -1;
  int c = 0;
  bool ended = false;
  while (length < TEXT_LIMIT) {
    c = source.get();
    if (c == EOF) break;
    if (c == '\n' || c == '\r') {
      ended = true;
      break;
    }
    if (c == 0 && textLength < 0) textLength = length;
    buffer[length++] = static_cast<char>(c);
  }
  // A full piece looks one byte ahead for its line end; otherwise 255 characters and LF would give
  // a second, empty piece. A line of 300 characters comes back as 255 and then 45.
  if (!ended && length == TEXT_LIMIT) {
    c = source.get();
    if (c == '\n' || c == '\r') {
      ended = true;
    } else if (c != EOF) {
      source.putBack(c);
    }
  }
  if (ended && c == '\r') {
    int after = source.get();
    if (after != '\n' && after != EOF) source.putBack(after);
  }
  // taken runs over the whole source, not one piece, and bytes put back above are already
  // subtracted.
  if (source.taken > SOURCE_LIMIT) return READ_TOO_LONG;
  // Text that stops at the end of the stream without a line end is still a line; the end is told
  // by the next call. An empty line has ended set and so is not mistaken for the end.
  if (length == 0 && !ended) return std::ferror(source.stream) ? READ_ERROR : READ_END;
  buffer[textLength < 0 ? length : textLength] = 0;
  return READ_LINE;
}

}  // namespace

// Pass 0. Returns false after a read error or an overlong source has been reported.
bool Assembler::readSource(std::FILE* stream, const char* sourceName, uint8_t& section) {
  uint32_t lineNumber = 0;
  asmState.currentLine = nullptr;
  Source source{stream};
  char buffer[256];
  for (;;) {
    ReadResult result = readPiece(source, buffer);
    if (result == READ_ERROR) {
      report(MSG_READ, nullptr, sourceName);
      return false;
    }
    if (result == READ_TOO_LONG) {
      report(MSG_SOURCE_TOO_LONG, nullptr,
             sourceName[0] != 0 ? sourceName : msg::assembler::standardInputName);
      return false;
    }
    // At the end readPiece leaves the buffer untouched, so without this the last piece would be
    // scanned and stored a second time.
    if (result == READ_END) buffer[0] = 0;
    ++lineNumber;
    uint8_t pos = 0;
    char token[256];
    TokenKind kind = scanToken(buffer, pos, token);
    if (kind == TOKEN_COMMENT) {
      // The first marker drops the lines gathered before it; the second ends this warrior and
      // leaves the stream just after the marker, where the next one on standard input begins.
      if (readComment(buffer, pos, lineNumber, RAW_LINES) == -1) {
        if (section == 0) {
          freeList(RAW_LINES);
          section = 1;
        } else {
          section = 2;
          return true;
        }
      }
    } else if (kind != TOKEN_END) {
      stripComment(buffer);
      appendLine(buffer, newSourceLine(buffer, lineNumber), RAW_LINES);
    }
    if (result == READ_END) return true;
  }
}

void Assembler::generateCode(sim::Warrior& warrior) {
  int32_t n = asmState.instrCounter;
  // Checked before the cells are allocated. Passing MAXLENGTH below is reported too, but the lines
  // are still parsed so that their own errors show.
  if (n > MAXGENERATED) {
    report(MSG_LIMIT, nullptr);
    return;
  }
  if (n > options.MAXLENGTH) {
    char excess[16];
    std::snprintf(excess, sizeof excess, "%d", n - options.MAXLENGTH);
    report(MSG_TOO_MANY_INSTRUCTIONS, nullptr, excess);
  }
  warrior.codeLength = n;
  if (n == 0) {
    report(MSG_NO_INSTRUCTIONS, nullptr);
    return;
  }
  // Cells a line fails to fill keep the empty-core instruction.
  warrior.instructions.assign(static_cast<size_t>(n), sim::fillInstruction);
  asmState.instrCounter = 0;
  for (LineNode* line = asmState.lists[EXPANDED_LINES].head.get(); line; line = line->next.get()) {
    asmState.currentLine = line;
    sim::Instruction cell = sim::fillInstruction;
    parseInstruction(line->text.c_str(), cell);
    // errorCount covers the whole assembly: after an error in any step, the remaining lines are
    // parsed for their messages but produce no cells.
    if (asmState.errorCount != 0) continue;
    if (asmState.aOperandText[0] == 0) std::strcpy(asmState.aOperandText, "0");
    if (asmState.bOperandText[0] == 0) std::strcpy(asmState.bOperandText, "0");
    int32_t aValue = 0, bValue = 0;
    // Pseudo-instructions take their one operand from the B text and fill no cell, so instrCounter
    // stays where it is.
    if (!sim::isInstructionCode(asmState.currentOpcode, options.extensionOn())) {
      if (evaluate(asmState.bOperandText, bValue) != 0) {
        report(MSG_BAD_EXPRESSION, line);
        continue;
      }
      if (asmState.currentOpcode == sim::OP_PIN) {
        // Not reduced: the group is the number as written, -1 apart from 7999.
        if (warrior.pin)
          report(MSG_SECOND_PIN, line);
        else
          warrior.pin = bValue;
      } else if (asmState.currentOpcode == sim::OP_ORG) {
        if (options.icws88 && sim::opcodeRows[sim::OP_ORG].rule88 == sim::RULE88_ABSENT)
          report(MSG_BAD_88, line, sim::opcodeName(sim::OP_ORG));
        warrior.offset = normalize(bValue);
      } else if (bValue != 0) {
        // A zero operand changes nothing. Otherwise the start is taken when the offset is still 0:
        // after ORG 5, an END 2 is reported, while after ORG 0 it sets the offset to 2.
        if (warrior.offset == 0) {
          warrior.offset = normalize(bValue);
        } else {
          report(MSG_ORG_AND_END, line);
        }
      }
      continue;
    }
    if (evaluate(asmState.aOperandText, aValue) != 0 ||
        evaluate(asmState.bOperandText, bValue) != 0) {
      report(MSG_BAD_EXPRESSION, line);
      continue;
    }
    // n was counted during expansion; should more instructions turn up here, they are dropped
    // rather than written past the vector.
    if (asmState.instrCounter >= n) continue;
    cell.aValue = normalize(aValue);
    cell.bValue = normalize(bValue);
    cell.flags = line->traceMark;
    warrior.instructions[static_cast<size_t>(asmState.instrCounter)] = cell;
    ++asmState.instrCounter;
  }
  // Checked last because the start may be set on any line. With 3 cells the offsets 0 to 2 pass
  // and 3 is reported.
  if (warrior.offset < 0 || warrior.offset >= warrior.codeLength) report(MSG_OUTSIDE, nullptr);
}

void Assembler::reportPendingLabels() {
  if (!asmState.pendingLabels) return;
  char joined[256] = "";
  for (SymbolName* n = asmState.pendingLabels.get(); n; n = n->next.get()) {
    size_t length = std::strlen(joined);
    size_t add = n->name.size() + (length > 0 ? 1 : 0);
    // add includes the separating space: with 250 characters joined, a five-letter name would make
    // 256 and the list stops there. Names left out of the message are still freed below.
    if (length + add > TEXT_LIMIT) break;
    if (length > 0) std::strcat(joined, " ");
    std::strcat(joined, n->name.c_str());
  }
  report(MSG_DISCARD_LABELS, nullptr, joined);
  freeNames(asmState.pendingLabels);
  asmState.pendingCount = 0;
}

int Assembler::assembleWhole(const char* sourceName, int index, std::FILE* source) {
  resetDiagnostics();
  runStatus = 0;
  // Symbols go before the source lines, since EQU texts point into those lines.
  releaseSymbolTable();
  releaseSourceLines();
  asmState.passNumber = 0;
  asmState.currentWarrior = index;
  sim::Warrior& warrior = warriors[index];
  warrior.name = msg::assembler::unknownName;
  warrior.author = msg::assembler::anonymousAuthor;
  warrior.date.clear();
  warrior.version.clear();
  warrior.instructions.clear();
  warrior.codeLength = 0;
  warrior.offset = 0;
  warrior.pin.reset();
  asmState.debugDirectives = true;
  asmState.traceState = 0;
  asmState.assertMissing = true;
  definePredefined();

  const bool fromStdin = sourceName[0] == 0 && source == nullptr;
  // A stream handed in by the caller, like standard input, is left open; just the one opened here
  // is closed.
  const bool opened = sourceName[0] != 0 && source == nullptr;
  std::FILE* stream = source != nullptr ? source : fromStdin ? stdin : std::fopen(sourceName, "rb");
  if (!stream) {
    report(MSG_OPEN, nullptr, sourceName);
  } else {
    uint8_t section = fromStdin ? asmState.stdinSection : 0;
    bool read = readSource(stream, sourceName, section);
    if (opened) std::fclose(stream);
    if (!read) {
      runStatus = 3;
      clearRegisters();
      return runStatus;
    }
    // Ending at a second marker gives section 2, stored as 1: the next warrior's marker has
    // already been read, so its first marker met will end it. Reaching the end of input stores 0.
    if (fromStdin) asmState.stdinSection = section > 0 ? section - 1 : 0;

    if (options.verboseAssembly) {
      listPass(asmState.lists[RAW_LINES].head.get());
      std::fputs(msg::assembler::parameterChecking, io::err());
    }
    asmState.instrCounter = 0;
    expandLines(RAW_LINES);
    // Labels still pending after expansion found no instruction to name.
    reportPendingLabels();
    asmState.passNumber = 1;
    if (asmState.assertMissing) report(MSG_MISSING_ASSERT, nullptr);
    if (options.verboseAssembly) {
      std::fputs("\n", io::err());
      listPass(asmState.lists[EXPANDED_LINES].head.get());
      listSymbols();
    }
    generateCode(warrior);

    asmState.traceState = 0;
    asmState.debugDirectives = true;
    releaseSymbolTable();
    releaseSourceLines();
    asmState.currentLine = nullptr;
    // The table was just emptied, so the predefined names are put back for lines assembled later
    // by assembleText.
    definePredefined();
    // A warrior with errors keeps its name and author for the summary but has no code.
    if (asmState.errorCount != 0) {
      warrior.instructions.clear();
      warrior.instructions.shrink_to_fit();
      warrior.codeLength = 0;
    }
    printSummary(sourceName, warrior.name.c_str(), warrior.author.c_str());
  }
  runStatus = asmState.errorCount != 0 ? 3 : 0;
  clearRegisters();
  return runStatus;
}

int Assembler::assembleLine(char* text, sim::Instruction* destination, int32_t address) {
  resetDiagnostics();
  asmState.currentLine = nullptr;
  uint8_t pos = 0;
  char token[256];
  // Texts typed in the debugger may be longer than a source line.
  char line[256];
  std::strncpy(line, text, sizeof line - 1);
  // strncpy writes no terminator when the text fills the buffer.
  line[sizeof line - 1] = 0;
  TokenKind kind = scanToken(line, pos, token);
  uint32_t lineNumber = static_cast<uint32_t>(address);
  if (kind == TOKEN_COMMENT) {
    readComment(line, pos, lineNumber, RAW_LINES);
  } else if (kind == TOKEN_IDENT) {
    stripComment(text);
    if (std::strlen(text) > TEXT_LIMIT) {
      report(MSG_OVERFLOW, nullptr);
      return -1;
    }
    appendLine(text, newSourceLine(text, lineNumber), RAW_LINES);
  } else {
    report(MSG_IMPROPER_TOKEN, nullptr, token);
  }
  asmState.instrCounter = address;
  expandLines(RAW_LINES);
  freeList(RAW_LINES);
  // Expansion moved the counter on, so parsing must start again from the address of the first
  // cell.
  asmState.instrCounter = address;

  int32_t size = options.CORESIZE;
  int32_t first = address;
  sim::Instruction* cellAt = destination;
  for (LineNode* node = asmState.lists[EXPANDED_LINES].head.get(); node; node = node->next.get()) {
    asmState.currentLine = node;
    // Parsing into a scratch cell keeps a faulty line from touching the core; cells written for
    // earlier lines stay even when the result is -1.
    sim::Instruction scratch = sim::fillInstruction;
    parseInstruction(node->text.c_str(), scratch);
    if (asmState.errorCount != 0 || !sim::isInstructionCode(asmState.currentOpcode, options.extensionOn()))
      continue;
    int32_t aValue = 0, bValue = 0;
    if (evaluate(asmState.aOperandText, aValue) != 0 ||
        evaluate(asmState.bOperandText, bValue) != 0) {
      report(MSG_BAD_EXPRESSION, node);
      continue;
    }
    cellAt->opcode = scratch.opcode;
    cellAt->aMode = scratch.aMode;
    cellAt->bMode = scratch.bMode;
    cellAt->aValue = normalize(aValue);
    cellAt->bValue = normalize(bValue);
    cellAt->flags = asmState.traceState != 0 ? 1 : 0;
    ++asmState.instrCounter;
    ++address;
    ++cellAt;
    // destination is the cell at first, so destination - first is cell 0. In a core of 8000, three
    // cells from 7998 go to 7998, 7999 and 0; address ends at 1, and 1 - 7998 normalizes to 3.
    if (address >= size) {
      address = 0;
      cellAt = destination - first;
    }
  }
  freeList(EXPANDED_LINES);
  // The source lines stay until the next whole-file assembly: EQU texts
  // defined here keep pointing at them.
  asmState.currentLine = nullptr;
  if (asmState.errorCount != 0) return -1;
  return normalize(int64_t{address} - first);
}

void Assembler::definePredefined() {
  const struct {
    const char* name;
    int64_t value;
  } constants[] = {
      {"CORESIZE", options.CORESIZE},       {"MAXPROCESSES", options.MAXPROCESSES},
      {"MAXCYCLES", options.MAXCYCLES},     {"MAXLENGTH", options.MAXLENGTH},
      {"MINDISTANCE", options.MINDISTANCE}, {"VERSION", 80},
      {"WARRIORS", options.WARRIORS},       {"ROUNDS", options.ROUNDS},
      {"PSPACESIZE", options.PSPACESIZE},
  };
  // The ninth exists only in the extended dialect; defined last, it leads the label chart.
  const int count = options.extensionOn() ? 9 : 8;
  for (int i = 0; i < count; ++i) {
    const auto& constant = constants[i];
    Symbol* symbol = newSymbol(SYMBOL_TEXT);
    setNames(symbol, newSymbolName(constant.name, nullptr));
    char digits[32];
    // The constants are kept as decimal text, like an EQU, and hold the options as they are at
    // this call.
    std::snprintf(digits, sizeof digits, "%lu", static_cast<unsigned long>(constant.value));
    symbol->text = std::make_unique<LineNode>();
    symbol->text->text = digits;
  }
}

int Assembler::assembleFile(const char* sourceName, int index, std::FILE* source) {
  try {
    // outOfMemory leaves by throwing base::Abort from inside the inner handler; a handler beside
    // it on the same try would not catch that, hence the outer try.
    try {
      return assembleWhole(sourceName, index, source);
    } catch (const std::bad_alloc&) {
      outOfMemory();
    }
  } catch (const base::Abort& end) {
    runStatus = end.status;
    return end.status;
  }
}

// Unlike assembleFile, this lets base::Abort through, so the caller has to catch it.
int Assembler::assembleText(char* text, sim::Instruction* destination, int32_t address) {
  try {
    return assembleLine(text, destination, address);
  } catch (const std::bad_alloc&) {
    outOfMemory();
  }
}

}  // namespace korvo::assembler
