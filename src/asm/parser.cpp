// asm/parser.cpp - the instruction parser's state table and encoder.
#include "asm/parser.h"

#include <cstdio>
#include <cstring>

#include "asm/diagnostics.h"
#include "asm/scanner.h"
#include "asm/assembler.h"
#include "asm/state.h"
#include "messages/messages.h"

namespace korvo::assembler {

using sim::Instruction;
namespace text = msg::assembler;

namespace {

// These are the states in which the operand to come has no text yet. Clearing the flag there makes
// it speak for the last operand begun: in "MOV 1," the 1 sets it, the comma clears it again, and
// parseInstruction finds it false at the end and reports a syntax error.
bool clearsFilled(int state) {
  return state == STATE_OPCODE || state == STATE_AFTER_OPCODE || state == STATE_MODIFIER ||
         state == STATE_AFTER_MODIFIER || state == STATE_AFTER_COMMA;
}

}  // namespace

// Appends to the operand text of state; false (after the message) when it would
// pass 255 characters.
bool Assembler::appendOperand(int state, const char* token, bool space) {
  char* operand = state == STATE_A_OPERAND ? asmState.aOperandText : asmState.bOperandText;
  size_t length = std::strlen(operand), add = std::strlen(token) + (space ? 1 : 0);
  // The blank counts towards the limit too. On overflow nothing is appended, so the operand keeps
  // the text it had.
  if (length + add > TEXT_LIMIT) {
    report(MSG_OVERFLOW, asmState.currentLine);
    return false;
  }
  appendText(operand, token);
  if (space) appendText(operand, " ");
  asmState.operandFilled = true;
  return true;
}

bool Assembler::extension() { return options.extensionOn(); }

bool Assembler::currentIsInstruction() { return sim::isInstructionCode(asmState.currentOpcode, extension()); }

const char* Assembler::currentName() { return sim::opcodeName(asmState.currentOpcode); }

// The extended dialect's mode characters, which the scanner reads as an
// operator ('*') or as other characters ('{', '}'); MODE_DIRECT when the
// token is none of them or the extension is off.
uint8_t Assembler::extendedMode(TokenKind kind, const char* token) {
  if (!extension() || token[1] != 0) return sim::MODE_DIRECT;
  if (kind == TOKEN_OPERATOR && token[0] == '*') return sim::MODE_A_INDIRECT;
  if (kind == TOKEN_OTHER && token[0] == '{') return sim::MODE_A_PREDECREMENT;
  if (kind == TOKEN_OTHER && token[0] == '}') return sim::MODE_A_POSTINCREMENT;
  return sim::MODE_DIRECT;
}

void Assembler::missing(const char* what) { report(MSG_MISSING, asmState.currentLine, what); }

void Assembler::improper(const char* token) { report(MSG_IMPROPER, asmState.currentLine, token); }

// out needs no bounds check: the opcode's rule adds at most one problem, the modifier one and the
// post-increment modes one, which makes three at the most.
int rule88Problems(const sim::OpcodeRow& row, int modifier, int aMode, int bMode, Rule88Problem (&out)[3]) {
  int count = 0;
  auto add = [&](int code, const char* format, const char* argument) {
    out[count].code = code;
    std::snprintf(out[count].argument, sizeof out[count].argument, format, argument);
    ++count;
  };
  switch (row.rule88) {
    case sim::RULE88_B_NOT_IMMEDIATE:
      if (bMode == sim::MODE_IMMEDIATE) add(MSG_INVALID_88, text::proper88Move, row.name);
      break;
    case sim::RULE88_ABSENT:
      add(MSG_BAD_88, "%s", row.name);
      break;
    case sim::RULE88_A_NOT_IMMEDIATE:
      if (aMode == sim::MODE_IMMEDIATE) add(MSG_INVALID_88, text::proper88Jump, row.name);
      break;
    case sim::RULE88_DATA_MODES: {
      auto allowed = [](int mode) {
        return mode == sim::MODE_IMMEDIATE || mode == sim::MODE_PREDECREMENT;
      };
      if (!allowed(aMode) || !allowed(bMode)) add(MSG_INVALID_88, "%s", text::proper88Data);
      break;
    }
    case sim::RULE88_ANY:
      break;
  }
  if (modifier != 7) add(MSG_BAD_88, "%s", text::modifierToken);
  if (aMode == sim::MODE_POSTINCREMENT || bMode == sim::MODE_POSTINCREMENT)
    add(MSG_BAD_88, "%s", text::postIncrementToken);
  return count;
}

// Call it only once currentIsInstruction holds, because the opcode's row is dereferenced without a
// test.
void Assembler::check88(const Instruction& ins) {
  Rule88Problem problems[3];
  const int count =
      rule88Problems(*sim::opcodeRow(asmState.currentOpcode), asmState.currentModifier, ins.aMode, ins.bMode, problems);
  for (int i = 0; i < count; ++i) report(problems[i].code, asmState.currentLine, problems[i].argument);
}

// The symbol rule; returns the state the rest of the text goes on in, or -1
// when a message ended the parse of this text.
int Assembler::symbolRule(const char* token, int state, Instruction& ins) {
  Symbol* symbol = findSymbol(token);
  if (!symbol) {
    if (token[1] != 0) {
      report(MSG_UNDEFINED, asmState.currentLine, token);
      return -1;
    }
    // A one-letter name that is no symbol may be a register of the evaluator, so it goes into the
    // operand text unchanged instead of being reported as undefined.
    if (state == STATE_A_OPERAND || state == STATE_B_OPERAND)
      return appendOperand(state, token, false) ? state : -1;
    // Adding 100 asks the caller to change state and read the same token again. STATE_A_OPERAND +
    // 100 is 104; parseTokens takes the 100 off, rescans the name in state 4, and this rule then
    // appends it.
    return state == STATE_AFTER_COMMA ? STATE_B_OPERAND + 100 : STATE_A_OPERAND + 100;
  }
  // busy is set while a symbol's text is being parsed, so meeting it again here means the text
  // refers to itself.
  if (symbol->busy) {
    report(MSG_RECURSIVE, asmState.currentLine, token);
    return -1;
  }
  char number[32];
  const char* inner;
  if (symbol->kind == SYMBOL_TEXT) {
    if (!symbol->text) internalError();
    inner = symbol->text->text.c_str();
  } else {
    // Labels become distances from the current instruction: value 5 with instrCounter at 7 gives
    // "-2". Only the operand of an opcode that is no instruction keeps the plain value. The
    // subtraction is done in 64 bits so it cannot overflow.
    bool absolute = state == STATE_B_OPERAND && !currentIsInstruction();
    int64_t value = absolute ? symbol->value
                             : static_cast<int64_t>(symbol->value) - asmState.instrCounter;
    std::snprintf(number, sizeof number, "%lld", static_cast<long long>(value));
    inner = number;
  }
  // Forward references to EQU texts are resolved here, one text inside the
  // other; the same nesting limit as in pass 1 keeps a long chain off the stack.
  if (asmState.parseDepth >= TEXT_NESTING_LIMIT) {
    report(MSG_OVERFLOW, asmState.currentLine);
    return -1;
  }
  symbol->busy = 1;
  ++asmState.parseDepth;
  parseTokens(inner, state, ins);
  --asmState.parseDepth;
  symbol->busy = 0;
  // A text used in the A operand may contain the comma. With "1, 2" the inner parse stops in
  // STATE_B_OPERAND, and the outer text has to go on from there. From the B operand there is
  // nowhere further to go.
  return state == STATE_B_OPERAND ? STATE_B_OPERAND : asmState.lastState;
}

// The remainder takes the sign of value, so a negative one is lifted by one core size: with
// CORESIZE 8000, -8003 leaves -3 and becomes 7997. CORESIZE must not be 0.
int32_t Assembler::normalize(int64_t value) {
  int64_t size = options.CORESIZE;
  int64_t r = value % size;
  if (r < 0) r += size;
  return static_cast<int32_t>(r);
}

void Assembler::parseTokens(const char* text, int state, Instruction& ins) {
  // pos has eight bits and would wrap, so text must not be longer than 255 characters.
  uint8_t pos = 0;
  char token[256];
  asmState.lastState = state;
  for (;;) {
    // A nested parse started by symbolRule overwrites lastState, so it is set afresh for each
    // token.
    asmState.lastState = state;
    if (clearsFilled(state)) asmState.operandFilled = false;
    uint8_t tokenStart = pos;
    TokenKind kind = scanToken(text, pos, token);
    bool reread = false;
    if (kind == TOKEN_END) {
      // Only a text without an opcode is reported here. Other early ends are judged by
      // parseInstruction, since a nested text may rightly stop in the middle of an instruction.
      if (state == STATE_OPCODE) missing(text::missingOpcode);
      return;
    }
    switch (state) {
      case STATE_OPCODE:
        if (kind != TOKEN_IDENT) {
          missing(text::missingOpcode);
          return;
        }
        upcase(token);
        asmState.currentOpcode = sim::findOpcode(token, extension());
        // An opcode that is no instruction goes straight to the B operand: it takes no modifier or
        // mode, and its operand ends up in bOperandText.
        state = currentIsInstruction() ? STATE_AFTER_OPCODE : STATE_B_OPERAND;
        break;
      case STATE_MODIFIER:
        if (kind != TOKEN_IDENT) {
          missing(text::missingModifier);
          return;
        }
        upcase(token);
        asmState.currentModifier = wordIndex(token, sim::modifierNames);
        // 7 stands for no modifier both here and as the starting value in parseInstruction, so an
        // unknown name must not get through as one.
        if (asmState.currentModifier == 7) {
          missing(text::missingModifier);
          return;
        }
        state = STATE_AFTER_MODIFIER;
        break;
      case STATE_AFTER_OPCODE:
      case STATE_AFTER_MODIFIER:
      case STATE_AFTER_COMMA: {
        bool afterComma = state == STATE_AFTER_COMMA;
        int operand = afterComma ? STATE_B_OPERAND : STATE_A_OPERAND;
        const uint8_t extMode = extendedMode(kind, token);
        if (extMode != sim::MODE_DIRECT) {
          if (afterComma) {
            ins.bMode = extMode;
          } else {
            ins.aMode = extMode;
          }
          state = operand;
        } else if (kind == TOKEN_IDENT) {
          int next = symbolRule(token, state, ins);
          if (next < 0) return;
          if (next >= 100) {
            state = next - 100;
            reread = true;
          } else {
            state = next;
          }
        } else if (kind == TOKEN_MODE) {
          uint8_t mode = charIndex(token[0], sim::modeChars);
          if (afterComma) {
            ins.bMode = mode;
          } else {
            ins.aMode = mode;
          }
          state = operand;
        } else if (kind == TOKEN_DOT && state == STATE_AFTER_OPCODE) {
          // The dot is accepted only directly after the opcode, so a second modifier is refused in
          // STATE_AFTER_MODIFIER.
          state = STATE_MODIFIER;
        } else if (kind == TOKEN_OPERATOR || kind == TOKEN_NUMBER) {
          state = operand;
          // The token already belongs to the operand. Reading it again in the operand state lets
          // the one branch there append it.
          reread = true;
        } else if (state == STATE_AFTER_OPCODE) {
          improper(token);
          return;
        } else {
          missing(afterComma ? text::missingBTerm : text::missingATerm);
          return;
        }
        break;
      }
      case STATE_A_OPERAND:
      case STATE_B_OPERAND:
        if (kind == TOKEN_IDENT) {
          int next = symbolRule(token, state, ins);
          if (next < 0) return;
          state = next;
        } else if (kind == TOKEN_MODE && (token[0] == '<' || token[0] == '>')) {
          // Once an operand has begun, < and > are comparisons for the evaluator and no longer
          // addressing modes; other mode characters are improper here.
          appendOperand(state, token, false);
        } else if (kind == TOKEN_OPERATOR) {
          appendOperand(state, token, false);
        } else if (kind == TOKEN_NUMBER) {
          // The blank keeps neighbouring numbers apart. "1 2" stays two numbers, which the
          // evaluator rejects; without it the text would become a valid 12.
          appendOperand(state, token, true);
        } else if (kind == TOKEN_COMMA && state == STATE_A_OPERAND) {
          state = STATE_AFTER_COMMA;
        } else {
          improper(token);
          return;
        }
        break;
      default:
        internalError();
    }
    if (reread) pos = tokenStart;
  }
}

void Assembler::parseInstruction(const char* line, Instruction& ins) {
  ins.aMode = sim::MODE_DIRECT;
  ins.bMode = sim::MODE_DIRECT;
  asmState.currentOpcode = sim::OP_NONE;  // until the opcode is read
  asmState.currentModifier = 7;
  asmState.aOperandText[0] = 0;
  asmState.bOperandText[0] = 0;
  runStatus = 0;
  parseTokens(line, STATE_OPCODE, ins);
  // For other opcodes ins.opcode is left untouched, and the results are currentOpcode and the B
  // operand text.
  if (!currentIsInstruction()) return;
  // runStatus was cleared before the parse, so a line that already got a message is not given a
  // second one for its missing operand.
  if (!asmState.operandFilled && runStatus == 0) {
    report(MSG_SYNTAX, asmState.currentLine);
  } else if (asmState.bOperandText[0] == 0) {
    switch (sim::opcodeRow(asmState.currentOpcode)->oneOperand) {
      case sim::COMPLETE_B_ZERO:
        ins.bMode = sim::MODE_DIRECT;
        std::strcpy(asmState.bOperandText, "0");
        break;
      case sim::COMPLETE_DATA:
        // The single operand is moved to B and A becomes #0: a lone "5" ends as A immediate 0 and
        // B direct 5. B has to be copied before A is overwritten.
        ins.bMode = ins.aMode;
        std::strcpy(asmState.bOperandText, asmState.aOperandText);
        ins.aMode = sim::MODE_IMMEDIATE;
        std::strcpy(asmState.aOperandText, "0");
        break;
      case sim::COMPLETE_NONE:
        report(MSG_INCOMPLETE, asmState.currentLine, currentName());
    }
  }
  // Runs after a missing operand is filled in, so the completed modes are judged, and before the
  // default modifier is chosen, because any value but 7 would be reported as a written modifier.
  if (options.icws88) check88(ins);
  if (asmState.currentModifier == 7)
    asmState.currentModifier =
        sim::defaultModifier(*sim::opcodeRow(asmState.currentOpcode), ins.aMode, ins.bMode);
  // The modifier takes the low three bits: opcode 3 with modifier 4 is stored as 28, and 28 / 8
  // and 28 % 8 give them back.
  ins.opcode = static_cast<uint8_t>(asmState.currentOpcode * 8 + asmState.currentModifier);
}

}  // namespace korvo::assembler
