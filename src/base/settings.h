// base/settings.h - the run parameters and option flags of one run, and the
// table that defines each (letter, name, range, default). Every floor reads
// them from the value it is handed; nothing keeps a copy of its own across runs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace korvo::base {

inline constexpr char DEFAULT_SCORE_FORMULA[] = "(W*W-1)/S";

struct Settings {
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
  std::string scoreFormula = DEFAULT_SCORE_FORMULA;

  // -x asks for the extended dialect; -8 wins over it, whatever the order.
  bool extensionOn() const { return extendedDialect != 0 && icws88 == 0; }
};

// How an option reads its value: a number in a range, a flag that each mention
// toggles, or a text.
enum class FieldKind : uint8_t { NUMBER, FLAG, TEXT };

// One setting: the option letter korvo reads it from (0: no option), the name
// the library and its callers use (nullptr: the program's alone), its range
// and its default. A default below the range stands for "not given", which
// the cross-checks settle.
struct Field {
  char letter;
  const char* name;
  int32_t Settings::*number;       // nullptr for the text
  std::string Settings::*text;     // the text's, else nullptr
  int32_t min, max, fallback;
  FieldKind kind;

  constexpr bool unsetBelowRange() const { return fallback < min; }
};

inline constexpr int32_t NUMBER_MAX = 2147483647;

// The settings in the order of the usage screen; the warriors' count last, as
// it comes from the warriors named rather than from an option.
inline constexpr Field FIELDS[] = {
    {'r', "rounds", &Settings::ROUNDS, nullptr, 0, NUMBER_MAX, 1, FieldKind::NUMBER},
    {'e', nullptr, &Settings::enterDebugger, nullptr, 0, 1, 0, FieldKind::FLAG},
    {'s', "coresize", &Settings::CORESIZE, nullptr, 1, 1073741824, 8000, FieldKind::NUMBER},
    {'b', nullptr, &Settings::briefMode, nullptr, 0, 1, 0, FieldKind::FLAG},
    {'c', "maxcycles", &Settings::MAXCYCLES, nullptr, 1, NUMBER_MAX, 80000, FieldKind::NUMBER},
    {'V', nullptr, &Settings::verboseAssembly, nullptr, 0, 1, 0, FieldKind::FLAG},
    {'p', "maxprocesses", &Settings::MAXPROCESSES, nullptr, 1, NUMBER_MAX, 8000, FieldKind::NUMBER},
    {'k', nullptr, &Settings::kothFormat, nullptr, 0, 1, 0, FieldKind::FLAG},
    {'l', "maxlength", &Settings::MAXLENGTH, nullptr, 1, 500, 100, FieldKind::NUMBER},
    {'8', "icws88", &Settings::icws88, nullptr, 0, 1, 0, FieldKind::FLAG},
    {'d', "mindistance", &Settings::MINDISTANCE, nullptr, 1, 29826161, 0, FieldKind::NUMBER},
    {'f', "fixedseries", &Settings::fixedSeries, nullptr, 0, 1, 0, FieldKind::FLAG},
    {'F', "fixedposition", &Settings::fixedPosition, nullptr, 0, 1073741824, 0, FieldKind::NUMBER},
    {'o', nullptr, &Settings::sortOutput, nullptr, 0, 1, 0, FieldKind::FLAG},
    {'=', nullptr, nullptr, &Settings::scoreFormula, 0, 0, 0, FieldKind::TEXT},
    {'x', "extended", &Settings::extendedDialect, nullptr, 0, 1, 0, FieldKind::FLAG},
    {'S', "pspacesize", &Settings::PSPACESIZE, nullptr, 1, 1073741824, 0, FieldKind::NUMBER},
    {'j', "threads", &Settings::roundThreads, nullptr, 0, 1024, 0, FieldKind::NUMBER},
    {'Q', nullptr, &Settings::queryValue, nullptr, -1, NUMBER_MAX, -1, FieldKind::NUMBER},
    {0, "warriors", &Settings::WARRIORS, nullptr, 0, 36, 0, FieldKind::NUMBER},
};

// The options korvo reads: every row with a letter.
inline constexpr int OPTION_FIELDS = sizeof FIELDS / sizeof FIELDS[0] - 1;

constexpr const Field* fieldByLetter(char letter) {
  for (const Field& f : FIELDS)
    if (f.letter != 0 && f.letter == letter) return &f;
  return nullptr;
}

constexpr bool sameName(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

constexpr const Field* fieldByName(const char* name) {
  for (const Field& f : FIELDS)
    if (f.name != nullptr && sameName(f.name, name)) return &f;
  return nullptr;
}

// The defaults above are the ones a fresh Settings holds. Checked by g++ where
// its string is constexpr, not under a sanitizer (there g++ 12 cannot evaluate
// the string constructor's null test of a global's address as a constant) and
// not by clang (clang 14 cannot evaluate g++'s string as a constant, and the
// WebAssembly build's string is not constexpr at all). The plain build checks
// the same sources.
#if !defined(__clang__) && defined(__cpp_lib_constexpr_string) && __cpp_lib_constexpr_string >= 201907L && \
    !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
consteval bool defaultsAgree() {
  const Settings fresh;
  for (const Field& f : FIELDS)
    if (f.number != nullptr && fresh.*f.number != f.fallback) return false;
  return fresh.scoreFormula == DEFAULT_SCORE_FORMULA;
}
static_assert(defaultsAgree());
#endif
static_assert(FIELDS[OPTION_FIELDS].letter == 0, "the rows with letters come first");

// Only the text of -= is bounded; file names and option groups have any length.
inline constexpr std::size_t TEXT_VALUE_LIMIT = 79;
// A parameter file that names itself would otherwise recurse until the stack ends.
inline constexpr int PARAMETER_FILE_DEPTH = 32;
// As a warrior's source: an endless file is refused after this many bytes.
// The text of the refusal names the same number.
inline constexpr std::size_t PARAMETER_FILE_LIMIT = 1048576;

}  // namespace korvo::base
