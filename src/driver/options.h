// driver/options.h - the run parameters and option flags, and the parser that
// fills them from the command line and parameter files.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "messages/messages.h"

namespace korvo::driver {

struct Options {
  // Run parameters: the names players and the manual use.
  int32_t ROUNDS = 1;
  int32_t CORESIZE = 8000;
  int32_t MAXCYCLES = 80000;
  int32_t MAXPROCESSES = 8000;
  int32_t MAXLENGTH = 100;
  int32_t MINDISTANCE = 0;  // 0: not given; settled to MAXLENGTH by the cross-checks
  int32_t WARRIORS = 0;
  // Option flags and values.
  int32_t enterDebugger = 0;
  int32_t briefMode = 0;
  int32_t verboseAssembly = 0;
  int32_t kothFormat = 0;
  int32_t icws88 = 0;
  int32_t fixedSeries = 0;
  int32_t fixedPosition = 0;
  int32_t sortOutput = 0;
  int32_t extendedDialect = 0;  // the extension is on only without icws88: see extensionOn()
  int32_t PSPACESIZE = 0;       // 0: not given; settled from CORESIZE by the cross-checks
  int32_t roundThreads = 0;     // 0: as many as the machine has
  int32_t queryValue = -1;
  std::string scoreFormula = msg::driver::defaultScoreFormula;

  // -x asks for the extended dialect; -8 wins over it, whatever the order.
  bool extensionOn() const { return extendedDialect != 0 && icws88 == 0; }
};
extern Options options;

enum OptionKind : uint8_t { OPTION_NUMBER = 0, OPTION_FLAG = 1, OPTION_TEXT = 2 };

struct OptionSpec {
  char letter;
  int32_t* target;          // number and flag rows
  std::string* textTarget;  // text rows
  int32_t min, max, value;  // value: the default until parsed
  OptionKind kind;
  const char* description;  // nullptr: not on the usage screen
};

// Eighteen described rows, then -Q, then an end row with no target.
inline constexpr int OPTION_ROWS = 20;
using OptionTable = std::array<OptionSpec, OPTION_ROWS>;
extern OptionTable optionTable;

// Only the text of -= is bounded; file names and option groups have any length.
inline constexpr std::size_t TEXT_VALUE_LIMIT = 79;
// A parameter file that names itself would otherwise recurse until the stack ends.
inline constexpr int PARAMETER_FILE_DEPTH = 32;

struct ParserState {
  char** cursor = nullptr;  // next command-line argument
  int remaining = 0;        // arguments left after the cursor
  int depth = 0;            // parameter files open right now
  bool usagePrinted = false;
};
extern ParserState parser;

// Returns 0, or 2 after printing the usage screen and the error.
int parseOptions(int argc, char** argv);
// The checks that need every option at once, in the order they are made; each
// failed one adds its text and the later ones still run. Settles MINDISTANCE
// and PSPACESIZE. Uses the calculator registers W and S.
std::vector<const char*> crossCheck(Options& o);
// The rows as they stand before anything is parsed (targets point at options).
OptionTable defaultTable();
// source nullptr: the command line. Returns 0 at its end, or 2 after printing an error.
int parseArgs(OptionTable& table, std::FILE* source);
// Fills token; returns its length, or 0 for "$" and for the end of the source.
std::size_t nextToken(std::FILE* source, std::string& token);
// Decimal digits only, no sign; false also when the value passes 2^31 - 1, so
// an over-long number is refused before any range check can be fooled by it.
bool readNumber(const std::string& digits, int32_t& value);
// Once per run on standard error; --help prints it on standard output instead.
void printUsage(const OptionTable& table, std::FILE* out = stderr);

}  // namespace korvo::driver
