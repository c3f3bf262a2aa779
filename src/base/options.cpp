// base/options.cpp - the token reader shared by the command line and parameter
// files, the number reader and the cross-checks.
#include "base/options.h"

#include <cstdint>

#include "messages/messages.h"

namespace korvo::base {

namespace {

namespace text = msg::driver;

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

std::size_t TokenReader::next(std::FILE* source, std::string& token) {
  token.clear();
  if (source == nullptr) {
    if (remaining > 0) {
      token = *cursor++;
      --remaining;
    }
  } else {
    // Comment lines go whole, however long; the word after them is quoted like any other.
    CountedFile file{source, fileBytes};
    while (readWord(file, token)) {
      if (token[0] != ';') {
        applyQuotes(file, token);
        break;
      }
      discardLine(file);
      token.clear();
    }
    if (fileBytes > PARAMETER_FILE_LIMIT) {
      fileTooLong = true;
      token.clear();
      return 0;
    }
  }
  return token == "$" ? 0 : token.size();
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

std::vector<const char*> crossCheck(Settings& o, const FormulaCheck& formulaFails) {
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
  check(formulaFails(o), text::badScoreFormula);
  check(o.WARRIORS == 0, text::noWarriorFile);
  return failed;
}

}  // namespace korvo::base
