// hill/json.h - the little JSON korvo-hill writes and reads back to merge
// partials. The reader takes any text (a partial may be truncated or foreign)
// and never follows nesting without bound.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace korvo::hill {

using Json = nlohmann::json;

// nullopt unless the whole text is one JSON value (blanks around it allowed)
// nested at most 64 deep. Of a key given twice in one object the first value
// counts. Strings are read back as jsonString wrote them: \u0080..\u00ff and
// bytes that are not UTF-8 stand for single bytes.
std::optional<Json> parseJson(const std::string& text);

// The member key of an object; nullptr when absent or value is no object.
const Json* member(const Json* value, const char* key);
// The value as an integer, when it is one that fits 64 bits; fractions and
// exponents are no integers, whatever their value.
std::optional<int64_t> integer(const Json* value);

// A JSON string literal. Valid UTF-8 passes through; any other byte of 0x80 and
// above is written as \u00XX and read back as that byte, so names that are not
// UTF-8 survive a round trip unchanged.
std::string jsonString(const std::string& raw);
// JSON made inert wherever it is pasted, a script element included: <, > and
// &, which stand only inside its strings, written as \u escapes, so the JSON
// reads back as it was.
std::string inertJson(const std::string& json);

}  // namespace korvo::hill
