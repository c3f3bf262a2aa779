// hill/keep/replay.h - one round of a stored pair as korvo-view's page, made
// by the korvo-view beside this program from the two stored sources and the
// pair's stored seed, so the page is korvo-view's own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "korvo/korvo.h"

namespace korvo::hill::keep {

struct ReplayOrder {
  Settings settings;            // the hill's, settled
  std::string first, second;    // the sources, in the order the pair was played
  std::optional<int32_t> seed;  // the pair's; none with a fixed series
  int64_t round = 1;
  bool hideCode = false;  // a private hill: the page shows no instruction
};

struct Replayed {
  enum class Kind { made, tooLong, failed } kind = Kind::failed;
  std::string page;
  std::string error;  // for the operator's log, when failed
};

// The korvo-view program in this program's own folder, or "" when there is none.
std::string viewBesideThisProgram();

// Writes the sources into a fresh private folder, runs `view` on them for at
// most `seconds` and reads back a page of at most `pageLimit` bytes; the
// folder is gone afterwards, whatever happened.
Replayed makeReplay(const ReplayOrder& order, const std::string& view, int seconds, std::size_t pageLimit);

}  // namespace korvo::hill::keep
