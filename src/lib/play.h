// lib/play.h - a Match played without its per-play checks and reports, for the
// library's batches: they check the settings and warriors once, then play
// thousands of battles and read only the counters.
#pragma once
#include <cstddef>

#include "base/settings.h"
#include "korvo/korvo.h"
#include "sim/simulate.h"

namespace korvo {

struct MatchAccess {
  // What Match::play refuses, with its texts; settles the settings in place.
  static Error check(const Warrior* const* warriors, size_t count, Settings& settings);
  // Whether it was assembled for these settled settings.
  static bool assembledFor(const Warrior& warrior, const Settings& settled);
  static base::Settings options(const Settings& settled);
  // Plays warriors that passed check on options made from the settled
  // settings; returns the simulator's status. Texts the simulator prints go
  // to the calling thread's streams. With counting, every round is counted
  // into it (sized by the caller).
  static int play(Match& match, const Warrior* const* warriors, size_t count, const base::Settings& options,
                  const PlayOptions& how, sim::Counting* counting = nullptr);
  // The battle of the last play: its warriors' counters and roundsPlayed.
  static const sim::SimState& battle(const Match& match);
};

}  // namespace korvo
