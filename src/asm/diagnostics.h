// asm/diagnostics.h - the one way every assembler message is counted and
// printed, the closing summary, and the listings of verbose assembly.
#pragma once
#include "asm/assembler.h"
#include "asm/state.h"

namespace korvo::assembler {

enum MessageCode : int {
  MSG_OVERFLOW = 0, MSG_BAD_88 = 1, MSG_IMPROPER_TOKEN = 2, MSG_SYNTAX = 3,
  MSG_UNDEFINED = 4, MSG_INVALID_88 = 5, MSG_INCOMPLETE = 6, MSG_BAD_EXPRESSION = 7,
  MSG_MISSING = 8, MSG_RECURSIVE = 9, MSG_APPEND_UNDEFINED = 10,
  MSG_TOO_MANY_INSTRUCTIONS = 11, MSG_IMPROPER = 12, MSG_EXTRA_TOKENS = 13,
  MSG_NO_INSTRUCTIONS = 14, MSG_REDEFINITION = 16, MSG_UNCLOSED_ROF = 17,
  MSG_UNOPENED_FOR = 18, MSG_TOO_MANY_LABELS = 20, MSG_ASSERT_FAILS = 21,
  MSG_MISSING_ASSERT = 22, MSG_INVALID_ASSERT = 23, MSG_LIMIT = 24, MSG_OPEN = 25,
  MSG_CONCATENATE = 27, MSG_DISCARD_LABELS = 28, MSG_OUTSIDE = 29, MSG_ORG_AND_END = 30,
  MSG_READ = 31, MSG_NO_MEMORY = 32, MSG_TEXT = 33, MSG_SOURCE_TOO_LONG = 34,
  MSG_SECOND_PIN = 35, MSG_LINE_STEPS = 36,
  MSG_PASS_STEPS = 37,
};


}  // namespace korvo::assembler
