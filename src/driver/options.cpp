// driver/options.cpp - the option table, the token reader shared by the
// command line and parameter files, the recursive parser and the cross-checks.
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

// The order is the order of the usage screen.
OptionTable OptionParser::defaultTable(Options& options) {
  Options& o = options;
  return {{
      {'r', &o.ROUNDS, nullptr, 0, 2147483647, 1, OPTION_NUMBER, text::rounds},
      {'e', &o.enterDebugger, nullptr, 0, 1, 0, OPTION_FLAG, text::enterDebugger},
      {'s', &o.CORESIZE, nullptr, 1, 1073741824, 8000, OPTION_NUMBER, text::coreSize},
      {'b', &o.briefMode, nullptr, 0, 1, 0, OPTION_FLAG, text::brief},
      {'c', &o.MAXCYCLES, nullptr, 1, 2147483647, 80000, OPTION_NUMBER, text::cycles},
      {'V', &o.verboseAssembly, nullptr, 0, 1, 0, OPTION_FLAG, text::verbose},
      {'p', &o.MAXPROCESSES, nullptr, 1, 2147483647, 8000, OPTION_NUMBER, text::processes},
      {'k', &o.kothFormat, nullptr, 0, 1, 0, OPTION_FLAG, text::koth},
      {'l', &o.MAXLENGTH, nullptr, 1, 500, 100, OPTION_NUMBER, text::maxLength},
      {'8', &o.icws88, nullptr, 0, 1, 0, OPTION_FLAG, text::icws88},
      {'d', &o.MINDISTANCE, nullptr, 1, 29826161, 0, OPTION_NUMBER, text::distance},
      {'f', &o.fixedSeries, nullptr, 0, 1, 0, OPTION_FLAG, text::fixedSeries},
      {'F', &o.fixedPosition, nullptr, 0, 1073741824, 0, OPTION_NUMBER, text::fixedPosition},
      {'o', &o.sortOutput, nullptr, 0, 1, 0, OPTION_FLAG, text::sortOutput},
      {'=', nullptr, &o.scoreFormula, 0, 0, 0, OPTION_TEXT, text::scoreFormula},
      {'x', &o.extendedDialect, nullptr, 0, 1, 0, OPTION_FLAG, text::extendedDialect},
      {'S', &o.PSPACESIZE, nullptr, 1, 1073741824, 0, OPTION_NUMBER, text::pspaceSize},
      {'j', &o.roundThreads, nullptr, 0, 1024, 0, OPTION_NUMBER, text::roundThreads},
      {'Q', &o.queryValue, nullptr, -1, 2147483647, -1, OPTION_NUMBER, nullptr},
      {},
  }};
}

namespace {

OptionSpec* findRow(OptionTable& table, char letter) {
  for (OptionSpec& row : table) {
    if (row.target == nullptr && row.textTarget == nullptr) break;  // end row
    if (row.letter == letter) return &row;
  }
  return nullptr;
}

bool isBlank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Texts end at their first NUL byte; what follows it in the same word is read
// and dropped, so "$" with a NUL after it still ends the file.
void cutAtNul(std::string& word, std::size_t from) {
  const std::size_t nul = word.find('\0', from);
  if (nul != std::string::npos) word.resize(nul);
}

// A parameter file byte by byte, counted: once past the limit the file reads
// as ended, so an endless one holds no more than the limit in memory.
struct CountedFile {
  std::FILE* source;
  std::size_t& taken;

  int get() {
    if (taken > PARAMETER_FILE_LIMIT) return EOF;
    const int c = std::getc(source);
    if (c != EOF) ++taken;
    return c;
  }
  void unget(int c) {
    if (c == EOF || taken > PARAMETER_FILE_LIMIT) return;
    std::ungetc(c, source);
    --taken;
  }
};

// One whitespace-delimited word; the blank after it stays unread, so a comment
// word at the end of its line discards only that line.
bool readWord(CountedFile& source, std::string& word) {
  int c;
  do c = source.get();
  while (c != EOF && isBlank(c));
  if (c == EOF) return false;
  while (c != EOF && !isBlank(c)) {
    word.push_back(static_cast<char>(c));
    c = source.get();
  }
  source.unget(c);
  cutAtNul(word, 0);
  return true;
}

void discardLine(CountedFile& source) {
  int c;
  do c = source.get();
  while (c != EOF && c != '\n');
}

// The opening quote becomes a blank, so a quoted value keeps a leading space.
void applyQuotes(CountedFile& source, std::string& word) {
  if (word.empty() || word[0] != '"') return;
  word[0] = ' ';
  if (word.size() > 1 && word.back() == '"') {
    word.pop_back();
    return;
  }
  const std::size_t quoted = word.size();
  int c = source.get();
  while (c != EOF && c != '"') {
    word.push_back(static_cast<char>(c));
    c = source.get();
  }
  while (c == '"') c = source.get();
  source.unget(c);
  cutAtNul(word, quoted);
}

}  // namespace

