// sim/count_step.h - what a counting handler does with a cell it wrote.
#pragma once
#include "sim/count.h"
#include "sim/logged.h"

namespace korvo::sim {

struct MarkWritten {
  static KORVO_INLINE void wrote(const Engine& engine, int32_t address) {
    // Only the counted rounds' loop runs these handlers, and it hands them a CountingEngine.
    uint64_t* written = static_cast<const CountingEngine&>(engine).written;
    written[uint32_t(address) / 64] |= uint64_t(1) << (uint32_t(address) % 64);
  }
};

}  // namespace korvo::sim
