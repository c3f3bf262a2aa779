// driver/program_run.h - what korvo's run on the public face holds: the
// program's own run, and the one assembler its warriors share.
#pragma once
#include <memory>

#include "asm/assembler.h"
#include "driver/run.h"
#include "korvo/program.h"

namespace korvo {

struct ProgramRun::Run : driver::Run {
  // Made at the first warrior's assembly; korvo's run has one for all of them.
  std::unique_ptr<assembler::Assembler> assembler;
};

}  // namespace korvo
