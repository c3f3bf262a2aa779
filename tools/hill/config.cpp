// hill/config.cpp - reading korvo-hill's command line and option files.
//
// The run options go through korvo's own table of settings (letters, ranges,
// defaults, flags that toggle) and token reader (quotes, comments, "$"), so a parameter
// file that korvo reads means the same here. What differs is what a hill
// needs: any number of warriors, long options, and one-line errors instead of
// korvo's usage screen.
#include "hill/config.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "hill/text.h"
#include "korvo/options.h"
#include "messages/messages.h"

namespace korvo::hill {

namespace {

namespace text = msg::hill;
namespace korvoText = msg::driver;

// korvo's options that belong to one battle's output or to the debugger.
constexpr char REFUSED_LETTERS[] = "bkoVe=Q";

// Turns the command line into a Config in two stages: Reader::read takes token after token and
// stops at the first failure, leaving one message in error, and finish then copies the run options
// over. Run options wait in values_ until then, while operands and long options go straight into
// the Config. An @ group opens an option file and calls read again on it, so files nest under the
// same rules. parseCommandLine drives this; checkConfig judges the combination afterwards, as
// options may come in any order. usageText lists options from the same table that the reading
// uses.
class Reader {
 public:
  // The words of argv after the program's name.
  Reader(Config& config, int argc, char** argv) : config_(config), words_(argc, argv) {
    // The table's fallback column supplies the defaults, so an option that is not given still has
    // its value. Rows with a null member have no setting to fill.
    std::size_t count = 0;
    const OptionField* fields = optionFields(count);
    for (std::size_t i = 0; i < count; ++i)
      if (fields[i].member != nullptr) values_.*fields[i].member = fields[i].fallback;
  }

  // source nullptr: the command line.
  bool read(std::FILE* source) {
    std::string token;
    while (words_.next(source, token) != 0) {
      bool ok = true;
      // Tested before the single dash, since a long option starts with one too. A bare "--" is too
      // short for this test and goes to group, which looks its second dash up as a letter.
      if (token.size() > 2 && token[0] == '-' && token[1] == '-')
        ok = longOption(source, token);
      else if (token.size() > 1 && token[0] == '-')
        ok = group(source, token);
      else if (token == "-")
        ok = fail(text::standardInputWarrior);
      else
        config_.operands.push_back(token);
      if (!ok) return false;
    }
    return true;
  }

  // -j is the hill's count of threads, not a battle's.
  void finish() {
    std::size_t count = 0;
    const OptionField* fields = optionFields(count);
    for (std::size_t i = 0; i < count; ++i) {
      const OptionField& f = fields[i];
      // With -j 8, config_.threads becomes 8 and settings.roundThreads keeps its starting value;
      // playHill later divides the threads between matches and rounds.
      if (f.member != nullptr && f.member != &Settings::roundThreads) config_.settings.*f.member = values_.*f.member;
    }
    config_.threads = values_.roundThreads;
  }

  std::string error;

 private:
  bool fail(const std::string& message) {
    error = message;
    return false;
  }

  bool longOption(std::FILE* source, const std::string& name) {
    if (name == "--merge" || name == "--skip-bad") {
      (name == "--merge" ? config_.merge : config_.skipBad) = true;
      return true;
    }
    // Gets here only with other words beside it or from an option file, as parseCommandLine
    // answers the lone form before a Reader exists.
    if (name == "--help" || name == "--version") return fail(format(text::soleArgument, name.c_str()));
    std::string* target = name == "--csv"         ? &config_.csv
                          : name == "--json"      ? &config_.json
                          : name == "--pairs-csv" ? &config_.pairsCsv
                          : name == "--html"      ? &config_.html
                                                  : nullptr;
    const bool known = target != nullptr || name == "--seed" || name == "--shard" || name == "--bench";
    if (!known) return fail(format(text::unknownLongOption, name.c_str()));
    std::string value;
    // The next token is taken as it comes: "--csv --json" makes "--json" the path of the CSV.
    if (words_.next(source, value) == 0) return fail(format(text::missingValue, name.c_str()));
    if (target != nullptr) {
      *target = value;
    } else if (name == "--bench") {
      config_.benchDir = value;
    } else if (name == "--seed") {
      int32_t seed = 0;
      if (!readOptionNumber(value, seed)) return fail(text::badSeed);
      config_.seed = seed;
    } else {
      // "3/8" gives k = 3 and n = 8. The range test refuses 0/8 and 9/8, and n below 1 as well,
      // since k is at least 1 by then. So shards is nonzero exactly when --shard was given, which
      // checkConfig relies on.
      const std::size_t slash = value.find('/');
      int32_t k = 0, n = 0;
      if (slash == std::string::npos || !readOptionNumber(value.substr(0, slash), k) ||
          !readOptionNumber(value.substr(slash + 1), n) || k < 1 || k > n)
        return fail(text::badShard);
      config_.shard = k;
      config_.shards = n;
    }
    return true;
  }