int OptionParser::refuse(const OptionTable& table, const char* message) {
  printUsage(table);
  std::fputs(message, io::err());
  return 2;
}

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
  const std::size_t outerBytes = parser.fileBytes;
  parser.fileBytes = 0;
  ++parser.depth;
  int status = parseArgs(table, stream);
  --parser.depth;
  opened.reset();
  parser.fileBytes = outerBytes;
  const char* shownName = fromStandardInput ? text::standardInput : name.c_str();
  if (parser.fileTooLong) {
    parser.fileTooLong = false;
    return refuseText(table, text::parameterFileTooLong, shownName);
  }
  if (status == 0) return 0;
  if (status == base::STATUS_NO_MEMORY) return status;
  std::fprintf(io::err(), text::errorLocatedIn, shownName);
  return 2;
}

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
    row->value = number;
    return 0;
  }
  return 0;
}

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

bool readNumber(const std::string& digits, int32_t& value) {
  if (digits.empty()) return false;
  int64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
    if (n > INT32_MAX) return false;
  }
  value = static_cast<int32_t>(n);
  return true;
}

std::size_t OptionParser::nextToken(std::FILE* source, std::string& token) {
  token.clear();
  if (source == nullptr) {
    if (parser.remaining > 0) {
      token = *parser.cursor++;
      --parser.remaining;
    }
  } else {
    // Comment lines go whole, however long; the word after them is quoted like any other.
    CountedFile file{source, parser.fileBytes};
    while (readWord(file, token)) {
      if (token[0] != ';') {
        applyQuotes(file, token);
        break;
      }
      discardLine(file);
      token.clear();
    }
    if (parser.fileBytes > PARAMETER_FILE_LIMIT) {
      parser.fileTooLong = true;
      token.clear();
      return 0;
    }
  }
  return token == "$" ? 0 : token.size();
}

int OptionParser::parseArgs(OptionTable& table, std::FILE* source) {
  std::string token;
  while (nextToken(source, token) != 0) {
    const int status = token.size() > 1 && token[0] == '-' ? parseGroup(table, source, token)
                                                           : addWarriors(table, token);
    if (status != 0) return status;
  }
  return 0;
}

void OptionParser::printUsage(const OptionTable& table, std::FILE* out) {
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
    if (++printed % 2 == 0) std::fputc('\n', out);
  }
  std::fputs(text::usageParameterFile, out);
}

std::vector<const char*> crossCheck(Options& o, assembler::Registers& registers) {
  std::vector<const char*> failed;
  auto check = [&](bool fails, const char* message) {
    if (fails) failed.push_back(message);
    return fails;
  };
  const int64_t warriors = o.WARRIORS;
  check(o.fixedSeries != 0 && o.fixedPosition != 0, text::onlyOneFixed);
  const bool coreRefused = check(o.CORESIZE < int64_t{o.MINDISTANCE} * warriors / 2, text::coreTooSmall);
  if (o.MINDISTANCE == 0)
    o.MINDISTANCE = o.MAXLENGTH;
  else
    check(o.MINDISTANCE < o.MAXLENGTH, text::distanceTooSmall);
  // The placement needs room for every warrior at its distance; say so once.
  if (!coreRefused) check(warriors >= 2 && o.CORESIZE < o.MINDISTANCE * warriors, text::coreTooSmall);
  check(o.fixedPosition != 0 && o.fixedPosition < o.MINDISTANCE, text::positionTooSmall);
  check(o.fixedPosition != 0 && o.fixedPosition > o.CORESIZE - o.MINDISTANCE, text::positionTooBig);
  if (o.PSPACESIZE == 0)
    o.PSPACESIZE = o.CORESIZE / 16 > 0 ? o.CORESIZE / 16 : 1;
  else
    check(o.PSPACESIZE > o.CORESIZE, text::pspaceTooBig);
  registers.setRegister('W', o.WARRIORS);
  for (int32_t s = 1; s <= o.WARRIORS; ++s) {
    registers.setRegister('S', s);
    int32_t value = 0;
    if (check(registers.evaluate(o.scoreFormula.c_str(), value) != 0, text::badScoreFormula)) break;
  }
  check(o.WARRIORS == 0, text::noWarriorFile);
  return failed;
}

int OptionParser::parseOptions(int argc, char** argv) {
  options = Options{};
  optionTable = defaultTable(options);
  for (int i = 0; i < sim::WARRIOR_LIMIT; ++i) warriors[i].sourceName.clear();
  parser = ParserState{argc > 1 ? argv + 1 : nullptr, argc > 1 ? argc - 1 : 0, 0, false};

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
  for (const char* message : crossCheck(options, registers)) result = refuse(optionTable, message);
  return result;
}

}  // namespace korvo::driver
