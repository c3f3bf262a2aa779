// view/recorder.h - the recorded round played as korvo plays it, and its
// outcome in a line.
#pragma once
#include <cstdint>
#include <string>

#include "korvo/program.h"
#include "view/events.h"
#include "view/page.h"

namespace korvo::view {

// With the options read and every warrior assembled: plays the rounds
// before `round` as korvo does and records that one through the observer
// (which may pass each turn on to an Encoder and look at the core besides).
// Returns the run's status.
int playRecorded(ProgramRun& run, int64_t round, RoundObserver& observer);

// After playRecorded: who survived the recorded round, and when.
std::string outcomeLine(const ProgramRun& run, int64_t round, const Encoder& encoder);

// After playRecorded: everything the page shows. It refers to the encoder's bytes.
PageInput pageInput(const ProgramRun& run, int64_t round, const Encoder& encoder);

}  // namespace korvo::view
