// asm/directives.h - comment directives: the ;redcode marker, the warrior's
// metadata, and the ;debug/;trace/;break/;assert lines kept for pass 1.
// readComment and readDirective are members of Assembler.
#pragma once

#include "asm/assembler.h"
