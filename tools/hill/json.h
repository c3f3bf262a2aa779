// hill/json.h - the little JSON korvo-hill writes and reads back to merge
// partials. The reader takes any text (a partial may be truncated or foreign)
// and never recurses without bound.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvo::hill {

struct Json {
  enum Kind { NUL, BOOL, NUMBER, STRING, ARRAY, OBJECT };
  Kind kind = NUL;
  bool flag = false;
  int64_t number = 0;
  bool integral = true;  // false for fractions, exponents and integers past 64 bits
  std::string text;
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members;

  const Json* get(const std::string& key) const;  // nullptr when absent or not an object
  bool isInteger() const { return kind == NUMBER && integral; }
};

// nullopt unless the whole text is one JSON value (blanks around it allowed).
std::optional<Json> parseJson(const std::string& text);

// A JSON string literal. Valid UTF-8 passes through; any other byte of 0x80 and
// above is written as \u00XX and read back as that byte, so names that are not
// UTF-8 survive a round trip unchanged.
std::string jsonString(const std::string& raw);

}  // namespace korvo::hill
