// driver/options.h - the run parameters and option flags, and the parser that
// fills them from the command line and parameter files.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "asm/evaluate.h"
#include "base/options.h"
#include "base/settings.h"
#include "messages/messages.h"
#include "sim/core.h"

namespace korvo::driver {

// The settings of the run the command line and parameter files describe.
using Options = base::Settings;
enum OptionKind : uint8_t { OPTION_NUMBER = 0, OPTION_FLAG = 1, OPTION_TEXT = 2 };

struct OptionSpec {
  char letter;
  int32_t* target;          // number and flag rows
  std::string* textTarget;  // text rows
  int32_t min, max, value;  // value: the default until parsed
  OptionKind kind;
  const char* description;  // nullptr: not on the usage screen
};

// A row per option of base::FIELDS, then an end row with no target.
inline constexpr int OPTION_ROWS = base::OPTION_FIELDS + 1;
using OptionTable = std::array<OptionSpec, OPTION_ROWS>;

using base::PARAMETER_FILE_DEPTH;
using base::PARAMETER_FILE_LIMIT;
using base::TEXT_VALUE_LIMIT;

struct ParserState : base::TokenReader {
  int depth = 0;  // parameter files open right now
  bool usagePrinted = false;
};

using base::crossCheck;
using base::readNumber;

// Reads the command line and parameter files into the settings of one run and
// the warriors' source names. The score formula is checked on the run's
// registers, which the first warrior's assembly then finds as the check left them.
class OptionParser {
 public:
  OptionParser(Options& options, sim::Warrior* warriors, assembler::Registers& registers)
      : options(options), warriors(warriors), registers(registers) {}

  Options& options;
  sim::Warrior* warriors;  // WARRIOR_LIMIT of them; sourceName is set
  assembler::Registers& registers;
  OptionTable optionTable{};
  ParserState parser;

  // Returns 0, or 2 after printing the usage screen and the error (-2 when
  // memory ran out).
  int parseOptions(int argc, char** argv);
  // source nullptr: the command line. Returns 0 at its end, or 2 after printing an error.
  int parseArgs(OptionTable& table, std::FILE* source);
  // Fills token; returns its length, or 0 for "$", for the end of the source
  // and for a file past PARAMETER_FILE_LIMIT (then parser.fileTooLong is set).
  std::size_t nextToken(std::FILE* source, std::string& token);
  // Once per run on standard error; --help prints it on standard output instead.
  void printUsage(const OptionTable& table, std::FILE* out = stderr);
  // The rows as they stand before anything is parsed (targets point at options).
  static OptionTable defaultTable(Options& options);

 private:
  int refuse(const OptionTable& table, const char* message);
  int refuseMemory(const OptionTable& table);  // "Out of memory", status -2
  int refuseText(const OptionTable& table, const char* format, const std::string& detail);
  int refuseLetter(const OptionTable& table, const char* format, char letter);
  int refuseRange(const OptionTable& table, const OptionSpec& row);
  int readParameterFile(OptionTable& table, std::FILE* source);
  int parseGroup(OptionTable& table, std::FILE* source, const std::string& group);
  int addWarriors(const OptionTable& table, const std::string& token);
};

}  // namespace korvo::driver
