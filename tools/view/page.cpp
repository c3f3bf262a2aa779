// view/page.cpp - the page: the template, its style and script as they are
// in the sources (embedded at build time), the round's facts as JSON and the
// turn stream as base64.
#include "view/page.h"

#include <cmath>
#include <cstdio>
#include <iterator>

#include "korvo/korvo.h"
#include "messages/messages.h"
#include "view/page_assets.h"

namespace korvo::view {

namespace {

// Hues a golden angle apart stay distinct for any number of warriors; the
// first two are a blue and an orange.
uint32_t hslColour(double hue, double saturation, double lightness) {
  // c is the spread between the largest and smallest channel, h the sector of the colour wheel (0
  // to 6), x the middle channel, and m lifts all three to the lightness. For hue 210, saturation
  // 0.85 and lightness 0.58: c = 0.714, h = 3.5, x = 0.357 and m = 0.223, which gives #3994ef.
  const double c = (1 - std::fabs(2 * lightness - 1)) * saturation;
  const double h = std::fmod(hue, 360.0) / 60.0;
  const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  if (h < 1) r = c, g = x;
  else if (h < 2) r = x, g = c;
  else if (h < 3) g = c, b = x;
  else if (h < 4) g = x, b = c;
  else if (h < 5) r = x, b = c;
  else r = c, b = x;
  const double m = lightness - c / 2;
  auto byte = [m](double v) { return uint32_t(std::lround((v + m) * 255)); };
  return byte(r) << 16 | byte(g) << 8 | byte(b);
}

void appendNumber(std::string& out, int64_t v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(v));
  out += buffer;
}

void appendColour(std::string& out, uint32_t rgb) {
  char buffer[16];
  // Padded to six digits, as a colour with little red would otherwise come out too short. The
  // quotes make it a JSON string.
  std::snprintf(buffer, sizeof buffer, "\"#%06x\"", unsigned(rgb));
  out += buffer;
}

// The last character tells whether a comma is due: none right after the opening brace. So out must
// not be empty, and the brace has to be written first. The key is not escaped.
void appendKey(std::string& out, const char* key) {
  if (out.back() != '{') out += ',';
  out += '"';
  out += key;
  out += "\":";
}

// The words of codes 0 .. count - 1, then an empty one, which the page shows
// for a code beyond them.
void appendNames(std::string& out, const char* (*word)(int), int count) {
  out += '[';
  for (int i = 0; i < count; ++i) {
    const char* w = word(i);
    out += '"' + jsonText(w != nullptr ? w : "") + "\",";
  }
  out += "\"\"]";
}

// Replaces the marker at or after `from` and returns where the text put in
// ends, so nothing put in (warrior names among it) is searched for markers.
// The template is ours: a marker it lacks is a build fault, not a user's.
std::size_t fillMarker(std::string& page, std::size_t from, const char* marker, const std::string& text) {
  const std::size_t at = page.find(marker, from);
  // The position is handed back unchanged, so the markers after it are still searched for.
  if (at == std::string::npos) return from;
  page.replace(at, std::char_traits<char>::length(marker), text);
  return at + text.size();
}

}  // namespace

std::string headerJson(const PageInput& in) {
  std::string j = "{";
  const auto number = [&j](const char* key, int64_t v) {
    appendKey(j, key);
    appendNumber(j, v);
  };
  number("coreSize", in.info.coreSize);
  number("first", in.info.first);
  number("turns", in.info.turns);
  number("cycles", in.info.cycles);
  number("round", in.round);
  number("rounds", in.rounds);
  number("maxCycles", in.maxCycles);
  number("maxProcesses", in.maxProcesses);
  number("icws88", in.icws88 ? 1 : 0);
  const Cell& f = in.info.fill;
  appendKey(j, "fill");
  j += '[';
  for (int64_t v : {int64_t(f.code), int64_t(f.flags), int64_t(f.aMode), int64_t(f.bMode),
                    int64_t(f.aValue), int64_t(f.bValue)}) {
    if (j.back() != '[') j += ',';
    appendNumber(j, v);
  }
  j += ']';
  appendKey(j, "opcodes");
  appendNames(j, opcodeWord, OPCODE_WORDS);
  appendKey(j, "modifiers");
  appendNames(j, modifierName, MOD_DEFAULT);
  appendKey(j, "modeChars");
  std::string modes;
  for (int m = MODE_IMMEDIATE; m <= MODE_A_POSTINCREMENT; ++m) modes += modeName(m);
  j += '"' + jsonText(modes) + '"';
  appendKey(j, "fillColour");
  appendColour(j, FILL_COLOUR);
  appendKey(j, "executingColour");
  appendColour(j, EXECUTING_COLOUR);
  // Only a page with the code hidden says so, so any other page is as it was.
  if (in.codeHidden) {
    appendKey(j, "codeHidden");
    j += '"' + jsonText(msg::view::codeHidden) + '"';
  }
  appendKey(j, "outcome");
  j += '"' + jsonText(in.outcome) + '"';
  appendKey(j, "texts");
  j += '{';
  for (const msg::view::PageText& t : msg::view::pageTexts) {
    appendKey(j, t.key);
    j += '"' + jsonText(t.text) + '"';
  }
  j += '}';
  appendKey(j, "warriors");
  j += '[';
  for (std::size_t i = 0; i < in.warriors.size(); ++i) {
    const PageWarrior& w = in.warriors[i];
    if (i != 0) j += ',';
    j += '{';
    appendKey(j, "name");
    j += '"' + jsonText(w.name) + '"';
    appendKey(j, "author");
    j += '"' + jsonText(w.author) + '"';
    appendKey(j, "colour");
    appendColour(j, warriorColour(int(i)));
    appendKey(j, "death");
    appendNumber(j, w.death);
    j += '}';
  }
  j += "]}";
  return j;
}

