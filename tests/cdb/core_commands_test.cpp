// The wildcard matcher that search uses on listing lines.
#include <gtest/gtest.h>

#include <string>

#include "cdb/debugger.h"

namespace korvo::cdb {
namespace {

TEST(MatchesPattern, SegmentsWildcardsAndBlanks) {
  const char* const line = "00100   MOV.I  $     0, $     1     \n";
  const struct { const char* line; const char* pattern; bool match; } cases[] = {
      {line, "MOV", true},
      {line, "MOV.I$0,$1", true},
      {line, "M O V . I", true},       // blanks on either side are ignored
      {line, "mov", false},            // the caller upper-cases
      {line, "MOV*$1", true},          // $0 fails on the way, the line goes on
      {line, "*MOV*", true},
      {line, "$1*MOV", false},         // segments in order
      {line, "00100", true},           // the address digits are in the line
      {line, "0010?", true},
      {line, "0001?", false},
      {line, "JMP", false},
      {line, "", true},
      {line, "*", true},
      {"AAAB", "AAB", false},          // not rewound after a partial match
      {"AAB", "AAB", true},
      {"XAAB", "AAB", true},
      {"AB", "AB?", false},            // ? needs a character
      {"AB", "A?", true},
      {"ABC", "A*C", true},
      {"ABC", "C*A", false},
      {"", "", true},
      {"", "A", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " / " + c.pattern);
    EXPECT_EQ(matchesPattern(c.line, c.pattern), c.match);
  }
}

}  // namespace
}  // namespace korvo::cdb
