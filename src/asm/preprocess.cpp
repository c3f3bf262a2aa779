// asm/preprocess.cpp - the line expander of pass 1 and its line loop.
#include "asm/preprocess.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "asm/diagnostics.h"
#include "asm/directives.h"
#include "asm/evaluate.h"
#include "asm/scanner.h"
#include "asm/state.h"
#include "asm/assembler.h"
#include "messages/messages.h"
#include "messages/output.h"
#include "sim/core.h"

namespace korvo::assembler {

namespace {

// Mode 2: operands, FOR counts and ;assert conditions; 4: ORG/END operands.
constexpr int MODE_START = 0, MODE_LABELS = 1, MODE_OPERANDS = 2, MODE_ABSOLUTE = 4;

// True while the line has shown nothing but labels, so a name may still be declared and an opcode,
// EQU, FOR or ROF may still follow.
bool declaration(int mode) { return mode <= MODE_LABELS; }

}  // namespace

// out must hold 256 bytes. With 250 characters in it, a token of 5 fits exactly, but the same
// token with a blank is refused and out stays as it was.
bool Assembler::appendOut(char* out, const char* token, bool spaced) {
  size_t length = std::strlen(out), add = std::strlen(token);
  if (length + add + (spaced ? 1 : 0) > TEXT_LIMIT) {
    report(MSG_OVERFLOW, asmState.currentLine);
    return false;
  }
  std::memcpy(out + length, token, add);
  length += add;
  if (spaced) out[length++] = ' ';
  out[length] = 0;
  return true;
}

// instrCounter is not reset between passes, so the instructions are counted from the pass's start.
// The second test stops FOR blocks that hold no instruction and would never move the first.
bool Assembler::limitReached() {
  return asmState.instrCounter - asmState.passStartCounter > MAXGENERATED ||
         asmState.linesExpanded > EXPANDED_LINE_LIMIT;
}

void Assembler::storeLine(const char* out, SourceLine* source) {
  appendLine(out, source, asmState.targetList);
  // expandOpcode raises the state from 2 to 3 for an instruction; dropping it after the line is
  // appended limits it to that one line.
  if (asmState.traceState == 3) asmState.traceState = 0;
}

int Assembler::commentLine(const char* text, uint8_t pos, char* out) {
  if (asmState.skipDepth > 0) return EXPAND_NOTHING;
  char word[256];
  // The word is read through a copy of the position, because readDirective needs to start from the
  // original one.
  uint8_t after = pos;
  scanToken(text, after, word);
  upcase(word);
  if (std::strcmp(word, "ASSERT") != 0) {
    readDirective(text, pos, asmState.currentLine);
    return EXPAND_NOTHING;
  }
  // The condition is expanded like an operand, so names and counters work in it. out serves only
  // as scratch: EXPAND_NOTHING keeps runLines from storing it.
  expandLine(text + after, out, MODE_OPERANDS);
  if (asmState.lineGivenUp) return EXPAND_NOTHING;
  if (options.verboseAssembly) std::fprintf(io::err(), msg::assembler::assertParameter, out);
  int32_t value = 0;
  if (evaluate(out, value) != 0) {
    report(MSG_INVALID_ASSERT, asmState.currentLine);
  } else {
    // Cleared for a condition that can be evaluated, even if it then fails; an invalid one leaves
    // the flag as it was.
    asmState.assertMissing = false;
    if (value == 0) report(MSG_ASSERT_FAILS, asmState.currentLine);
  }
  return EXPAND_NOTHING;
}

// The labels waiting in front of EQU become the names of one text symbol. Afterwards currentLine
// stands on the last line used up, which is where runLines goes on from.
int Assembler::defineText(const char* rest) {
  if (!asmState.pendingLabels) {
    report(MSG_APPEND_UNDEFINED, asmState.currentLine);
    return EXPAND_EQU;
  }
  Symbol* symbol = newSymbol(SYMBOL_TEXT);
  setNames(symbol, std::move(asmState.pendingLabels));
  asmState.pendingCount = 0;
  symbol->text = std::make_unique<LineNode>();
  LineNode* tail = symbol->text.get();
  tail->text = rest;
  tail->source = asmState.currentLine->source;
  // Continuation lines start with EQU; directive lines between them are
  // obeyed in place, as anywhere else in pass 1.
  while (LineNode* next = asmState.currentLine->next.get()) {
    char token[256];
    uint8_t pos = 0;
    TokenKind kind = scanToken(next->text.c_str(), pos, token);
    upcase(token);
    if (kind == TOKEN_COMMENT) {
      asmState.currentLine = next;
      ++asmState.linesExpanded;
      char scratch[256] = "";
      expandLine(next->text.c_str(), scratch, MODE_START);
    } else if (kind == TOKEN_IDENT && std::strcmp(token, "EQU") == 0) {
      asmState.currentLine = next;
      ++asmState.linesExpanded;
      tail->next = std::make_unique<LineNode>();
      tail = tail->next.get();
      tail->text = next->text.c_str() + pos;
      tail->source = next->source;
    } else {
      // The line looked at has not become currentLine, so the line loop still reads it in full.
      break;
    }
  }
  return EXPAND_EQU;
}

int Assembler::runFor(const char* rest) {
  std::unique_ptr<SymbolName> counterName;
  if (asmState.pendingLabels) {
    // The list is newest first, so its head is the name written nearest to FOR. In "a b FOR 3", b
    // becomes the counter and a is attached as an ordinary label.
    counterName = std::move(asmState.pendingLabels);
    asmState.pendingLabels = std::move(counterName->next);
    attachPendingLabels();
    asmState.pendingCount = 0;
  }
  char countText[256] = "";
  expandLine(rest, countText, MODE_OPERANDS);
  // A count given up part-way is no count: the block is left out.
  if (asmState.lineGivenUp) {
    // The body is still read but not obeyed. expandLine adds 1 for each inner FOR and takes 1 off
    // for each ROF: 1, then 2 and 1 around an inner block, then 0 at this block's own ROF.
    ++asmState.skipDepth;
    return EXPAND_FOR;
  }
  if (options.verboseAssembly) std::fprintf(io::err(), msg::assembler::forParameter, countText);
  int32_t count = 0;
  if (evaluate(countText, count) != 0) {
    report(MSG_BAD_EXPRESSION, asmState.currentLine);
    return EXPAND_FOR;
  }
  // A block that cannot start because the pass has grown too large is left
  // out like a block of count 0.
  if (count <= 0 || limitReached()) {
    ++asmState.skipDepth;
    return EXPAND_FOR;
  }
  Symbol* counter = newSymbol(SYMBOL_COUNTER);
  counter->value = 1;
  counter->busy = 1;
  if (counterName) setNames(counter, std::move(counterName));
  // At the depth of the running line loop the block is only announced, and runLines turns it into
  // a frame. A FOR reached through an EQU text lies deeper and is repeated below by recursion.
  if (asmState.expansionDepth == asmState.directDepth) {
    // Repeated by the line loop itself, so deep nests cost no stack.
    asmState.startedFor = {asmState.currentLine, counter, count};
    return EXPAND_FOR;
  }
  LineNode* forLine = asmState.currentLine;
  while (asmState.continueExpansion && counter->value <= count && !asmState.lineGivenUp) {
    // With block set, the call returns at the ROF that closes this block, so each call is one
    // round.
    runLines(forLine->next.get(), true);
    ++counter->value;
    if (limitReached()) break;
  }
  // The counter's name ends with its block, so a later block can use it again.
  removeSymbol(counter);
  return EXPAND_FOR;
}

// Expands each line of the text in place of the name. Earlier lines that come out complete are
// stored here, while the last is left in out for the caller.
int Assembler::expandText(Symbol* symbol, char* out, int mode, bool spaced) {
  if (asmState.lineGivenUp) return EXPAND_ERROR;
  // This limit covers the whole pass and ends it through continueExpansion; the one for lineSteps
  // gives up only the source line being expanded. Both messages name lineStart, the line that set
  // the expansion going.
  if (++asmState.passSteps > PASS_STEP_LIMIT) {
    asmState.lineGivenUp = true;
    asmState.continueExpansion = false;
    report(MSG_PASS_STEPS, asmState.lineStart);
    return EXPAND_ERROR;
  }
  if (++asmState.lineSteps > LINE_STEP_LIMIT) {
    asmState.lineGivenUp = true;
    report(MSG_LINE_STEPS, asmState.lineStart);
    return EXPAND_ERROR;
  }
  if (asmState.expansionDepth >= TEXT_NESTING_LIMIT) {
    report(MSG_OVERFLOW, asmState.currentLine);
    return EXPAND_ERROR;
  }
  // From here to the end there is no early return, so busy, the depth and currentLine are always
  // put back.
  symbol->busy = 1;
  LineNode* saved = asmState.currentLine;
  ++asmState.expansionDepth;
  int status = mode;
  for (LineNode* node = symbol->text.get(); node; node = node->next.get()) {
    // The predefined constants' lines have no source line of their own: their
    // messages name the line that used the constant.
    if (node->source) asmState.currentLine = node;
    ++asmState.linesExpanded;
    // The first line carries on in the mode of the line that used the name; the following lines
    // stand on their own.
    status = expandLine(node->text.c_str(), out, node == symbol->text.get() ? mode : MODE_START);
    // Leaving before the store keeps the last line in out, so the rest of the using line can join
    // it. For a text of two DAT lines, the first is stored here and the second by runLines.
    if (!node->next || !asmState.continueExpansion) break;
    if (asmState.skipDepth == 0 && status == EXPAND_LINE) storeLine(out, node->source);
    out[0] = 0;
  }
  asmState.currentLine = saved;
  --asmState.expansionDepth;
  if (spaced && std::strlen(out) < TEXT_LIMIT) std::strcat(out, " ");
  symbol->busy = 0;
  return status;
}

// Reads lines until the list ends, the pass stops or, for a block, its ROF comes. Open FOR blocks
// are kept on a stack of frames, and repeating one only moves line back.
void Assembler::runLines(LineNode* line, bool block) {
  std::vector<ForFrame> frames;
  int savedDirect = asmState.directDepth;
  // Tells runFor which FORs this loop can repeat itself. The outer loop's depth is restored at the
  // end.
  asmState.directDepth = asmState.expansionDepth;
  while (asmState.continueExpansion) {
    if (!line) {
      if (block || !frames.empty()) {
        report(MSG_UNCLOSED_ROF, nullptr);
        asmState.continueExpansion = false;
      }
      break;
    }
    // Only a line of the pass itself starts a new step budget; blocks run from inside a text share
    // that of the line that led to them.
    if (asmState.expansionDepth == 0) {
      asmState.lineSteps = 0;
      asmState.lineStart = line;
      asmState.lineGivenUp = false;
    } else if (asmState.lineGivenUp) {
      break;  // a block inside the line given up
    }
    asmState.currentLine = line;
    char out[256] = "";
    ++asmState.linesExpanded;
    int status = expandLine(line->text.c_str(), out, MODE_START);
    if (asmState.startedFor.counter) {
      frames.push_back(asmState.startedFor);
      // Must be cleared once taken, or the next line would push the same block again.
      asmState.startedFor = {};
    } else if (status == EXPAND_LINE) {
      storeLine(out, asmState.currentLine->source);
    } else if (status == EXPAND_ROF) {
      if (!frames.empty()) {
        ForFrame& frame = frames.back();
        // The counter starts at 1. With a count of 3, the first two ROFs raise it to 2 and 3 and
        // jump back; the third makes it 4 and the block is closed.
        ++frame.counter->value;
        if (asmState.continueExpansion && frame.counter->value <= frame.count && !limitReached()) {
          line = frame.forLine->next.get();
          continue;
        }
        removeSymbol(frame.counter);
        frames.pop_back();
      } else if (block) {
        break;
      } else {
        report(MSG_UNOPENED_FOR, asmState.currentLine);
      }
    }
    // Goes on from currentLine and not from line, because defineText may have consumed
    // continuation lines.
    line = asmState.currentLine->next.get();
  }
  // Blocks are still open here when END or a limit stopped the pass, and their counters must not
  // stay in the symbol table.
  for (size_t i = frames.size(); i-- > 0;) removeSymbol(frames[i].counter);
  asmState.directDepth = savedDirect;
}

// The opcode with the characters glued to it (".ab") as written, then its
// operands; the line ends there, and an instruction counts.
int Assembler::expandOpcode(sim::Opcode opcode, const char* word, const char* text, uint8_t pos, char* out) {
  char opcodeText[260];
  size_t length = std::strlen(word);
  std::memcpy(opcodeText, word, length);
  while (text[pos] != 0 && !isSpace(static_cast<unsigned char>(text[pos])))
    opcodeText[length++] = text[pos++];
  if (isSpace(static_cast<unsigned char>(text[pos]))) opcodeText[length++] = ' ';
  opcodeText[length] = 0;
  if (!appendOut(out, opcodeText, false)) return EXPAND_ERROR;
  const bool instruction = sim::isInstructionCode(opcode, options.extensionOn());
  // Operands are expanded before instrCounter moves on, so label distances are measured from this
  // instruction. Other opcodes get the labels' plain values.
  int status = expandLine(text + pos, out, instruction ? MODE_OPERANDS : MODE_ABSOLUTE);
  if (status == EXPAND_ERROR) return EXPAND_ERROR;
  // Labels are attached while instrCounter still has this line's own value.
  attachPendingLabels();
  if (instruction) {
    ++asmState.instrCounter;
    if (asmState.traceState == 2) asmState.traceState = 3;
  }
  // The status is still EXPAND_LINE, so the END line itself is stored before the loops stop.
  if (opcode == sim::OP_END) asmState.continueExpansion = false;
  return EXPAND_LINE;
}

// name&counter&counter...: each counter's value in two digits joins the name.
// A part that is no counter is reported, and the part after it ends the chain.
void Assembler::joinCounters(const char* text, uint8_t& pos, char* name) {
  bool failed = false;
  while (text[pos] == '&' && isLetter(static_cast<unsigned char>(text[pos + 1]))) {
    ++pos;
    char part[256];
    if (scanToken(text, pos, part) != TOKEN_IDENT || failed) break;
    Symbol* counter = findSymbol(part);
    if (counter && counter->kind == SYMBOL_COUNTER) {
      char digits[16];
      // With a counter at 3, "loop&i" becomes "loop03"; from 100 on, three digits are written.
      std::snprintf(digits, sizeof digits, "%02u", static_cast<unsigned>(counter->value));
      if (std::strlen(name) + std::strlen(digits) > TEXT_LIMIT) {
        report(MSG_OVERFLOW, asmState.currentLine);
      } else {
        std::strcat(name, digits);
      }
    } else {
      report(MSG_CONCATENATE, asmState.currentLine, part);
      failed = true;
    }
  }
}

// Walks the line token by token, with mode telling how far it has come: labels may be declared
// until an opcode is found, and after that tokens are copied or replaced into out. The result
// tells runLines whether to store the line.
int Assembler::expandLine(const char* text, char* out, int mode) {
  uint8_t pos = 0;
  char token[256];
  for (;;) {
    if (asmState.lineGivenUp) return EXPAND_ERROR;
    TokenKind kind = scanToken(text, pos, token);
    // A line holding only labels ends here, and the labels stay pending until a later opcode, EQU
    // or FOR takes them.
    if (kind == TOKEN_END) return mode;
    if (kind == TOKEN_COMMENT) {
      if (mode != MODE_START) return mode;
      return commentLine(text, pos, out);
    }
    if (kind != TOKEN_IDENT) {
      if (asmState.skipDepth > 0) return EXPAND_NOTHING;
      if (declaration(mode)) {
        report(MSG_IMPROPER_TOKEN, asmState.currentLine, token);
        return EXPAND_ERROR;
      }
      if (!appendOut(out, token, false)) return EXPAND_ERROR;
      continue;
    }
    char word[256];
    std::strcpy(word, token);
    upcase(word);
    if (std::strcmp(word, "ROF") == 0) {
      if (asmState.skipDepth > 0) {
        --asmState.skipDepth;
        // Within a skipped block this status only means that the line is finished; no message goes
        // with it.
        return EXPAND_ERROR;
      }
      if (declaration(mode)) return EXPAND_ROF;
      report(MSG_IMPROPER, asmState.currentLine, token);
      return EXPAND_ERROR;
    }
    if (std::strcmp(word, "FOR") == 0) {
      if (asmState.skipDepth > 0) {
        ++asmState.skipDepth;
        return EXPAND_ERROR;
      }
      if (declaration(mode)) return runFor(text + pos);
      report(MSG_IMPROPER, asmState.currentLine, token);
      return EXPAND_ERROR;
    }
    // Compared as written, unlike the other words, so "curline" in small letters is an ordinary
    // name.
    if (std::strcmp(token, "CURLINE") == 0) {
      if (asmState.skipDepth > 0) return EXPAND_NOTHING;
      if (declaration(mode)) {
        report(MSG_TEXT, asmState.currentLine, msg::assembler::curlineReserved);
        return EXPAND_ERROR;
      }
      char number[16];
      std::snprintf(number, sizeof number, "%d", asmState.instrCounter);
      if (!appendOut(out, number, isSpace(static_cast<unsigned char>(text[pos])))) return EXPAND_ERROR;
      continue;
    }
    if (std::strcmp(word, "EQU") == 0) {
      if (asmState.skipDepth > 0) return EXPAND_NOTHING;
      if (declaration(mode)) return defineText(text + pos);
      report(MSG_IMPROPER, asmState.currentLine, token);
      return EXPAND_ERROR;
    }
    const bool extension = options.extensionOn();
    // Opcodes are looked up before symbols, so an opcode's name cannot serve as a label.
    const sim::Opcode opcode = sim::findOpcode(word, extension);
    if (opcode != sim::OP_NONE) {
      if (asmState.skipDepth > 0) return EXPAND_NOTHING;
      if (!declaration(mode)) {
        report(MSG_IMPROPER, asmState.currentLine, token);
        return EXPAND_ERROR;
      }
      return expandOpcode(opcode, word, text, pos, out);
    }

    // Any other name: a symbol, or a new label.
    if (asmState.skipDepth > 0) {
      // Names in a skipped block are passed over, but the scan goes on so that the FOR in "i FOR
      // 3" is still counted.
      mode = MODE_START;
      continue;
    }
    char name[256];
    std::strcpy(name, token);
    joinCounters(text, pos, name);
    bool spaced = isSpace(static_cast<unsigned char>(text[pos]));
    Symbol* symbol = findSymbol(name);
    if (!symbol) {
      if (declaration(mode)) {
        // A label over the limit is reported and dropped, and the rest of the line is still
        // expanded.
        if (asmState.pendingCount >= PENDING_LIMIT) {
          report(MSG_TOO_MANY_LABELS, asmState.currentLine, name);
        } else {
          // Each new name goes to the front of the list; runFor relies on this to find the
          // counter's name.
          asmState.pendingLabels = newSymbolName(name, std::move(asmState.pendingLabels));
          ++asmState.pendingCount;
        }
        if (text[pos] == ':') ++pos;
        mode = MODE_LABELS;
        continue;
      }
      // An unknown name is copied as it is. It may be defined further down, and symbolRule looks
      // it up again when the expanded line is parsed.
      if (!appendOut(out, name, spaced)) return EXPAND_ERROR;
      continue;
    }
    if (symbol->kind == SYMBOL_TEXT) {
      if (symbol->busy) {
        report(MSG_RECURSIVE, asmState.currentLine, name);
        return EXPAND_ERROR;
      }
      // The text's result becomes the mode: after a text of labels this line still looks for an
      // opcode, and after a whole instruction EXPAND_LINE is passed on when the line ends.
      mode = expandText(symbol, out, mode, spaced);
      continue;
    }
    if (declaration(mode)) {
      report(MSG_REDEFINITION, asmState.currentLine, name);
      return EXPAND_ERROR;
    }
    char number[32];
    if (symbol->kind == SYMBOL_COUNTER) {
      // Two digits as in joined names; the evaluator reads "07" as decimal 7.
      std::snprintf(number, sizeof number, "%02u", static_cast<unsigned>(symbol->value));
    } else {
      int64_t value = mode == MODE_ABSOLUTE ? symbol->value
                                            : int64_t{symbol->value} - asmState.instrCounter;
      std::snprintf(number, sizeof number, "%lld", static_cast<long long>(value));
    }
    if (!appendOut(out, number, spaced)) return EXPAND_ERROR;
  }
}

// Each pass reads one of the two lists and writes the other, which is emptied first. instrCounter
// is only noted and not reset here, so the caller has to set it.
void Assembler::expandLines(int list) {
  asmState.targetList = 1 - list;
  freeList(asmState.targetList);
  asmState.continueExpansion = true;
  asmState.skipDepth = 0;
  asmState.passStartCounter = asmState.instrCounter;
  asmState.linesExpanded = 0;
  asmState.expansionDepth = 0;
  asmState.directDepth = 0;
  asmState.startedFor = {};
  asmState.lineGivenUp = false;
  asmState.passSteps = 0;
  runLines(asmState.lists[list].head.get(), false);
}

}  // namespace korvo::assembler
