// hill/text.h - composing the hill's texts from the message table.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace korvo::hill {

// snprintf into a string; the format is always a text of the message table.
std::string format(const char* text, ...) __attribute__((format(printf, 1, 2)));
// korvo's messages start and end with line breaks; a one-line error has none.
std::string oneLine(const std::string& text);
// The lines of a text, without their line breaks; a last line break ends
// the last line and starts none.
std::vector<std::string> lines(const std::string& text);
// A stranger's name, author or file name as it may reach a terminal: the
// control characters (C0, DEL and the C1 range) and bytes that are not UTF-8
// become \xNN text, so that none can move the cursor, recolour or retitle
// the operator's terminal; everything else, UTF-8 included, passes.
std::string printable(const std::string& text);
// Columns a text takes on a terminal, near enough: its UTF-8 characters,
// each byte that is not UTF-8 one more.
std::size_t characters(const std::string& text);
// The text, then blanks up to `width` characters (none when it is as wide).
std::string padded(const std::string& text, std::size_t width);
// A stranger's text inside HTML, as an element's text or a quoted attribute:
// the five characters that could end either are written as entities.
std::string escaped(const std::string& text);
// value / 10^decimals written with that many decimals ("-3.05").
std::string fixedPoint(int64_t scaled, int decimals);
// numerator / denominator rounded half up to hundredths; 0 when denominator is 0.
int64_t hundredths(int64_t numerator, int64_t denominator);

}  // namespace korvo::hill
