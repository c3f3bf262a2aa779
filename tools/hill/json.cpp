// hill/json.cpp - JSON writing and reading.
#include "hill/json.h"

#include <cstdio>

namespace korvo::hill {

namespace {

// Reads JSON text into a tree of Json values by recursive descent, and writes string literals that
// the same reader takes back. document() hands the text to parseValue, which picks a parser by the
// first character; they all move one shared cursor, i_. A false return goes straight up and ends
// the whole parse, so cursor and output may be left half done. jsonString and parseString are a
// pair: the escapes one writes for stray bytes are those the other turns back into single bytes.
constexpr int DEPTH_LIMIT = 64;

// Length of the valid UTF-8 sequence starting at s[i], or 0.
std::size_t utf8Length(const std::string& s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  // 0x80 to 0xBF can't lead a sequence, and 0xC0 and 0xC1 could only start overlong forms, so they
  // fall through to 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // After 0xE0 a lower second byte would encode a value under 0x800, which fits in two bytes;
    // after 0xED a higher one would give a surrogate.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // The same for four bytes: 0xF0 must reach at least 0x10000, and 0xF4 must not pass 0x10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Has to come before the continuation bytes are read, since a sequence may be cut off by the end
  // of the string.
  if (i + length > s.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return length;
}

// Expects a code of at most 0x10FFFF that is no surrogate, which parseString sees to. 0x20AC takes
// the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Keeps a reference to the text, so the text must outlive the parser. The cursor is never rewound:
// one parser reads one document.
class Parser {
 public:
  explicit Parser(const std::string& text) : s_(text) {}

  std::optional<Json> document() {
    Json value;
    if (!parseValue(value, 0)) return std::nullopt;
    blanks();
    // Anything but blanks after the value fails the whole text, as in "1 2".
    if (i_ != s_.size()) return std::nullopt;
    return value;
  }

 private:
  void blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  bool take(char c) {
    blanks();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  // Moves the cursor only on a full match. It doesn't look at what follows: "nullx" passes here
  // and fails at the x in the caller.
  bool word(const char* w) {
    std::size_t k = 0;
    while (w[k] != '\0') {
      if (i_ + k >= s_.size() || s_[i_ + k] != w[k]) return false;
      ++k;
    }
    i_ += k;
    return true;
  }

  // out must be a fresh Json: null leaves kind at its default, and the other parsers append to
  // what is there.
  bool parseValue(Json& out, int depth) {
    // The outermost value has depth 0, so a value inside 64 containers is still read and one
    // inside 65 is refused. This bounds the recursion on hostile nesting.
    if (depth > DEPTH_LIMIT) return false;
    blanks();
    if (i_ >= s_.size()) return false;
    const char c = s_[i_];
    if (c == '{') return parseObject(out, depth);
    if (c == '[') return parseArray(out, depth);
    if (c == '"') {
      out.kind = Json::STRING;
      return parseString(out.text);
    }
    if (c == 't' || c == 'f') {
      out.kind = Json::BOOL;
      out.flag = c == 't';
      return word(c == 't' ? "true" : "false");
    }
    if (c == 'n') return word("null");
    return parseNumber(out);
  }

  bool parseObject(Json& out, int depth) {
    out.kind = Json::OBJECT;
    ++i_;
    if (take('}')) return true;
    // A comma must be followed by another key, so a trailing comma fails. Duplicate keys are all
    // kept, in order.
    do {
      blanks();
      std::string key;
      if (i_ >= s_.size() || s_[i_] != '"' || !parseString(key)) return false;
      if (!take(':')) return false;
      Json value;
      if (!parseValue(value, depth + 1)) return false;
      out.members.emplace_back(std::move(key), std::move(value));
    } while (take(','));
    return take('}');
  }

  bool parseArray(Json& out, int depth) {
    out.kind = Json::ARRAY;
    ++i_;
    if (take(']')) return true;
    do {
      Json value;
      if (!parseValue(value, depth + 1)) return false;
      out.items.push_back(std::move(value));
    } while (take(','));
    return take(']');
  }

  bool hex4(uint32_t& code) {
    // Checking for four characters here lets the loop read without further bounds checks.
    if (i_ + 4 > s_.size()) return false;
    code = 0;
    for (int k = 0; k < 4; ++k) {
      const char h = s_[i_++];
      code <<= 4;
      if (h >= '0' && h <= '9') code |= static_cast<uint32_t>(h - '0');
      else if (h >= 'a' && h <= 'f') code |= static_cast<uint32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') code |= static_cast<uint32_t>(h - 'A' + 10);
      else return false;
    }
    return true;
  }

  bool parseString(std::string& out) {
    ++i_;  // the opening quote
    while (i_ < s_.size()) {
      const char c = s_[i_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        // Bytes of 0x80 and above are copied as they stand, without a UTF-8 check.
        out.push_back(c);
        continue;
      }
      if (i_ >= s_.size()) return false;
      const char e = s_[i_++];
      switch (e) {
        case '"': case '\\': case '/': out.push_back(e); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          uint32_t code = 0;
          if (!hex4(code)) return false;
          if (code >= 0x80 && code <= 0xFF) {  // a byte that was not UTF-8
            out.push_back(static_cast<char>(code));
            break;
          }
          if (code >= 0xD800 && code <= 0xDBFF) {
            uint32_t low = 0;
            if (!word("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return false;
          }
          appendUtf8(out, code);
          break;
        }
        default: return false;
      }
    }
    return false;
  }

  bool parseNumber(Json& out) {
    out.kind = Json::NUMBER;
    const std::size_t start = i_;
    const bool negative = i_ < s_.size() && s_[i_] == '-';
    if (negative) ++i_;
    if (i_ >= s_.size() || s_[i_] < '0' || s_[i_] > '9') return false;
    // A leading zero must stand alone: "0" and "0.5" pass, "01" does not.
    if (s_[i_] == '0' && i_ + 1 < s_.size() && s_[i_ + 1] >= '0' && s_[i_ + 1] <= '9') return false;
    uint64_t magnitude = 0;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
      const uint64_t digit = static_cast<uint64_t>(s_[i_++] - '0');
      // Tests for overflow before multiplying. Past the limit the digits are still consumed, so
      // the number stays valid JSON but no longer counts as an integer.
      if (magnitude > (UINT64_MAX - digit) / 10) out.integral = false;
      else magnitude = magnitude * 10 + digit;
    }
    auto digits = [&]() {
      const std::size_t from = i_;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
      return i_ > from;
    };
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      out.integral = false;
      if (!digits()) return false;
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      out.integral = false;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (!digits()) return false;
    }
    // Keeps both casts below within int64_t. When integral is false, number stays 0, so callers
    // must ask isInteger() first.
    if (magnitude > static_cast<uint64_t>(INT64_MAX)) out.integral = false;
    if (out.integral) out.number = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return i_ > start;
  }

  const std::string& s_;
  std::size_t i_ = 0;
};

}  // namespace

// With duplicate keys the first one wins. The pointer leads into members and is good only while
// this object lives unchanged.
const Json* Json::get(const std::string& key) const {
  if (kind != OBJECT) return nullptr;
  for (const auto& [name, value] : members)
    if (name == key) return &value;
  return nullptr;
}

std::optional<Json> parseJson(const std::string& text) { return Parser(text).document(); }

std::string jsonString(const std::string& raw) {
  std::string out = "\"";
  for (std::size_t i = 0; i < raw.size();) {
    const unsigned char c = static_cast<unsigned char>(raw[i]);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
      ++i;
    } else if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
    } else if (const std::size_t length = utf8Length(raw, i); length > 0) {
      out.append(raw, i, length);
      i += length;
    } else {
      // Escapes one byte and moves on by one, so a valid sequence right after a stray byte is
      // still recognised.
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
      ++i;
    }
  }
  return out + "\"";
}

}  // namespace korvo::hill
