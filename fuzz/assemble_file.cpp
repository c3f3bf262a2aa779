// fuzz/assemble_file.cpp - a whole warrior source through the real reading
// code: the input is written to a file of the scratch folder and assembled
// from there, or (one input in four) read as three warriors from standard
// input. Settings come from a hash of the input; a warrior that assembles is
// listed as the run sequence would list it.
#include <cstddef>
#include <cstdint>
#include <string>

#include <memory>

#include "asm/assemble.h"
#include "base/settings.h"
#include "common.h"
#include "sim/listing.h"
#include "sim/simulate.h"

using namespace korvo;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::enterScratch(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint32_t hash = fuzz::inputHash(data, size);
  base::Settings o;
  assembler::Registers registers;
  auto battle = std::make_unique<sim::SimState>();
  const int32_t lengths[] = {100, 500, 8, 100};
  const int32_t cores[] = {8000, 80, 1, 55440};
  o.icws88 = hash & 1;
  o.verboseAssembly = (hash >> 1) & 1;
  o.MAXLENGTH = lengths[(hash >> 2) & 3];
  o.CORESIZE = cores[(hash >> 4) & 3];
  o.MINDISTANCE = o.MAXLENGTH;
  const bool fromStdin = ((hash >> 6) & 3) == 0;
  o.WARRIORS = fromStdin ? 3 : 1;
  assembler::Assembler assembler(o, registers, battle->warriors.data(), &battle->moveable);

  const std::string path = fuzz::writeScratch("warrior.red", data, size);
  if (fromStdin) fuzz::redirectStdin(path);
  for (int i = 0; i < o.WARRIORS; ++i) {
    // 3 also for the ninth distinct message or an internal error, which end the run.
    int status = assembler.assembleFile(fromStdin ? "" : path.c_str(), i);
    if (status != 0 && status != 3 && status != -2) __builtin_trap();
    if (status != assembler.runStatus) __builtin_trap();
    sim::Warrior& w = battle->warriors[i];
    if (status == 0) {
      if (w.codeLength < 0 || w.codeLength > 500 ||
          static_cast<size_t>(w.codeLength) > w.instructions.size())
        __builtin_trap();
      sim::listWarrior(w.instructions.data(), w.codeLength, w.offset, o);
    }
  }
  return 0;
}
