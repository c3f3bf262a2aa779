// lib/options.cpp - korvo's options on the public face, read from the
// settings' own table and readers.
#include "korvo/options.h"

#include <array>

#include "base/options.h"
#include "lib/settings_link.h"

namespace korvo {

namespace {

// A kind that is neither NUMBER nor FLAG comes out as TEXT, so a new FieldKind would pass as text
// until it gets a branch here.
constexpr OptionField::Kind kindOf(base::FieldKind kind) {
  return kind == base::FieldKind::NUMBER ? OptionField::NUMBER
         : kind == base::FieldKind::FLAG ? OptionField::FLAG
                                         : OptionField::TEXT;
}

constexpr int32_t Settings::*memberOf(const base::Field& f) {
  // Rows are matched by address, so f has to be the element of base::FIELDS itself; a copy of it
  // would match nothing.
  for (const lib::Carried& c : lib::CARRIED)
    if (c.field == &f) return c.outer;
  // A null member pointer marks an option that the library's Settings do not carry.
  return nullptr;
}

constexpr std::array<OptionField, base::OPTION_FIELDS> fields() {
  std::array<OptionField, base::OPTION_FIELDS> out{};
  for (int i = 0; i < base::OPTION_FIELDS; ++i) {
    const base::Field& f = base::FIELDS[i];
    out[size_t(i)] = {f.letter, f.name, f.min, f.max, f.fallback, kindOf(f.kind), memberOf(f)};
  }
  return out;
}

constexpr std::array<OptionField, base::OPTION_FIELDS> FIELDS = fields();

// Both sides state the nesting limit, and the build stops when they part.
static_assert(OPTION_FILE_DEPTH == base::PARAMETER_FILE_DEPTH);

}  // namespace

const OptionField* optionFields(std::size_t& count) {
  count = FIELDS.size();
  return FIELDS.data();
}

const OptionField* optionField(char letter) {
  for (const OptionField& f : FIELDS)
    if (f.letter == letter) return &f;
  return nullptr;
}

bool readOptionNumber(const std::string& digits, int32_t& value) { return base::readNumber(digits, value); }

// With argc 0 or 1 there are no words, otherwise argv[0] is skipped: argc 3 leaves 2.
OptionWords::OptionWords(int argc, char** argv)
    : cursor_(argc > 1 ? argv + 1 : nullptr), remaining_(argc > 1 ? argc - 1 : 0) {}

std::size_t OptionWords::next(std::FILE* source, std::string& word) {
  // The reader lives for one call, so its four fields are copied back below; one left out would
  // restart at its old value.
  base::TokenReader reader{cursor_, remaining_, fileBytes_, fileTooLong_};
  const std::size_t length = reader.next(source, word);
  cursor_ = reader.cursor;
  remaining_ = reader.remaining;
  fileBytes_ = reader.fileBytes;
  fileTooLong_ = reader.fileTooLong;
  return length;
}

std::size_t OptionWords::enterFile() {
  const std::size_t outer = fileBytes_;
  // The inner file counts from zero; the caller keeps the returned count for leaveFile.
  fileBytes_ = 0;
  return outer;
}

bool OptionWords::leaveFile(std::size_t outer) {
  fileBytes_ = outer;
  const bool tooLong = fileTooLong_;
  // Cleared so that the outer file does not inherit the inner one's overlong mark.
  fileTooLong_ = false;
  return tooLong;
}

}  // namespace korvo
