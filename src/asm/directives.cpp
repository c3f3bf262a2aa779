// asm/directives.cpp - comment directives and warrior metadata.
#include "asm/directives.h"

#include <cstring>

#include "asm/assembler.h"
#include "asm/diagnostics.h"
#include "asm/scanner.h"
#include "messages/messages.h"

namespace korvo::assembler {

namespace {

// The order is fixed: readComment and readDirective choose their case by a word's position here,
// and readComment takes a position below 4 as a match.
const char* const metadataWords[] = {"NAME", "AUTHOR", "DATE", "VERSION", ""};
const char* const directiveWords[] = {"DEBUG", "TRACE", "BREAK", "ASSERT", ""};

TokenKind readWord(const char* line, uint8_t& pos, char* word) {
  TokenKind kind = scanToken(line, pos, word);
  upcase(word);
  return kind;
}

}  // namespace

int Assembler::readComment(const char* line, uint8_t pos, uint32_t lineNumber, int listIndex) {
  char word[256];
  // Reading moves a copy, because pos is still needed to measure the marker and to find the ';'
  // again.
  uint8_t end = pos;
  readWord(line, end, word);
  // The marker must follow the ';' directly: its 7 letters then end at pos + 7. The same word
  // further along is an ordinary comment.
  if (std::strcmp(word, "REDCODE") == 0 && end == pos + 7) return -1;
  const char* argument = line + skipSpace(line, end);
  sim::Warrior& warrior = warriors[asmState.currentWarrior];
  switch (wordIndex(word, metadataWords)) {
    case 0:
      // A missing name or author gets a placeholder, while date and version may stay empty. A
      // later line replaces an earlier one.
      warrior.name = argument[0] ? argument : msg::assembler::unknownName;
      return 0;
    case 1:
      warrior.author = argument[0] ? argument : msg::assembler::anonymousAuthor;
      return 0;
    case 2:
      warrior.date = argument;
      return 0;
    case 3:
      warrior.version = argument;
      return 0;
    default:
      break;
  }
  // These lines are kept with their line number and obeyed later, when readDirective meets them.
  if (wordIndex(word, directiveWords) < 4) {
    char stored[256];
    std::strncpy(stored, line + pos - 1, sizeof stored - 1);
    stored[sizeof stored - 1] = 0;
    // Stripping starts at the argument, so the directive's own leading ';' survives. For ";assert
    // X" the offset into stored is 8.
    stripComment(stored + (argument - (line + pos - 1)));
    appendLine(stored, newSourceLine(stored, lineNumber), listIndex);
  }
  return 0;
}

void Assembler::readDirective(const char* line, uint8_t pos, const LineNode* currentLine) {
  char word[256];
  readWord(line, pos, word);
  int which = wordIndex(word, directiveWords);
  if (which == 0) {  // DEBUG
    readWord(line, pos, word);
    bool off = std::strcmp(word, "OFF") == 0;
    // While this is off, later trace and break lines are ignored. Switching it off leaves the
    // moveable choice as it was.
    asmState.debugDirectives = !off;
    if (off) return;
    bool fixed = std::strcmp(word, "STATIC") == 0;
    if (moveable != nullptr) *moveable = fixed ? 0 : 1;
    if (fixed) return;
    // An unknown word draws a message, but the directive has taken effect by then, as if the word
    // were absent.
    if (word[0] != 0) report(MSG_EXTRA_TOKENS, currentLine, line);
  } else if (which == 1) {  // TRACE
    if (!asmState.debugDirectives) return;
    readWord(line, pos, word);
    asmState.traceState = std::strcmp(word, "OFF") == 0 ? 0 : 1;
    if (asmState.traceState == 1 && word[0] != 0) report(MSG_EXTRA_TOKENS, currentLine, line);
  } else if (which == 2) {  // BREAK
    if (!asmState.debugDirectives) return;
    readWord(line, pos, word);
    // traceState has three values: 0 for off, 1 for trace and 2 for break, so the later of two
    // directives wins.
    asmState.traceState = 2;
    if (word[0] != 0) report(MSG_EXTRA_TOKENS, currentLine, line);
  }
}

}  // namespace korvo::assembler
