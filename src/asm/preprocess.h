// asm/preprocess.h - pass 1: the line expander that declares labels, defines
// EQU texts, substitutes symbols, joins names with '&', replaces CURLINE,
// unrolls FOR/ROF blocks and checks ;assert.
#pragma once

namespace korvo::assembler {

// Statuses of expandLine besides the mode itself.
enum ExpandStatus : int {
  EXPAND_ERROR = -1, EXPAND_NOTHING = 0, EXPAND_EQU = 2, EXPAND_LINE = 3,
  EXPAND_FOR = 5, EXPAND_ROF = 6,
};

// Expands text, appending to out (256 bytes), from the given mode.
int expandLine(const char* text, char* out, int mode);
// Pass 1: reads list and fills the other one.
void expandLines(int list);

}  // namespace korvo::assembler
