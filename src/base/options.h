// base/options.h - what every reader of korvo's options shares: the token
// reader of the command line and parameter files, the number reader and the
// checks that need every setting at once.
#pragma once
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/settings.h"

namespace korvo::base {

// The words of the command line, or of one parameter file at a time.
struct TokenReader {
  char** cursor = nullptr;  // next command-line argument
  int remaining = 0;        // arguments left after the cursor
  // Bytes read so far from the parameter file being read; past the limit it
  // reads as ended and fileTooLong is set. Whoever opens a file saves the
  // count of the one around it and restores it after.
  std::size_t fileBytes = 0;
  bool fileTooLong = false;

  // source nullptr: the command line. Fills token; returns its length, or 0
  // for "$", for the end of the source and for a file past
  // PARAMETER_FILE_LIMIT (then fileTooLong is set).
  std::size_t next(std::FILE* source, std::string& token);
};

// Decimal digits only, no sign; false also when the value passes 2^31 - 1, so
// an over-long number is refused before any range check can be fooled by it.
bool readNumber(const std::string& digits, int32_t& value);

// True when the score formula fails for some warrior of the run.
using FormulaCheck = std::function<bool(const Settings&)>;

// The checks that need every option at once, in the order they are made; each
// failed one adds its text and the later ones still run. Settles MINDISTANCE
// and PSPACESIZE.
std::vector<const char*> crossCheck(Settings& o, const FormulaCheck& formulaFails);

// The formula check on an evaluator's registers W and S, which the run's first
// assembly then finds as the check left them.
template <typename Registers>
std::vector<const char*> crossCheck(Settings& o, Registers& registers) {
  return crossCheck(o, [&registers](const Settings& s) {
    registers.setRegister('W', s.WARRIORS);
    for (int32_t w = 1; w <= s.WARRIORS; ++w) {
      registers.setRegister('S', w);
      int32_t value = 0;
      if (registers.evaluate(s.scoreFormula.c_str(), value) != 0) return true;
    }
    return false;
  });
}

}  // namespace korvo::base
