// korvo/options.h - korvo's options as its command line and parameter files
// give them, for programs that read them as korvo does: the options by
// letter with their ranges and defaults, the word reader (quotes, comments,
// "$", the size limit of a parameter file) and the number reader. The usage
// text of each option is in the message table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "korvo/korvo.h"

namespace korvo {

struct OptionField {
  char letter;
  const char* name;  // as korvo_field_name names it; nullptr: korvo's own option
  int32_t min, max, fallback;  // a fallback below min stands for "not given"
  enum Kind : uint8_t { NUMBER, FLAG, TEXT } kind;  // a flag toggles at each mention
  int32_t Settings::*member;  // where Settings holds it; nullptr: Settings does not
};

// korvo's options in the order of its usage screen; count is set.
const OptionField* optionFields(std::size_t& count);
// nullptr: korvo has no such option.
const OptionField* optionField(char letter);

// What every program korvo installs answers alike: --help and --version,
// each only when it is the one argument, so that every other command line
// keeps the meaning it has always had.
enum SoleArgument : uint8_t { SOLE_NONE = 0, SOLE_HELP = 1, SOLE_VERSION = 2 };
SoleArgument soleArgument(int argc, char** argv);
// "program 0.1" on standard output, with the project's version.
void printVersion(const char* program);

// Decimal digits only, no sign; false also when the value passes 2^31 - 1.
bool readOptionNumber(const std::string& digits, int32_t& value);

// Parameter files read from parameter files: korvo refuses more than this
// many open at once.
inline constexpr int OPTION_FILE_DEPTH = 32;

// The words of a command line, and of the parameter files it names.
class OptionWords {
 public:
  // The words of argv after the program's name.
  OptionWords(int argc, char** argv);

  // The next word of source (nullptr: the command line) into word; its length,
  // or 0 at the end, at "$" and once a parameter file passes korvo's limit.
  std::size_t next(std::FILE* source, std::string& word);
  // Around reading a parameter file within another: enterFile's result goes
  // to leaveFile, which says whether the file just read passed the limit.
  std::size_t enterFile();
  bool leaveFile(std::size_t outer);

 private:
  char** cursor_;
  int remaining_;
  std::size_t fileBytes_ = 0;
  bool fileTooLong_ = false;
};

}  // namespace korvo
