// The JSON reader on what korvo-hill writes and on what it must refuse.
#include <gtest/gtest.h>

#include "hill/json.h"

using korvo::hill::Json;
using korvo::hill::parseJson;

namespace {

// Feeds texts to parseJson, which returns either a whole document or nothing, and walks the
// resulting tree through items and get. The refusal tests cover broken syntax, cut-off text and
// extreme nesting, and the last test checks jsonString, which writes the escapes that the reader
// turns back into bytes.
TEST(HillJson, ReadsValues) {
  const auto doc = parseJson(" {\"a\": [1, -2, 3.5, true, false, null], \"s\": \"x\\u00e9\\ud83d\\ude00\\n\\\"\", \"e\": {}} ");
  ASSERT_TRUE(doc.has_value());
  const Json* a = doc->get("a");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->items.size(), 6u);
  EXPECT_EQ(a->items[0].number, 1);
  EXPECT_EQ(a->items[1].number, -2);
  EXPECT_FALSE(a->items[2].integral);
  EXPECT_TRUE(a->items[3].flag);
  EXPECT_EQ(a->items[5].kind, Json::NUL);
  // \u0080..\u00ff stand for single bytes; other escapes are UTF-8.
  EXPECT_EQ(doc->get("s")->text, "x\xe9\xf0\x9f\x98\x80\n\"");
  EXPECT_EQ(doc->get("e")->kind, Json::OBJECT);
  EXPECT_EQ(doc->get("missing"), nullptr);
  // Asking an array for a member gives null, just like a missing key.
  EXPECT_EQ(a->get("x"), nullptr);
}

TEST(HillJson, RefusesWhatIsNotOneWholeValue) {
  // Among these are a raw tab inside a string, a leading zero, and either half of a surrogate pair
  // on its own.
  for (const char* bad : {"", " ", "{", "{\"a\":}", "{\"a\" 1}", "[1,]", "[1 2]", "{} {}", "\"open", "\"tab\t\"",
                          "tru", "nul", "01", "-", "1.", "1e", "\"\\x\"", "\"\\ud800\"", "\"\\udc00\"", "[\"\\u12\"]",
                          "{1: 2}"})
    EXPECT_FALSE(parseJson(bad).has_value()) << bad;
}

TEST(HillJson, EveryTruncationIsRefused) {
  const std::string whole = "{\"format\": \"korvo-hill 1\", \"pairs\": [{\"a\": 0, \"b\": 1}], \"partial\": false}";
  ASSERT_TRUE(parseJson(whole).has_value());
  // The outer brace closes on the last character, so every shorter prefix is incomplete, including
  // the empty one.
  for (std::size_t n = 0; n < whole.size(); ++n) EXPECT_FALSE(parseJson(whole.substr(0, n)).has_value()) << n;
}

TEST(HillJson, DeepNestingIsRefusedNotFollowed) {
  // Recursing 100000 levels could exhaust the stack, so the reader needs a depth limit, and it
  // must admit at least 30.
  EXPECT_FALSE(parseJson(std::string(100000, '[') + std::string(100000, ']')).has_value());
  EXPECT_TRUE(parseJson(std::string(30, '[') + std::string(30, ']')).has_value());
}

TEST(HillJson, HugeNumbersAreNotIntegers) {
  // The first value is 2^63 - 1, the largest signed 64-bit integer. The larger ones still parse as
  // numbers but must not pass as integers.
  const auto doc = parseJson("[9223372036854775807, 9223372036854775808, 99999999999999999999999]");
  ASSERT_TRUE(doc.has_value());
  EXPECT_TRUE(doc->items[0].isInteger());
  EXPECT_FALSE(doc->items[1].isInteger());
  EXPECT_FALSE(doc->items[2].isInteger());
}

TEST(HillJson, StringsAreEscaped) {
  EXPECT_EQ(korvo::hill::jsonString("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\u000a\\u0001\"");
  EXPECT_EQ(korvo::hill::jsonString("\xc3\xa9"), "\"\xc3\xa9\"");           // UTF-8 as is
  EXPECT_EQ(korvo::hill::jsonString("\xe9"), "\"\\u00e9\"");                // a lone byte
  EXPECT_EQ(korvo::hill::jsonString("\xed\xa0\x80"), "\"\\u00ed\\u00a0\\u0080\"");  // a surrogate is no UTF-8
}

}  // namespace
