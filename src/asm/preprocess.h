// asm/preprocess.h - pass 1: the line expander that declares labels, defines
// EQU texts, substitutes symbols, joins names with '&', replaces CURLINE,
// unrolls FOR/ROF blocks and checks ;assert. expandLine and expandLines are
// members of Assembler.
#pragma once

#include "asm/assembler.h"

namespace korvo::assembler {

// Statuses of expandLine besides the mode itself.
enum ExpandStatus : int {
  EXPAND_ERROR = -1, EXPAND_NOTHING = 0, EXPAND_EQU = 2, EXPAND_LINE = 3,
  EXPAND_FOR = 5, EXPAND_ROF = 6,
};

}  // namespace korvo::assembler