  // Flags may be strung together behind one dash, but a letter with a number must come last,
  // because the number is the next token.
  bool group(std::FILE* source, const std::string& letters) {
    for (std::size_t i = 1; i < letters.size(); ++i) {
      const char letter = letters[i];
      const bool last = i + 1 == letters.size();
      if (letter == '@') {
        if (!last) return fail(oneLine(korvoText::cannotOpenParameterFile));
        return optionFile(source);
      }
      for (const char* r = REFUSED_LETTERS; *r != '\0'; ++r)
        if (*r == letter) return fail(format(text::refusedOption, letter));
      const OptionField* row = optionField(letter);
      if (row == nullptr) return fail(oneLine(format(korvoText::unknownOption, letters.c_str())));
      // As -j is left out here, checkConfig lets it through beside --merge, where the other run
      // options are refused.
      if (letter != 'j') config_.runOptionGiven = true;
      int32_t& held = values_.*row->member;  // every option not refused above is a setting's
      if (row->kind == OptionField::FLAG) {
        // A flag that starts at 0 and is given twice ends at 0 again, even when one of the two
        // stands in an option file.
        held = held == 0 ? 1 : 0;
        continue;
      }
      std::string value;
      int32_t number = 0;
      if (!last || words_.next(source, value) == 0 || !readOptionNumber(value, number))
        return fail(oneLine(format(korvoText::badArgument, letter)));
      if (number < row->min || number > row->max)
        return fail(oneLine(format(korvoText::outOfRange, letter) +
                            format(korvoText::range, static_cast<long>(row->min),
                                   static_cast<long>(row->max))));
      held = number;
      return true;
    }
    return true;
  }

  bool optionFile(std::FILE* source) {
    const std::string cannotOpen = oneLine(korvoText::cannotOpenParameterFile);
    std::string name;
    if (words_.next(source, name) == 0) return fail(cannotOpen);
    // Without this limit a file that names itself would be opened again and again.
    if (depth_ >= OPTION_FILE_DEPTH) return fail(cannotOpen);
    const bool fromStandardInput = name == "-";
    std::FILE* stream = stdin;
    if (fromStandardInput) {
      std::fputs(korvoText::readingStandardInput, stderr);
    } else {
      std::error_code ignored;
      // fopen can succeed on a folder opened for reading, so folders are refused beforehand. A
      // failed lookup counts as no folder and is left to fopen.
      if (std::filesystem::is_directory(name, ignored)) return fail(cannotOpen);
      stream = std::fopen(name.c_str(), "r");
      if (stream == nullptr) return fail(cannotOpen);
    }
    // korvo's token reader counts the bytes of the file it reads.
    const std::size_t outer = words_.enterFile();
    ++depth_;
    // The result is held, not returned at once: depth, stream and byte count must be put back
    // after a failed read too.
    const bool ok = read(stream);
    --depth_;
    if (!fromStandardInput) std::fclose(stream);
    if (words_.leaveFile(outer)) {
      // The length error replaces whatever read reported, and already names its file, so the outer
      // levels must add nothing.
      located_ = true;
      return fail(oneLine(format(korvoText::parameterFileTooLong,
                                 fromStandardInput ? korvoText::standardInput : name.c_str())));
    }
    // The innermost file is the one named.
    if (!ok && !located_) {
      // When file a names file b and the mistake is in b, b is added here and a finds the flag set
      // on the way out.
      located_ = true;
      error += format(text::errorInFile, fromStandardInput ? korvoText::standardInput : name.c_str());
    }
    return ok;
  }

  Config& config_;
  Settings values_;  // korvo's run options as read, from their defaults
  OptionWords words_;
  int depth_ = 0;
  bool located_ = false;
};

}  // namespace

Parsed parseCommandLine(int argc, char** argv) {
  Parsed parsed;
  Config& config = parsed.config;
  if (argc == 2) {
    const std::string only = argv[1];
    config.help = only == "--help";
    config.version = only == "--version";
    if (config.help || config.version) return parsed;
  }
  Reader reader(config, argc, argv);
  try {
    if (!reader.read(nullptr)) {
      parsed.error = reader.error;
      return parsed;
    }
  } catch (const std::bad_alloc&) {
    parsed.error = text::noMemory;
    return parsed;
  }
  reader.finish();
  // A match is between two warriors, however many operands were given.
  config.settings.WARRIORS = 2;
  return parsed;
}

std::string checkConfig(const Config& config) {
  if (config.merge) {
    if (config.runOptionGiven || config.seed || config.benchDir || config.shards != 0 || config.skipBad)
      return text::mergeAlone;
    if (config.operands.empty()) return text::mergeNothing;
    return "";
  }
  if (config.shards != 0) {
    // Shards run apart must agree on the seed, which one taken from the clock would not ensure.
    // With fixedSeries set, playHill draws no seed, so none is asked for.
    if (!config.seed && config.settings.fixedSeries == 0) return text::shardNeedsSeed;
    if (config.json.empty()) return text::shardNeedsJson;
  }
  if (config.benchDir) {
    if (config.operands.empty()) return text::noWarrior;
  } else if (config.operands.size() < 2) {
    return text::tooFewWarriors;
  }
  return "";
}

std::string usageText() {
  std::string out = text::usageHead;
  int printed = 0;
  std::size_t count = 0;
  const OptionField* fields = optionFields(count);
  for (std::size_t i = 0; i < count; ++i) {
    const OptionField& row = fields[i];
    const char* description = korvoText::optionText(row.letter);
    if (description == nullptr) continue;
    bool refused = false;
    for (const char* r = REFUSED_LETTERS; *r != '\0'; ++r) refused = refused || *r == row.letter;
    if (refused) continue;
    const char* mark = row.kind == OptionField::NUMBER ? korvoText::kindNumber : korvoText::kindFlag;
    out += format(korvoText::usageRow, row.letter, mark, row.letter == 'j' ? text::threadsRow : description);
    // A line end follows every second option shown. With 5 shown it comes after the 2nd and 4th,
    // and the test after the loop closes the last line.
    if (++printed % 2 == 0) out += '\n';
  }
  if (printed % 2 != 0) out += '\n';
  return out + text::usageTail + "\n" + msg::keep::usage;
}

}  // namespace korvo::hill
