// asm/directives.h - comment directives: the ;redcode marker, the warrior's
// metadata, and the ;debug/;trace/;break/;assert lines kept for pass 1.
#pragma once
#include <cstdint>

#include "asm/state.h"

namespace korvo::assembler {

// pos is just after the ';'. Returns -1 for the ;redcode marker, else 0.
int readComment(const char* line, uint8_t pos, uint32_t lineNumber, int listIndex);
// A stored ;debug, ;trace or ;break line met in pass 1.
void readDirective(const char* line, uint8_t pos, const LineNode* currentLine);

}  // namespace korvo::assembler
