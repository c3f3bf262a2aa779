// tests/asm/scanner_test.cpp - token kinds, positions and the string helpers.
#include "asm/scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sim/core.h"

using namespace korvo::assembler;

namespace {

// Scans one line to its end, with pos carried from call to call as the scanner's only memory of
// where it stands. The TOKEN_END pair is stored before the loop breaks, so an expected list has to
// close with {TOKEN_END, ""}.
std::vector<std::pair<TokenKind, std::string>> scanAll(const char* line) {
  std::vector<std::pair<TokenKind, std::string>> tokens;
  uint8_t pos = 0;
  char token[256];
  // A line of 255 characters yields at most 255 tokens and the end, 256 in all, so 300 passes are
  // enough. A scanner that stopped advancing would fail the comparison instead of hanging the
  // test.
  for (int guard = 0; guard < 300; ++guard) {
    TokenKind kind = scanToken(line, pos, token);
    tokens.emplace_back(kind, token);
    if (kind == TOKEN_END) break;
  }
  return tokens;
}

TEST(ScanToken, KindsAndTextsOfWholeLines) {
  using T = std::vector<std::pair<TokenKind, std::string>>;
  struct Case {
    const char* line;
    T tokens;
  };
  // Only && and || come out as joined operators here: "x<=3" gives the mode '<' and then the
  // operator '='. The comment token is the ';' alone, and a caller that scans on gets the words
  // behind it.
  const Case cases[] = {
      {"", {{TOKEN_END, ""}}},
      {" \t\r\v\f ", {{TOKEN_END, ""}}},
      {"MOV.AB #1, $2",
       {{TOKEN_IDENT, "MOV"}, {TOKEN_DOT, "."}, {TOKEN_IDENT, "AB"}, {TOKEN_MODE, "#"},
        {TOKEN_NUMBER, "1"}, {TOKEN_COMMA, ","}, {TOKEN_MODE, "$"}, {TOKEN_NUMBER, "2"},
        {TOKEN_END, ""}}},
      {"a&&b||c",
       {{TOKEN_IDENT, "a"}, {TOKEN_OPERATOR, "&&"}, {TOKEN_IDENT, "b"}, {TOKEN_OPERATOR, "||"},
        {TOKEN_IDENT, "c"}, {TOKEN_END, ""}}},
      {"a&b", {{TOKEN_IDENT, "a"}, {TOKEN_CONCAT, "&"}, {TOKEN_IDENT, "b"}, {TOKEN_END, ""}}},
      {"a|b", {{TOKEN_IDENT, "a"}, {TOKEN_OTHER, "|"}, {TOKEN_IDENT, "b"}, {TOKEN_END, ""}}},
      {"x<=3",
       {{TOKEN_IDENT, "x"}, {TOKEN_MODE, "<"}, {TOKEN_OPERATOR, "="}, {TOKEN_NUMBER, "3"},
        {TOKEN_END, ""}}},
      {"12ab", {{TOKEN_NUMBER, "12"}, {TOKEN_IDENT, "ab"}, {TOKEN_END, ""}}},
      {"_x1 Label_2", {{TOKEN_IDENT, "_x1"}, {TOKEN_IDENT, "Label_2"}, {TOKEN_END, ""}}},
      {"; rest", {{TOKEN_COMMENT, ";"}, {TOKEN_IDENT, "rest"}, {TOKEN_END, ""}}},
      {"\"[{~:",
       {{TOKEN_OTHER, "\""}, {TOKEN_OTHER, "["}, {TOKEN_OTHER, "{"}, {TOKEN_OTHER, "~"},
        {TOKEN_OTHER, ":"}, {TOKEN_END, ""}}},
      {"(!=)", {{TOKEN_OPERATOR, "("}, {TOKEN_OPERATOR, "!"}, {TOKEN_OPERATOR, "="},
                {TOKEN_OPERATOR, ")"}, {TOKEN_END, ""}}},
      // Bytes above 0x7F are no letters, digits or blanks: each stands alone.
      {"a\xe9" "b\xa0" "1",
       {{TOKEN_IDENT, "a"}, {TOKEN_OTHER, "\xe9"}, {TOKEN_IDENT, "b"}, {TOKEN_OTHER, "\xa0"},
        {TOKEN_NUMBER, "1"}, {TOKEN_END, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(scanAll(c.line), c.tokens);
  }
}

TEST(ScanToken, EndLeavesPositionAtTheTerminatorAndRepeats) {
  const char* line = "  x   ";
  uint8_t pos = 0;
  char token[256];
  EXPECT_EQ(scanToken(line, pos, token), TOKEN_IDENT);
  // Two blanks are skipped and x sits at index 2, so the position is one past it. The next call
  // runs over the three trailing blanks to index 6, the terminator, and stays there.
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(scanToken(line, pos, token), TOKEN_END);
  EXPECT_EQ(pos, 6);
  EXPECT_EQ(scanToken(line, pos, token), TOKEN_END);
  EXPECT_STREQ(token, "");
}

TEST(ScanToken, LongestLineFitsItsPositions) {
  // 254 letters and a digit make 255 characters, the largest value a uint8_t position can hold;
  // one more would wrap it to 0. The token buffer of 256 has just enough room for them and the
  // terminator.
  std::string line(254, 'a');
  line += '9';
  uint8_t pos = 0;
  char token[256];
  EXPECT_EQ(scanToken(line.c_str(), pos, token), TOKEN_IDENT);
  EXPECT_EQ(std::string(token), line);
  EXPECT_EQ(pos, 255);
  EXPECT_EQ(scanToken(line.c_str(), pos, token), TOKEN_END);
}

TEST(StringHelpers, IndexesAndCase) {
  EXPECT_EQ(charIndex('#', korvo::sim::modeChars), 0);
  EXPECT_EQ(charIndex('>', korvo::sim::modeChars), 4);
  // A character that is not found gives 5, one past '>' at 4. The terminating zero counts as not
  // found too, and findChar must not match it either.
  EXPECT_EQ(charIndex('*', korvo::sim::modeChars), 5);
  EXPECT_EQ(charIndex('\0', korvo::sim::modeChars), 5);
  EXPECT_EQ(findChar(operatorChars, '\0'), nullptr);
  EXPECT_EQ(wordIndex("MOV", korvo::sim::opcodeNames), 0);
  EXPECT_EQ(wordIndex("END", korvo::sim::opcodeNames), 15);
  // The lookup minds case, so a word has to go through upcase before it is searched; a miss
  // returns the size of the table.
  EXPECT_EQ(wordIndex("mov", korvo::sim::opcodeNames), korvo::sim::OPCODE_COUNT);
  EXPECT_EQ(wordIndex("I", korvo::sim::modifierNames), 6);
  EXPECT_EQ(wordIndex("Q", korvo::sim::modifierNames), 7);
  char text[] = "mov.ab x_1 \xe9z";
  upcase(text);
  EXPECT_STREQ(text, "MOV.AB X_1 \xe9Z");
  EXPECT_EQ(skipSpace("  \tx", 0), 3);
  EXPECT_EQ(skipSpace("   ", 1), 3);
  char* copy = dupText("abc");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "abc");
  // The copy belongs to the caller and is an array, hence delete[].
  delete[] copy;
}

}  // namespace
