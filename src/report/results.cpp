// report/results.cpp - scores from the formula, the two reports, and the exit
// status that -Q asks for.
#include "report/results.h"

#include <array>
#include <cstdint>
#include <utility>

#include "messages/messages.h"
#include "messages/output.h"

namespace korvo::report {

namespace {

namespace text = msg::driver;

// Returned in place of a score when the formula cannot be evaluated. Being the smallest int32_t,
// it sorts behind every other score.
constexpr int32_t FAILED_SCORE = INT32_MIN;

}  // namespace

// order maps a place to a warrior index, while scores stays indexed by warrior, so the score at
// place p is scores[order[p]]. Entries from WARRIORS on carry no result.
struct Report::Ranking {
  std::array<int, sim::WARRIOR_LIMIT> order{};
  std::array<int32_t, sim::WARRIOR_LIMIT> scores{};
};

// Register W must hold WARRIORS already.
Report::Ranking Report::rank() {
  Ranking r;
  for (int i = 0; i < options.WARRIORS; ++i) {
    r.order[i] = i;
    r.scores[i] = computeScore(i);
  }
  if (options.sortOutput != 0) sortByScore(r.order.data(), r.scores.data());
  return r;
}

int32_t Report::registerValue(const char* name) {
  int32_t value = 0;
  registers.evaluate(name, value);
  return value;
}

// Weights each of the first WARRIORS counters by the formula's value with S set to 1, 2 and so on.
// If that gives 3 for S=1 and 1 for S=2, counters 10 and 5 score 35. S keeps its last value
// afterwards, so callers that care must save it.
int32_t Report::computeScore(int w) {
  const int32_t warriors = options.WARRIORS;
  if (warriors <= 0) return 0;
  uint32_t sum = 0;  // scores wrap at 32 bits like every other number
  for (int32_t s = 1; s <= warriors; ++s) {
    registers.setRegister('S', s);
    int32_t value = 0;
    if (registers.evaluate(options.scoreFormula.c_str(), value) != 0) return FAILED_SCORE;
    sum += static_cast<uint32_t>(counters(w)[s - 1]) * static_cast<uint32_t>(value);
  }
  return static_cast<int32_t>(sum);
}

// Adds counters WARRIORS to 2*WARRIORS-2: index 2 for two warriors, 3 and 4 for three, none for
// one.
int32_t Report::countLosses(int w) {
  const int32_t warriors = options.WARRIORS;
  uint32_t losses = 0;
  for (int32_t k = warriors; k <= 2 * warriors - 2; ++k) losses += static_cast<uint32_t>(counters(w)[k]);
  return static_cast<int32_t>(losses);
}

// Bubble sort on purpose: it keeps equal scores in command-line order.
void Report::sortByScore(int* order, const int32_t* scores) {
  const int places = options.WARRIORS;
  for (bool exchanged = true; exchanged;) {
    exchanged = false;
    for (int i = 0; i + 1 < places; ++i) {
      // The comparison must stay strict: with <=, two equal scores would be exchanged on every
      // pass and the loop would not end.
      if (scores[order[i]] < scores[order[i + 1]]) {
        std::swap(order[i], order[i + 1]);
        exchanged = true;
      }
    }
  }
}

void Report::printResults(std::FILE* stream) {
  // The debugger's calculator may be using W and S; give them back afterwards.
  const int32_t savedW = registerValue("W");
  const int32_t savedS = registerValue("S");
  const int32_t warriors = options.WARRIORS;
  registers.setRegister('W', warriors);
  const Ranking r = rank();
  for (int place = 0; place < warriors; ++place) {
    const int j = r.order[place];
    const sim::Warrior& w = ws[j];
    std::fprintf(stream, text::scoreLine, w.name.c_str(), w.author.c_str(), r.scores[j]);
    if (warriors > 2) {
      std::fputs(text::resultsLead, stream);
      for (int k = 0; k < warriors; ++k) std::fprintf(stream, text::resultsCounter, w.score[k]);
      std::fprintf(stream, text::resultsLosses, countLosses(j));
    }
  }
  if (warriors == 2) {
    const int32_t* first = counters(r.order[0]);
    // Index 2 is the counter that countLosses adds up for two warriors, so losses are printed
    // ahead of counter 1.
    std::fprintf(stream, text::twoWarriorResults, first[0], first[2], first[1]);
  }
  registers.setRegister('W', savedW);
  registers.setRegister('S', savedS);
}

void Report::printKothResults() {
  const int32_t warriors = options.WARRIORS;
  registers.setRegister('W', warriors);
  if (warriors == 2) {
    std::fprintf(io::out(), text::kothTwoWarriors, counters(0)[0], counters(0)[1], counters(1)[0],
                counters(1)[1]);
    return;
  }
  // Warriors are listed by index, without rank(), so sortOutput has no effect here.
  for (int i = 0; i < warriors; ++i) {
    std::fprintf(io::out(), text::kothNumber, computeScore(i));
    for (int k = 0; k < warriors; ++k) std::fprintf(io::out(), text::kothNumber, counters(i)[k]);
    std::fprintf(io::out(), text::kothLosses, countLosses(i));
  }
}

int Report::queryStatus() {
  const int32_t q = options.queryValue;
  // With three warriors, 2 yields the score in second place and 102 the number, counted from 1, of
  // the warrior there; 50 yields -1. Places follow the command line when sortOutput is 0.
  if (q >= 1 && q <= 999) {
    const int32_t warriors = options.WARRIORS;
    registers.setRegister('W', warriors);
    const Ranking r = rank();
    if (q <= warriors) return r.scores[r.order[q - 1]];
    if (q >= 101 && q <= warriors + 100) return r.order[q - 101] + 1;
    return -1;
  }
  switch (q) {
    case 1000: return 80;  // the assembler's VERSION
    case 1001: return 1;
    case 1002: return 801;
    case 1003: return 4;
    default: return -1;
  }
}

}  // namespace korvo::report
