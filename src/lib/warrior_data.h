// lib/warrior_data.h - what an assembled warrior holds behind the public face.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "korvo/korvo.h"
#include "sim/core.h"

namespace korvo {

struct Warrior::Data {
  std::string name, author, version, date;
  std::string sourceName;
  int32_t codeLength = 0;
  int32_t offset = 0;  // where execution starts
  std::optional<int32_t> pin;  // the P-space group its PIN named
  std::vector<sim::Instruction> instructions;
  Settings settings;  // settled
  std::string listing;
  std::string diagnostics;
};

}  // namespace korvo