uint32_t warriorColour(int i) {
  if (i == 0) return hslColour(210, 0.85, 0.58);
  if (i == 1) return hslColour(28, 0.95, 0.55);
  // The hue may pass 360, and hslColour wraps it: warrior 2 gets 210 + 275.016 = 485.016, which is
  // 125.016, a green.
  return hslColour(210 + 137.508 * i, 0.75, 0.55);
}

std::string jsonText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      char buffer[8];
      if (c == '"' || c == '\\') {
        out += '\\';
        out += char(c);
      } else if (c < 0x20 || c == '<' || c == '>' || c == '&' || c == 0x7f) {
        std::snprintf(buffer, sizeof buffer, "\\u%04x", unsigned(c));
        out += buffer;
      } else {
        out += char(c);
      }
      ++i;
      continue;
    }
    // A whole, shortest-form sequence of a scalar value, or one replacement.
    int length = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
    // The length is checked against the end first, so that the loop below does not read past the
    // text.
    bool valid = length != 0 && i + std::size_t(length) <= n;
    for (int k = 1; valid && k < length; ++k) valid = (p[i + k] & 0xc0) == 0x80;
    if (valid && length >= 3) {
      const unsigned char d = p[i + 1];
      if (c == 0xe0 && d < 0xa0) valid = false;   // overlong
      if (c == 0xed && d >= 0xa0) valid = false;  // surrogate
      if (c == 0xf0 && d < 0x90) valid = false;   // overlong
      if (c == 0xf4 && d >= 0x90) valid = false;  // beyond U+10FFFF
    }
    if (valid) {
      out.append(text, i, std::size_t(length));
      i += std::size_t(length);
    } else {
      out += "\\ufffd";
      // Only the one bad byte is skipped, so what follows is read afresh. The bytes E9 74 give one
      // replacement and then "t".
      ++i;
    }
  }
  return out;
}

std::string base64(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four digits for every three bytes begun: 4 bytes need 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
    // Takes six bits at a time from the top: 77, 97, 110 gives "TWFu".
    for (int k = 3; k >= 0; --k) out += digits[v >> (6 * k) & 63];
  }
  if (i < bytes.size()) {
    // One byte left over gives two digits and "==", two give three digits and "=": 77 becomes
    // "TQ==" and 77, 97 becomes "TWE=".
    const bool two = i + 1 < bytes.size();
    const uint32_t v = uint32_t(bytes[i]) << 16 | (two ? uint32_t(bytes[i + 1]) << 8 : 0);
    out += digits[v >> 18 & 63];
    out += digits[v >> 12 & 63];
    out += two ? digits[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

// Each search starts where the last insertion ended, so the calls must follow the order of the
// markers in the template: style, header, data, script. A marker that stands before an earlier one
// would stay in the page unfilled.
std::string buildPage(const PageInput& input) {
  std::string page = assets::pageHtml;
  std::size_t at = fillMarker(page, 0, "/*@style@*/", assets::pageCss);
  at = fillMarker(page, at, "@header@", headerJson(input));
  at = fillMarker(page, at, "@data@", base64(*input.bytes));
  fillMarker(page, at, "/*@script@*/", assets::pageJs);
  return page;
}

}  // namespace korvo::view
