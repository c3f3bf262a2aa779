// hill/text.cpp - composing the hill's texts.
#include "hill/text.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace korvo::hill {

std::string format(const char* text, ...) {
  std::va_list args;
  va_start(args, text);
  std::va_list again;
  va_copy(again, args);
  // This pass only measures, and it uses up args; the second pass therefore needs its own copy.
  // The length leaves out the closing null, hence the extra byte in the buffer. A failed or empty
  // conversion gives an empty string.
  const int length = std::vsnprintf(nullptr, 0, text, args);
  va_end(args);
  std::string out;
  if (length > 0) {
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), text, again);
    out.assign(buffer.data(), static_cast<std::size_t>(length));
  }
  va_end(again);
  return out;
}

std::string oneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      // Leading breaks vanish and a run of breaks becomes one space: "\nab\n\ncd\n" gives "ab cd".
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string fixedPoint(int64_t scaled, int decimals) {
  int64_t unit = 1;
  for (int i = 0; i < decimals; ++i) unit *= 10;
  const bool negative = scaled < 0;
  // Negating as unsigned also holds for the smallest int64_t, whose magnitude has no signed form.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  std::string out = negative ? "-" : "";
  out += std::to_string(magnitude / static_cast<uint64_t>(unit));
  if (decimals > 0) {
    std::string fraction = std::to_string(magnitude % static_cast<uint64_t>(unit));
    out += '.';
    // For -305 with 2 decimals the remainder is "5", padded to "05", which gives "-3.05".
    out += std::string(static_cast<std::size_t>(decimals) - fraction.size(), '0') + fraction;
  }
  return out;
}

int64_t hundredths(int64_t numerator, int64_t denominator) {
  if (denominator == 0) return 0;
  // Adds half a unit before the truncating division: 2 / 3 becomes 403 / 6 = 67. The 128-bit type
  // keeps the multiplication from overflowing.
  const __int128 scaled = static_cast<__int128>(numerator) * 200 + denominator;
  return static_cast<int64_t>(scaled / (static_cast<__int128>(denominator) * 2));
}

}  // namespace korvo::hill
