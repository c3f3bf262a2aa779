// lib/record_link.h - a recorded round on the public face, played on the
// engine's battle.
#pragma once
#include <cstdint>

#include "base/settings.h"
#include "korvo/record.h"
#include "sim/simulate.h"

namespace korvo {

struct RecordedRound::State {
  const sim::SimState* battle;
  const base::Settings* options;
};

namespace lib {

Cell publicCell(const sim::Instruction& cell);

// With the warriors assembled into the battle: plays the rounds before
// `round` as simulate plays them and that one turn by turn through the
// observer, and stops there. Returns simulate's status.
int playRecorded(sim::SimState& battle, const base::Settings& options, int64_t round, RoundObserver& observer);

}  // namespace lib
}  // namespace korvo
