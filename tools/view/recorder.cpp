// view/recorder.cpp - one round recorded inside a normal run of rounds.
#include "view/recorder.h"

#include <cstdio>

#include "messages/messages.h"

namespace korvo::view {

int playRecorded(ProgramRun& run, int64_t round, RoundObserver& observer) { return run.record(round, observer); }

// Survivors are read from the process counts the run holds now, so call this before anything else
// changes them.
std::string outcomeLine(const ProgramRun& run, int64_t round, const Encoder& encoder) {
  const int count = run.settings().WARRIORS;
  // `last` ends as the highest surviving index, so it names the winner only when `alive` is 1.
  int alive = 0, last = 0;
  for (int i = 0; i < count; ++i)
    if (run.processes(i) > 0) ++alive, last = i;
  const long long r = round, cycles = encoder.info().cycles;
  std::string line(msg::view::OUTCOME_LIMIT, '\0');
  int n;
  // A lone warrior has its own two wordings; with several, any survivor count but 1 is a tie.
  if (count == 1 && alive == 1)
    n = std::snprintf(line.data(), line.size(), msg::view::aloneSurvives, r, run.name(0).c_str(),
                      run.author(0).c_str(), cycles);
  else if (count == 1)
    n = std::snprintf(line.data(), line.size(), msg::view::aloneDies, r, run.name(0).c_str(),
                      run.author(0).c_str(), static_cast<long long>(encoder.deaths()[0]));
  else if (alive == 1)
    n = std::snprintf(line.data(), line.size(), msg::view::wins, r, run.name(last).c_str(),
                      run.author(last).c_str(), cycles);
  else
    n = std::snprintf(line.data(), line.size(), msg::view::tie, r, alive, cycles);
  // snprintf returns the length it wanted, not what it wrote: with a 100-byte buffer, 120 is cut
  // to 99 characters, 40 drops the unused NULs, and an error gives an empty line.
  line.resize(n < 0 ? 0 : std::size_t(n) < line.size() ? std::size_t(n) : line.size() - 1);
  return line;
}

PageInput pageInput(const ProgramRun& run, int64_t round, const Encoder& encoder) {
  const Settings o = run.settings();
  PageInput input;
  input.info = encoder.info();
  // Borrowed, not copied: buildPage dereferences it, so the encoder must outlive the input.
  input.bytes = &encoder.bytes();
  for (int i = 0; i < o.WARRIORS; ++i) {
    // Run order is kept because headerJson picks each colour by this index.
    input.warriors.push_back({run.name(i), run.author(i), encoder.deaths()[size_t(i)]});
  }
  input.round = round;
  input.rounds = o.ROUNDS;
  input.maxCycles = o.MAXCYCLES;
  input.maxProcesses = o.MAXPROCESSES;
  input.icws88 = o.icws88 != 0;
  input.codeHidden = encoder.codeHidden();
  input.outcome = outcomeLine(run, round, encoder);
  return input;
}

}  // namespace korvo::view
