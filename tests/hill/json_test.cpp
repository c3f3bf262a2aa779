// The JSON reader on what korvo-hill writes and on what it must refuse.
#include <gtest/gtest.h>

#include "hill/json.h"

using korvo::hill::integer;
using korvo::hill::Json;
using korvo::hill::jsonString;
using korvo::hill::member;
using korvo::hill::parseJson;

namespace {

TEST(HillJson, ReadsValues) {
  const auto doc = parseJson(" {\"a\": [1, -2, 3.5, true, false, null], \"s\": \"x\\u00e9\\ud83d\\ude00\\n\\\"\", \"e\": {}} ");
  ASSERT_TRUE(doc.has_value());
  const Json* a = member(&*doc, "a");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->size(), 6u);
  EXPECT_EQ(integer(&(*a)[0]), 1);
  EXPECT_EQ(integer(&(*a)[1]), -2);
  // 3.5 is not cut down to 3: a number with a fraction gives no integer.
  EXPECT_EQ(integer(&(*a)[2]), std::nullopt);
  EXPECT_TRUE((*a)[3].get<bool>());
  EXPECT_TRUE((*a)[5].is_null());
  // \u0080..\u00ff stand for single bytes; other escapes are UTF-8.
  EXPECT_EQ(member(&*doc, "s")->get<std::string>(), "x\xe9\xf0\x9f\x98\x80\n\"");
  EXPECT_TRUE(member(&*doc, "e")->is_object());
  EXPECT_EQ(member(&*doc, "missing"), nullptr);
  // Looking up a name in an array gives null, just as a missing name does.
  EXPECT_EQ(member(a, "x"), nullptr);
}

TEST(HillJson, RefusesWhatIsNotOneWholeValue) {
  for (const char* bad : {"", " ", "{", "{\"a\":}", "{\"a\" 1}", "[1,]", "[1 2]", "{} {}", "\"open", "\"tab\t\"",
                          "tru", "nul", "01", "-", "1.", "1e", "\"\\x\"", "\"\\ud800\"", "\"\\udc00\"", "[\"\\u12\"]",
                          "{1: 2}", "\xef\xbb\xbf{}", "[1] \xe9", "\"\\ud800\\u00e9\"", "[1, /* c */ 2]"})
    EXPECT_FALSE(parseJson(bad).has_value()) << bad;
}

TEST(HillJson, EveryTruncationIsRefused) {
  // An object suits this test because only its last brace completes it; a bare number such as 12
  // would still be valid when cut to 1.
  const std::string whole = "{\"format\": \"korvo-hill 1\", \"pairs\": [{\"a\": 0, \"b\": 1}], \"partial\": false}";
  ASSERT_TRUE(parseJson(whole).has_value());
  for (std::size_t n = 0; n < whole.size(); ++n) EXPECT_FALSE(parseJson(whole.substr(0, n)).has_value()) << n;
}

TEST(HillJson, DeepNestingIsRefusedNotFollowed) {
  // Following every bracket by recursion could exhaust the stack, so depth has to be limited even
  // though the brackets balance.
  EXPECT_FALSE(parseJson(std::string(100000, '[') + std::string(100000, ']')).has_value());
  EXPECT_TRUE(parseJson(std::string(30, '[') + std::string(30, ']')).has_value());
  // 64 levels hold a value; the 65th does not.
  EXPECT_TRUE(parseJson(std::string(64, '[') + "1" + std::string(64, ']')).has_value());
  EXPECT_FALSE(parseJson(std::string(65, '[') + "1" + std::string(65, ']')).has_value());
}

TEST(HillJson, HugeNumbersAreNotIntegers) {
  // The second number is one above INT64_MAX and must not wrap to a negative. 1e2 equals 100 but
  // is written with an exponent, so it gives no integer either. The document itself still parses.
  const auto doc = parseJson("[9223372036854775807, 9223372036854775808, 99999999999999999999999, 1e2, -0]");
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(integer(&(*doc)[0]), INT64_MAX);
  EXPECT_EQ(integer(&(*doc)[1]), std::nullopt);
  EXPECT_EQ(integer(&(*doc)[2]), std::nullopt);
  EXPECT_EQ(integer(&(*doc)[3]), std::nullopt);
  EXPECT_EQ(integer(&(*doc)[4]), 0);
}

TEST(HillJson, TheFirstOfTwoEqualKeysCounts) {
  // The repeated k holds a nested k of 3, which must not leak out and replace the 1.
  const auto doc = parseJson("{\"k\": 1, \"o\": {\"x\": [1]}, \"k\": {\"deep\": [2, {\"k\": 3}]}, \"o\": 5}");
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(integer(member(&*doc, "k")), 1);
  EXPECT_TRUE(member(member(&*doc, "o"), "x")->is_array());
}

TEST(HillJson, StringsAreEscaped) {
  EXPECT_EQ(jsonString("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\u000a\\u0001\"");
  EXPECT_EQ(jsonString("\xc3\xa9"), "\"\xc3\xa9\"");           // UTF-8 as is
  EXPECT_EQ(jsonString("\xe9"), "\"\\u00e9\"");                // a lone byte
  // The three bytes are escaped one by one, so reading them back gives the same bytes.
  EXPECT_EQ(jsonString("\xed\xa0\x80"), "\"\\u00ed\\u00a0\\u0080\"");  // a surrogate is no UTF-8
}

TEST(HillJson, EveryStringSurvivesARoundTrip) {
  using namespace std::string_literals;
  // The s suffix keeps embedded NULs, where a plain literal would end at the first. In "\0e9"s the
  // NUL is followed by the letters e9, which must not be taken into its escape.
  const std::vector<std::string> texts = {
      "", "plain", "\xc3\xa9 and \xe9", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xff\xfe",
      "nul \0 inside"s, "\0e9"s, "\0\0"s, "\x7f\x01\x1f", "\"\\/", "\xf0\x9f\x98\x80 \xf0\x9f\x98",
  };
  for (const std::string& text : texts) {
    // Each text serves as key and as value, so both ways of reading a string are checked.
    const auto doc = parseJson("{" + jsonString(text) + ": [" + jsonString(text) + "]}");
    ASSERT_TRUE(doc.has_value()) << jsonString(text);
    ASSERT_EQ(doc->size(), 1u);
    EXPECT_EQ(doc->begin().key(), text) << jsonString(text);
    EXPECT_EQ((*doc->begin())[0].get<std::string>(), text) << jsonString(text);
  }
  // Bytes that are no UTF-8 are read as such when written raw, too.
  EXPECT_EQ(parseJson("\"\xe9\\u00E9\xc3\xa9\"")->get<std::string>(), "\xe9\xe9\xc3\xa9");
}

}  // namespace
