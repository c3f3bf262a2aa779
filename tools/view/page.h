// view/page.h - the self-contained page that replays a recorded round.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "view/events.h"

namespace korvo::view {

struct PageWarrior {
  std::string name, author;
  int64_t death = -1;  // the cycle it lost its last process in, or -1
};

struct PageInput {
  StreamInfo info;
  const std::vector<uint8_t>* bytes = nullptr;
  std::vector<PageWarrior> warriors;
  int64_t round = 1, rounds = 1;
  int32_t maxCycles = 0, maxProcesses = 0;
  bool icws88 = false;
  bool codeHidden = false;  // the stream was recorded with the code hidden
  std::string outcome;  // the line korvo-view prints, without its "\n"
};

// 0xRRGGBB of warrior i, and of cells nobody wrote.
uint32_t warriorColour(int i);
inline constexpr uint32_t FILL_COLOUR = 0x14181f;
inline constexpr uint32_t EXECUTING_COLOUR = 0xffffff;

std::string buildPage(const PageInput& input);
// The round's facts as the page reads them (the JSON of its korvo-header).
std::string headerJson(const PageInput& input);

// JSON string contents: quotes, backslashes, controls and '<', '>', '&'
// escaped; bytes that are not UTF-8 become U+FFFD.
std::string jsonText(const std::string& text);
std::string base64(const std::vector<uint8_t>& bytes);

}  // namespace korvo::view
