// driver/options.cpp - the option table korvo's command line fills and the
// recursive parser of the command line and parameter files.
#include "driver/options.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "base/status.h"
#include "messages/output.h"

namespace korvo::driver {

namespace text = msg::driver;

// The rows of base::FIELDS that have a letter, in its order: the order of the
// usage screen.
OptionTable OptionParser::defaultTable(Options& options) {
  // Value-initialising the table leaves both target pointers null in any row the loop does not
  // fill, and findRow takes such a row as the end of the table.
  OptionTable table{};
  for (int i = 0; i < base::OPTION_FIELDS; ++i) {
    const base::Field& f = base::FIELDS[i];
    const OptionKind kind = f.kind == base::FieldKind::NUMBER ? OPTION_NUMBER
                            : f.kind == base::FieldKind::FLAG ? OPTION_FLAG
                                                              : OPTION_TEXT;
    // The fallback becomes the row's starting value, so an option that is never given still
    // delivers its default when parseOptions copies the values out. A row points at a number or a
    // text member of the options passed in, which must outlive the table.
    table[i] = {f.letter,
                f.number != nullptr ? &(options.*f.number) : nullptr,
                f.text != nullptr ? &(options.*f.text) : nullptr,
                f.min, f.max, f.fallback, kind, text::optionText(f.letter)};
  }
  return table;
}

namespace {

OptionSpec* findRow(OptionTable& table, char letter) {
  for (OptionSpec& row : table) {
    if (row.target == nullptr && row.textTarget == nullptr) break;  // end row
    if (row.letter == letter) return &row;
  }
  return nullptr;
}

}  // namespace

int OptionParser::refuse(const OptionTable& table, const char* message) {
  printUsage(table);
  std::fputs(message, io::err());
  return 2;
}

// Returns its own status instead of 2, so that readParameterFile passes it up without adding a
// line for each file being read.
int OptionParser::refuseMemory(const OptionTable& table) {
  refuse(table, text::outOfMemory);
  return base::STATUS_NO_MEMORY;
}

int OptionParser::refuseText(const OptionTable& table, const char* format, const std::string& detail) {
  printUsage(table);
  std::fprintf(io::err(), format, detail.c_str());
  return 2;
}

int OptionParser::refuseLetter(const OptionTable& table, const char* format, char letter) {
  printUsage(table);
  std::fprintf(io::err(), format, letter);
  return 2;
}

int OptionParser::refuseRange(const OptionTable& table, const OptionSpec& row) {
  refuseLetter(table, text::outOfRange, row.letter);
  std::fprintf(io::err(), text::range, static_cast<long>(row.min), static_cast<long>(row.max));
  return 2;
}

// Takes the file's name from the same source that held the '@', then runs parseArgs on that file,
// which may come back here for a nested one. The depth check is what ends a file that names
// itself.
int OptionParser::readParameterFile(OptionTable& table, std::FILE* source) {
  std::string name;
  if (nextToken(source, name) == 0) {
    if (parser.fileTooLong) return 2;  // the file being read says so
    return refuse(table, text::cannotOpenParameterFile);
  }
  if (parser.depth >= PARAMETER_FILE_DEPTH) return refuse(table, text::cannotOpenParameterFile);
  const bool fromStandardInput = name == "-";
  std::FILE* stream = stdin;
  if (fromStandardInput) {
    std::fputs(text::readingStandardInput, io::err());
  } else {
    // A folder opens like a file here and then reads as empty: refuse it.
    std::error_code ignored;
    if (std::filesystem::is_directory(name, ignored)) return refuse(table, text::cannotOpenParameterFile);
    stream = std::fopen(name.c_str(), "r");
    if (stream == nullptr) return refuse(table, text::cannotOpenParameterFile);
  }
  // Closed however the reading ends, memory running out included.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> opened(fromStandardInput ? nullptr : stream, std::fclose);
  // The byte count belongs to one file: it starts at zero for the nested file and the outer file's
  // count is put back afterwards, so neither uses up the other's allowance.
  const std::size_t outerBytes = parser.fileBytes;
  parser.fileBytes = 0;
  ++parser.depth;
  int status = parseArgs(table, stream);
  --parser.depth;
  opened.reset();
  parser.fileBytes = outerBytes;
  const char* shownName = fromStandardInput ? text::standardInput : name.c_str();
  // Checked before the status, because an overlong file ends the token loop just as a normal end
  // does and parseArgs may then return 0. Clearing the mark keeps the enclosing file from being
  // reported as too long as well.
  if (parser.fileTooLong) {
    parser.fileTooLong = false;
    return refuseText(table, text::parameterFileTooLong, shownName);
  }
  if (status == 0) return 0;
  if (status == base::STATUS_NO_MEMORY) return status;
  // Each level adds its line as the recursion unwinds, innermost first: an error in b, read from
  // a, names b and then a.
  std::fprintf(io::err(), text::errorLocatedIn, shownName);
  return 2;
}

// Flags can be stacked, but a letter that takes a value must come last, with the value in the next
// token. With x a flag and n a number, "-xn 5" toggles x and sets n to 5, while "-n5" is refused.
int OptionParser::parseGroup(OptionTable& table, std::FILE* source, const std::string& group) {
  for (std::size_t i = 1; i < group.size(); ++i) {
    const char letter = group[i];
    const bool last = i + 1 == group.size();
    if (letter == '@') {
      if (!last) return refuse(table, text::cannotOpenParameterFile);
      return readParameterFile(table, source);
    }
    OptionSpec* row = findRow(table, letter);
    if (row == nullptr) return refuseText(table, text::unknownOption, group);
    if (row->kind == OPTION_FLAG) {
      // A flag toggles from its current value, so giving it twice restores the default.
      row->value = row->value == 0 ? 1 : 0;
      continue;
    }
    std::string value;
    if (!last || nextToken(source, value) == 0) {
      if (parser.fileTooLong) return 2;  // the file being read says so
      return refuseLetter(table, text::badArgument, letter);
    }
    if (row->kind == OPTION_TEXT) {
      if (value.size() > TEXT_VALUE_LIMIT) return refuseLetter(table, text::badArgument, letter);
      try {
        *row->textTarget = value;
      } catch (const std::bad_alloc&) {
        return refuseMemory(table);
      }
      return 0;
    }
    int32_t number = 0;
    if (!readNumber(value, number)) return refuseLetter(table, text::badArgument, letter);
    if (number < row->min || number > row->max) return refuseRange(table, *row);
    // Numbers and flags wait in the table until the whole parse succeeds, whereas a text value
    // goes straight into the options.
    row->value = number;
    return 0;
  }
  return 0;
}

// A plain token names one source, "-" adds one warrior with an empty name, and "3-" adds three of
// them. "abc-" and "0-" are refused as unknown options.
int OptionParser::addWarriors(const OptionTable& table, const std::string& token) {
  int32_t& stored = options.WARRIORS;
  if (stored >= sim::WARRIOR_LIMIT) return refuseText(table, text::tooManyParameters, token);
  int32_t count = 1;
  std::string name = token;
  if (token == "-") {
    name.clear();
  } else if (token.back() == '-') {
    const std::string digits = token.substr(0, token.size() - 1);
    // All digits but too big for 32 bits is a count, just far too many of them.
    const bool allDigits = !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
    if (!allDigits) return refuseText(table, text::unknownOption, digits);
    if (!readNumber(digits, count)) return refuseText(table, text::tooManyParameters, token);
    if (count == 0) return refuseText(table, text::unknownOption, digits);
    // Subtracting from the limit avoids the overflow that adding a huge count to stored could
    // cause. The first check has already made sure that at least one place is free.
    if (count > sim::WARRIOR_LIMIT - stored) return refuseText(table, text::tooManyParameters, token);
    name.clear();
  }
  try {
    for (int32_t k = 0; k < count; ++k) warriors[stored++].sourceName = name;
  } catch (const std::bad_alloc&) {
    return refuseMemory(table);
  }
  return 0;
}

std::size_t OptionParser::nextToken(std::FILE* source, std::string& token) {
  return parser.next(source, token);
}

// A null source stands for the command line; otherwise tokens come from the open parameter file.
// The first non-zero status stops the reading.
int OptionParser::parseArgs(OptionTable& table, std::FILE* source) {
  std::string token;
  while (nextToken(source, token) != 0) {
    // The size test sends a lone "-" to addWarriors, not to parseGroup.
    const int status = token.size() > 1 && token[0] == '-' ? parseGroup(table, source, token)
                                                           : addWarriors(table, token);
    if (status != 0) return status;
  }
  return 0;
}

void OptionParser::printUsage(const OptionTable& table, std::FILE* out) {
  // Several refusals can follow one another in a single parse, yet the usage screen appears once.
  if (parser.usagePrinted) return;
  parser.usagePrinted = true;
  std::fputs(text::credits, out);
  std::fputs(text::usage, out);
  std::fputs(text::optionsHeading, out);
  int printed = 0;
  for (const OptionSpec& row : table) {
    if (row.description == nullptr) continue;
    const char* mark = row.kind == OPTION_NUMBER ? text::kindNumber
                       : row.kind == OPTION_FLAG ? text::kindFlag
                                                 : text::kindText;
    std::fprintf(out, text::usageRow, row.letter, mark, row.description);
    // Counts only the rows shown, so skipped ones do not upset the two columns.
    if (++printed % 2 == 0) std::fputc('\n', out);
  }
  std::fputs(text::usageParameterFile, out);
}

// Resets the options, table, source names and parser state first, so nothing carries over from an
// earlier call. The options are reset before the table is built from them.
int OptionParser::parseOptions(int argc, char** argv) {
  options = Options{};
  optionTable = defaultTable(options);
  for (int i = 0; i < sim::WARRIOR_LIMIT; ++i) warriors[i].sourceName.clear();
  parser = ParserState{{argc > 1 ? argv + 1 : nullptr, argc > 1 ? argc - 1 : 0}, 0, false};

  int status = 2;
  try {
    status = parseArgs(optionTable, nullptr);
  } catch (const std::bad_alloc&) {  // a token that cannot be held
    status = refuseMemory(optionTable);
  }
  if (status != 0) {
    // A -Q read before the error still chooses the exit status.
    options.queryValue = findRow(optionTable, 'Q')->value;
    return status;
  }
  for (const OptionSpec& row : optionTable)
    if (row.target != nullptr) *row.target = row.value;

  int result = 0;
  // Every conflict is reported, not just the first, and any one of them makes the result 2.
  for (const char* message : crossCheck(options, registers)) result = refuse(optionTable, message);
  return result;
}

}  // namespace korvo::driver
