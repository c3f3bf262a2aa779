// hill/text.cpp - composing the hill's texts.
#include "hill/text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace korvo::hill {

// The first vsnprintf only measures and the second writes. The first call uses up its va_list, so
// the copy has to be taken before it. A length of zero or a negative one, which is an error, gives
// an empty string.
std::string format(const char* text, ...) {
  std::va_list args;
  va_start(args, text);
  std::va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, text, args);
  va_end(args);
  std::string out;
  if (length > 0) {
    // One byte more for the NUL that vsnprintf writes; the assign below leaves it out of the
    // result.
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), text, again);
    out.assign(buffer.data(), static_cast<std::size_t>(length));
  }
  va_end(again);
  return out;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    // An empty line between two breaks is kept: "a\n\nb\n" gives "a", "" and "b". An empty text
    // gives no lines at all.
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

std::string oneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      // A run of breaks becomes one blank and a leading break none: "\nA\n\nB\n" gives "A B".
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

namespace {

// The length of the well-formed UTF-8 sequence at s[i], 0 when there is none.
std::size_t utf8Length(const std::string& s, std::size_t i) {
  // Past the end this reads as 0, which lies outside every range tested below, so a sequence cut
  // off by the end of the text fails like any other bad one.
  const auto at = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
  const unsigned lead = at(i);
  std::size_t length;
  unsigned low = 0x80, high = 0xbf;  // the bounds of the second byte
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;   // overlong
    if (lead == 0xed) high = 0x9f;  // surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;   // overlong
    if (lead == 0xf4) high = 0x8f;  // beyond U+10FFFF
  } else {
    // Covers stray continuation bytes, and C0 and C1, which could only start overlong forms.
    return 0;
  }
  if (at(i + 1) < low || at(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if (at(i + k) < 0x80 || at(i + k) > 0xbf) return 0;
  return length;
}

}  // namespace

std::string printable(const std::string& text) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  auto escape = [&](unsigned char c) {
    out += "\\x";
    out.push_back(hex[c >> 4]);
    out.push_back(hex[c & 15]);
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7f)
        escape(c);
      else
        out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    const std::size_t length = utf8Length(text, i);
    // U+0080..U+009F, written C2 80..C2 9F, are the C1 controls.
    const bool control = length == 2 && c == 0xc2 && static_cast<unsigned char>(text[i + 1]) <= 0x9f;
    // A malformed byte is escaped alone and reading resumes at the next one, so C3 41 becomes
    // "\xc3A" and the letter survives. A C1 control is a whole sequence, so both its bytes are
    // escaped.
    if (length == 0 || control) {
      for (std::size_t k = 0; k < (control ? 2u : 1u); ++k) escape(static_cast<unsigned char>(text[i + k]));
      i += control ? 2 : 1;
      continue;
    }
    out.append(text, i, length);
    i += length;
  }
  return out;
}

std::size_t characters(const std::string& text) {
  std::size_t n = 0;
  // A malformed byte has length 0; the minimum of 1 counts it and keeps the loop moving.
  for (std::size_t i = 0; i < text.size(); ++n) i += std::max<std::size_t>(1, utf8Length(text, i));
  return n;
}

std::string padded(const std::string& text, std::size_t width) {
  const std::size_t has = characters(text);
  // The comparison comes first because width - has is unsigned and would wrap for a text that is
  // too wide.
  return has >= width ? text : text + std::string(width - has, ' ');
}

std::string escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// The scale must fit an int64_t, so decimals can be at most 18.
std::string fixedPoint(int64_t scaled, int decimals) {
  int64_t unit = 1;
  for (int i = 0; i < decimals; ++i) unit *= 10;
  const bool negative = scaled < 0;
  // Negated as unsigned, since the lowest int64_t has no positive counterpart. The sign is written
  // apart from the digits because the whole part may be 0: -5 with two decimals is "-0.05".
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  std::string out = negative ? "-" : "";
  out += std::to_string(magnitude / static_cast<uint64_t>(unit));
  if (decimals > 0) {
    std::string fraction = std::to_string(magnitude % static_cast<uint64_t>(unit));
    out += '.';
    // Restores the zeros the remainder lost: 305 with two decimals leaves 5, written "05", for
    // "3.05".
    out += std::string(static_cast<std::size_t>(decimals) - fraction.size(), '0') + fraction;
  }
  return out;
}

int64_t hundredths(int64_t numerator, int64_t denominator) {
  if (denominator == 0) return 0;
  // Adds half a unit before the division cuts off the rest: 2 / 3 gives (400 + 3) / 6 = 67. The
  // products are taken in 128 bits so that large totals don't overflow.
  const __int128 scaled = static_cast<__int128>(numerator) * 200 + denominator;
  return static_cast<int64_t>(scaled / (static_cast<__int128>(denominator) * 2));
}

}  // namespace korvo::hill
