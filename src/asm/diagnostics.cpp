// asm/diagnostics.cpp - report, the distinct-message table, summary and listings.
#include "asm/diagnostics.h"

#include <cstdio>

#include "asm/assembler.h"
#include "base/status.h"
#include "messages/messages.h"
#include "messages/output.h"

namespace korvo::assembler {

namespace text = msg::assembler;

void Assembler::outOfMemory() {
  releaseSymbolTable();
  std::fputs(text::mallocFails, io::err());
  throw base::Abort{base::STATUS_NO_MEMORY};
}

void Assembler::internalError() {
  std::fprintf(io::out(), text::internalError, text::unitName, 828);
  throw base::Abort{base::STATUS_ASSEMBLY};
}

void Assembler::resetDiagnostics() {
  asmState.errorCount = 0;
  asmState.warningCount = 0;
  asmState.distinctCount = 0;
}

// Every message sets runStatus, warnings included; parseInstruction clears it first and reads it
// back to learn whether the parse already complained. With a null line there is no line number to
// compare, so such a message is printed each time.
void Assembler::report(int code, const LineNode* line, const char* argument) {
  runStatus = 3;
  if (code == MSG_NO_MEMORY) outOfMemory();
  const text::Diagnostic& entry = text::diagnostics[code];
  // Composed only once it is printed: a repeat costs a count, not a format.
  char composed[256];
  auto compose = [&] {
    if (code == MSG_LIMIT) {
      std::snprintf(composed, sizeof composed, entry.text, MAXGENERATED);
    } else {
      std::snprintf(composed, sizeof composed, entry.text, argument);
    }
  };
  // The totals grow before repeats are looked for, so a message printed once but raised five times
  // still adds five to its count. Any kind other than 'E' counts as a warning.
  bool error = entry.kind == 'E';
  if (error) {
    ++asmState.errorCount;
  } else {
    ++asmState.warningCount;
  }
  const char* kind = error ? text::errorKind : text::warningKind;
  if (line) {
    // The number and text shown are those of the source line, not of the expanded one, so a node
    // without a source cannot be reported on. expandText keeps currentLine off such nodes for this
    // reason.
    if (!line->source) internalError();
    uint32_t number = line->source->lineNumber;
    for (int i = 0; i < asmState.distinctCount; ++i) {
      DistinctEntry& seen = asmState.distinct[i];
      if (seen.code == static_cast<uint32_t>(code) && seen.lineNumber == number) {
        ++seen.repeats;
        return;
      }
    }
    compose();
    std::fputs(kind, io::err());
    std::fprintf(io::err(), text::inLine, static_cast<int>(number), line->source->text.c_str());
    std::fprintf(io::err(), text::indented, composed);
    asmState.distinct[asmState.distinctCount++] = {static_cast<uint32_t>(code), number, 1};
    // Tested right after the entry is added, so distinctCount never indexes past the table. The
    // message that fills it is still printed before the abort.
    if (asmState.distinctCount == MAXDISTINCT) {
      std::fputs(text::tooManyMessages, io::err());
      throw base::Abort{base::STATUS_ASSEMBLY};
    }
  } else {
    compose();
    std::fprintf(io::err(), text::withoutLine, kind);
    std::fprintf(io::err(), text::indented, composed);
  }
}

// sourceName must not be null; an empty one selects the heading made from name and author.
void Assembler::printSummary(const char* sourceName, const char* name, const char* author) {
  bool any = asmState.errorCount + asmState.warningCount > 0;
  if (any) {
    if (sourceName[0] != 0) {
      std::fprintf(io::err(), text::sourceFile, sourceName);
    } else {
      std::fprintf(io::err(), text::sourceStdin, name, author);
    }
  }
  if (asmState.errorCount > 0) std::fprintf(io::err(), text::errorCount, asmState.errorCount);
  if (asmState.warningCount > 0) std::fprintf(io::err(), text::warningCount, asmState.warningCount);
  // Runs from the newest entry to the oldest; with three entries i takes 2, 1, 0, and with none
  // the body is not entered.
  for (int i = asmState.distinctCount; i-- > 0;) {
    const DistinctEntry& seen = asmState.distinct[i];
    if (seen.repeats > 1)
      std::fprintf(io::err(), text::duplicates, static_cast<int>(seen.lineNumber),
                   static_cast<int>(seen.repeats));
  }
  // Only the table of distinct messages is emptied here. The error and warning totals stay until
  // resetDiagnostics.
  asmState.distinctCount = 0;
  if (any) std::fputs("\n", io::err());
}

void Assembler::listPass(const LineNode* list) {
  std::fprintf(io::err(), text::afterPass, asmState.passNumber);
  std::fputs(text::passHeading, io::err());
  for (const LineNode* node = list; node; node = node->next.get())
    std::fprintf(io::err(), text::passLine, node->source ? static_cast<int>(node->source->lineNumber) : 0,
                 node->text.c_str());
  std::fputs(text::endOfPass, io::err());
}

void Assembler::listSymbols() {
  std::fputs(text::labelReferences, io::err());
  for (const Symbol* symbol = asmState.symbols.get(); symbol; symbol = symbol->next.get()) {
    std::fputs(text::groupLabels, io::err());
    if (!symbol->names) {
      std::fputs(text::noNames, io::err());
    } else {
      for (const SymbolName* n = symbol->names.get(); n; n = n->next.get()) {
        std::fputs(n->name.c_str(), io::err());
        std::fputs(" ", io::err());
      }
      std::fputs("\n", io::err());
    }
    std::fputs(text::reference, io::err());
    if (symbol->kind == SYMBOL_TEXT) {
      std::fputs(text::textKind, io::err());
      std::fputs("\n", io::err());
      // A text symbol can hold several lines, one for each EQU continuation that defineText
      // collected.
      for (const LineNode* line = symbol->text.get(); line; line = line->next.get()) {
        std::fputs(line->text.c_str(), io::err());
        std::fputs("\n", io::err());
      }
      std::fputs("\n", io::err());
    } else {
      std::fputs(symbol->kind == SYMBOL_LABEL ? text::labelKind : text::counterKind, io::err());
      std::fprintf(io::err(), text::chartValue, symbol->value);
    }
  }
  std::fputs(text::endOfChart, io::err());
}

}  // namespace korvo::assembler
