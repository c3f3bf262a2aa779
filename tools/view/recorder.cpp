// view/recorder.cpp - one round recorded inside a normal run of rounds.
#include "view/recorder.h"

#include <cstdio>

#include "messages/messages.h"
#include "sim/simulate.h"

namespace korvo::view {

int playRecorded(sim::SimState& simState, const base::Settings& options, int64_t round,
                 sim::RoundObserver& observer) {
  // The simulation state holds a bare pointer to the observer, so the observer has to live until
  // simulate returns.
  simState.recording = sim::Recording{round, &observer};
  const int status = sim::simulate(simState, options);
  // Resetting on success and failure status alike keeps simState from holding a pointer to an
  // observer the caller may since have destroyed.
  simState.recording = sim::Recording{};
  return status;
}

std::string outcomeLine(const sim::SimState& simState, const base::Settings& options, int64_t round,
                        const Encoder& encoder) {
  const auto& ws = simState.warriors;
  const int count = options.WARRIORS;
  // `last` ends as the highest surviving index, so it names the winner only when `alive` is 1; the
  // branches below read it only then.
  int alive = 0, last = 0;
  for (int i = 0; i < count; ++i)
    if (ws[i].processCount > 0) ++alive, last = i;
  const long long r = round, cycles = encoder.info().cycles;
  std::string line(msg::view::OUTCOME_LIMIT, '\0');
  int n;
  // A lone warrior is handled first, since surviving alone would otherwise count as a win. The
  // final branch takes two or more survivors, and also none.
  if (count == 1 && alive == 1)
    n = std::snprintf(line.data(), line.size(), msg::view::aloneSurvives, r, ws[0].name.c_str(),
                      ws[0].author.c_str(), cycles);
  else if (count == 1)
    n = std::snprintf(line.data(), line.size(), msg::view::aloneDies, r, ws[0].name.c_str(),
                      ws[0].author.c_str(), static_cast<long long>(encoder.deaths()[0]));
  else if (alive == 1)
    n = std::snprintf(line.data(), line.size(), msg::view::wins, r, ws[last].name.c_str(),
                      ws[last].author.c_str(), cycles);
  else
    n = std::snprintf(line.data(), line.size(), msg::view::tie, r, alive, cycles);
  // snprintf returns the untruncated length, or a negative value on error. With a 100-byte buffer,
  // 40 keeps 40 characters, 150 keeps 99 (dropping the terminator), and -1 gives an empty line.
  line.resize(n < 0 ? 0 : std::size_t(n) < line.size() ? std::size_t(n) : line.size() - 1);
  return line;
}

PageInput pageInput(const sim::SimState& simState, const base::Settings& options, int64_t round,
                    const Encoder& encoder) {
  const base::Settings& o = options;
  PageInput input;
  input.info = encoder.info();
  // Borrowed, not copied: the encoder must outlive the returned PageInput.
  input.bytes = &encoder.bytes();
  for (int i = 0; i < o.WARRIORS; ++i) {
    const sim::Warrior& w = simState.warriors[i];
    input.warriors.push_back({w.name, w.author, encoder.deaths()[size_t(i)]});
  }
  input.round = round;
  input.rounds = o.ROUNDS;
  input.maxCycles = o.MAXCYCLES;
  input.maxProcesses = o.MAXPROCESSES;
  input.icws88 = o.icws88 != 0;
  input.outcome = outcomeLine(simState, options, round, encoder);
  return input;
}

}  // namespace korvo::view
