// hill/json.cpp - JSON writing, and reading through nlohmann-json.
#include "hill/json.h"

#include <cstdio>
#include <list>
#include <utility>
#include <vector>

namespace korvo::hill {

namespace {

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

int hexDigit(char h) {
  if (h >= '0' && h <= '9') return h - '0';
  if (h >= 'a' && h <= 'f') return h - 'a' + 10;
  if (h >= 'A' && h <= 'F') return h - 'A' + 10;
  return -1;
}

// Whether s[i..i+4) are four hex digits; their value in code.
bool hex4(const std::string& s, std::size_t i, uint32_t& code) {
  if (i + 4 > s.size()) return false;
  code = 0;
  for (std::size_t k = i; k < i + 4; ++k) {
    const int digit = hexDigit(s[k]);
    if (digit < 0) return false;
    code = code << 4 | static_cast<uint32_t>(digit);
  }
  return true;
}

// The library reads strings as Unicode only, so a byte that stands for itself
// (the escape \u00XX of 0x80..0xff, or a raw byte that is no UTF-8) crosses it
// as the escape \u0000 and two hex digits, and \u0000 itself as \u0000\u0000;
// restoreBytes undoes that on every string read. Anything malformed is copied
// as it is, for the library to refuse.
constexpr char BYTE_MARK = '\0';

void appendMarked(std::string& out, uint32_t byte) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\u0000%02x", static_cast<unsigned>(byte));
  out += buffer;
}

std::string markBytes(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  bool inString = false;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '"') inString = !inString;
    if (!inString || c == '"' || (c < 0x80 && c != '\\')) {
      out.push_back(static_cast<char>(c));
      ++i;
    } else if (c == '\\') {
      uint32_t code = 0;
      if (i + 1 < s.size() && s[i + 1] == 'u' && hex4(s, i + 2, code) && (code == 0 || (code >= 0x80 && code <= 0xFF))) {
        if (code == 0) out += "\\u0000\\u0000";
        else appendMarked(out, code);
        i += 6;
      } else {  // any other escape: it cannot end the string
        out.append(s, i, 2);
        i += 2;
      }
    } else if (const std::size_t length = utf8Length(s, i); length > 0) {
      out.append(s, i, length);
      i += length;
    } else {
      appendMarked(out, c);
      ++i;
    }
  }
  return out;
}

void restoreBytes(std::string& s) {
  if (s.find(BYTE_MARK) == std::string::npos) return;
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != BYTE_MARK) {
      out.push_back(s[i]);
    } else if (i + 1 < s.size() && s[i + 1] == BYTE_MARK) {
      out.push_back(BYTE_MARK);
      ++i;
    } else if (i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexDigit(s[i + 1]) << 4 | hexDigit(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  s = std::move(out);
}

// Builds the document from the library's events, holding the depth limit and
// keeping the first value of a key given twice.
class Reader final : public nlohmann::json_sax<Json> {
 public:
  Json document;

  bool null() override { return put(nullptr) != nullptr; }
  bool boolean(bool value) override { return put(value) != nullptr; }
  bool number_integer(number_integer_t value) override { return put(value) != nullptr; }
  bool number_unsigned(number_unsigned_t value) override { return put(value) != nullptr; }
  bool number_float(number_float_t value, const string_t&) override { return put(value) != nullptr; }
  bool string(string_t& value) override {
    restoreBytes(value);
    return put(std::move(value)) != nullptr;
  }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(Json::object()); }
  bool key(string_t& value) override {
    restoreBytes(value);
    key_ = std::move(value);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  static constexpr std::size_t DEPTH_LIMIT = 64;

  // Where value went, or nullptr past the depth limit.
  Json* put(Json value) {
    if (open_.size() > DEPTH_LIMIT) return nullptr;
    if (open_.empty()) {
      document = std::move(value);
      return &document;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    if (!parent.contains(key_)) return &*parent.emplace(key_, std::move(value)).first;
    dropped_.push_back(std::move(value));  // a later value of a key read before; its members go here
    return &dropped_.back();
  }
  bool open(Json container) {
    Json* at = put(std::move(container));
    if (at == nullptr) return false;
    open_.push_back(at);
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  std::vector<Json*> open_;  // the containers being read, outermost first
  std::string key_;
  std::list<Json> dropped_;  // a list: the open containers among them must not move
};

}  // namespace

std::optional<Json> parseJson(const std::string& text) {
  // The library passes over a byte order mark and stops reading at a NUL byte,
  // but neither has a place in JSON.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0 || text.find('\0') != std::string::npos) return std::nullopt;
  Reader reader;
  if (!Json::sax_parse(markBytes(text), &reader)) return std::nullopt;
  return std::move(reader.document);
}

const Json* member(const Json* value, const char* key) {
  if (value == nullptr || !value->is_object()) return nullptr;
  const auto found = value->find(key);
  return found == value->end() ? nullptr : &*found;
}

std::optional<int64_t> integer(const Json* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_number_unsigned()) {
    const uint64_t n = value->get<uint64_t>();
    if (n > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<int64_t>(n);
  }
  if (value->is_number_integer()) return value->get<int64_t>();
  return std::nullopt;
}

std::string inertJson(const std::string& json) {
  std::string out;
  out.reserve(json.size());
  for (char c : json) {
    switch (c) {
      case '<': out += "\\u003c"; break;
      case '>': out += "\\u003e"; break;
      case '&': out += "\\u0026"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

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
