// asm/assemble.h - the assembler's two entries, Assembler::assembleFile for a
// whole warrior source and Assembler::assembleText for one line of text
// straight into core cells (the debugger's edit and fill).
#pragma once

#include "asm/assembler.h"
