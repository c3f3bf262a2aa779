// asm/scanner.cpp - character classes, the token scanner and string helpers.
#include "asm/scanner.h"

#include <cstring>
#include <new>

#include "sim/core.h"

namespace korvo::assembler {

// Splits a line into tokens and supplies the small text helpers around that. The character tests
// compare ASCII ranges directly and do not depend on the locale. scanToken skips leading space,
// copies one token, classifies it and moves pos behind it, so repeated calls walk the line until
// TOKEN_END. Positions fit in a uint8_t because scanning stops at TEXT_LIMIT.
bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isIdentChar(unsigned char c) { return isLetter(c) || isDigit(c) || c == '_'; }

uint8_t skipSpace(const char* line, uint8_t pos) {
  // A line never exceeds 255 characters, so its NUL is at 255 at the latest.
  while (pos < TEXT_LIMIT && isSpace(static_cast<unsigned char>(line[pos]))) ++pos;
  return pos;
}

TokenKind scanToken(const char* line, uint8_t& pos, char* token) {
  uint8_t p = skipSpace(line, pos);
  unsigned char c = static_cast<unsigned char>(line[p]);
  int length = 0;
  TokenKind kind;
  if (c == 0 || p >= TEXT_LIMIT) {
    token[0] = 0;
    pos = p;
    return TOKEN_END;
  }
  if (isDigit(c) || isLetter(c) || c == '_') {
    bool number = isDigit(c);
    while (p + length < TEXT_LIMIT) {
      unsigned char d = static_cast<unsigned char>(line[p + length]);
      // A number ends at the first character that is not a digit, so "12ab" gives the number 12
      // and then the identifier ab.
      if (number ? !isDigit(d) : !isIdentChar(d)) break;
      token[length] = static_cast<char>(d);
      ++length;
    }
    kind = number ? TOKEN_NUMBER : TOKEN_IDENT;
  } else {
    token[0] = static_cast<char>(c);
    length = 1;
    // p is below 255 here, so this reads at most the closing NUL.
    char next = line[p + 1];
    if (findChar(operatorChars, static_cast<char>(c))) {
      kind = TOKEN_OPERATOR;
    } else if (findChar(sim::modeChars, static_cast<char>(c))) {
      kind = TOKEN_MODE;
    } else if (c == '&') {
      kind = next == '&' ? TOKEN_OPERATOR : TOKEN_CONCAT;
      if (next == '&') token[length++] = '&';
    } else if (c == ';') {
      kind = TOKEN_COMMENT;
    } else if (c == ',') {
      kind = TOKEN_COMMA;
    } else if (c == '.') {
      kind = TOKEN_DOT;
    } else if (c == '|') {
      kind = next == '|' ? TOKEN_OPERATOR : TOKEN_OTHER;
      if (next == '|') token[length++] = '|';
    } else {
      kind = TOKEN_OTHER;
    }
  }
  token[length] = 0;
  pos = static_cast<uint8_t>(p + length);
  return kind;
}

const char* findChar(const char* set, char c) {
  // strchr would otherwise match the NUL that ends the set.
  if (c == 0) return nullptr;
  return std::strchr(set, c);
}

uint8_t charIndex(char c, const char* set) {
  const char* at = findChar(set, c);
  // A miss gives the length of the set, one past its last valid index.
  return static_cast<uint8_t>(at ? at - set : std::strlen(set));
}

// The table must end with an empty string. A miss returns the index of that entry, so callers test
// whether the entry found is empty.
uint8_t wordIndex(const char* word, const char* const* table) {
  uint8_t i = 0;
  while (table[i][0] != 0 && std::strcmp(word, table[i]) != 0) ++i;
  return i;
}

void upcase(char* text) {
  for (; *text; ++text)
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}

char* dupText(const char* text) {
  size_t n = std::strlen(text) + 1;
  char* copy = new (std::nothrow) char[n];
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

char* appendText(char* buffer, const char* text) { return std::strcat(buffer, text); }

}  // namespace korvo::assembler
