// lib/korvo.cpp - the public face over the assembler and the simulator.
//
// Every call works on values of its own (settings, registers, an assembler, a
// battle), so calls on separate objects run at the same time on any threads.
// Whatever korvo would print goes to buffers of the calling thread and comes
// back as values; the ends of a run come back as statuses.
#include "korvo/korvo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "asm/assemble.h"
#include "asm/diagnostics.h"
#include "asm/evaluate.h"
#include "asm/parser.h"
#include "base/status.h"
#include "base/options.h"
#include "report/results.h"
#include "lib/play.h"
#include "lib/settings_link.h"
#include "lib/warrior_data.h"
#include "messages/messages.h"
#include "messages/output.h"
#include "sim/listing.h"
#include "sim/match.h"
#include "sim/simulate.h"

namespace korvo {

namespace {

namespace text = msg::driver;

// A memory stream the calling thread's output goes to while it lives.
class Capture {
 public:
  // The values are bits, so BOTH is OUT and ERR together (1 | 2 = 3) and the constructor can test
  // each one with &.
  enum Which { OUT = 1, ERR = 2, BOTH = 3 };
  // The whole set of streams is saved before either is replaced, which lets captures nest:
  // takeWarrior opens one for the listing while its caller's is still alive, and the inner one
  // hands the outer one's streams back.
  explicit Capture(Which which) : saved_(io::streams) {
    stream_ = open_memstream(&buffer_, &size_);
    // A throw here skips the destructor, which does no harm because io::streams has not been
    // changed yet. The callers turn the exception into STATUS_NO_MEMORY.
    if (stream_ == nullptr) throw std::bad_alloc();
    if (which & OUT) io::streams.out = stream_;
    if (which & ERR) io::streams.err = stream_;
  }
  // The order matters: the thread's streams are put back before this one closes, so nothing is
  // left pointing at a closed stream. The buffer is freed last because fclose may still write to
  // it or move it, and open_memstream leaves freeing it to the caller.
  ~Capture() {
    io::streams = saved_;
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(buffer_);
  }
  // A copy would close the same stream and free the same buffer a second time.
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::FILE* stream() const { return stream_; }
  // buffer_ and size_ are only brought up to date by a flush, so reading them without one could
  // miss output. The stream stays open, and a later call returns the earlier text again with
  // whatever was added.
  std::string text() {
    std::fflush(stream_);
    return std::string(buffer_ != nullptr ? buffer_ : "", size_);
  }

 private:
  io::Streams saved_;
  std::FILE* stream_ = nullptr;
  char* buffer_ = nullptr;
  size_t size_ = 0;
};

// The format must take exactly one string. Text beyond 511 characters is cut off.
std::string composed(const char* format, const char* argument) {
  char line[512];
  std::snprintf(line, sizeof line, format, argument);
  return line;
}

// The message has two parts that share one buffer, so the first is copied into a string before the
// second overwrites it.
std::string rangeError(char letter, int32_t min, int32_t max) {
  char line[160];
  std::snprintf(line, sizeof line, text::outOfRange, letter);
  std::string message = line;
  std::snprintf(line, sizeof line, text::range, long(min), long(max));
  return message + line;
}

using lib::toOptions;

// Range errors stop at the first, as the option parser does; the
// cross-checks all run and their texts add up.
Error checkHeld(Settings& settings) {
  // The count of warriors is checked apart from the table below because it is refused in other
  // words: a count N over the limit is shown as "N-" in the message about too many parameters.
  if (settings.WARRIORS > WARRIOR_LIMIT) {
    const std::string count = std::to_string(settings.WARRIORS) + "-";
    return {STATUS_SETTINGS, composed(text::tooManyParameters, count.c_str())};
  }
  // Only a negative count is refused here; zero passes this test.
  if (settings.WARRIORS < 0) return {STATUS_SETTINGS, text::noWarriorFile};
  for (const lib::Carried& c : lib::CARRIED) {
    const base::Field& f = *c.field;
    if (f.letter == 0) continue;  // the count of warriors, checked above
    const int32_t value = settings.*c.outer;
    // Zero in such a field means "not set" and is accepted although it lies below the minimum.
    // Without this line an unset value would be reported as out of range.
    if (f.unsetBelowRange() && value == 0) continue;
    if (value < f.min || value > f.max) return {STATUS_SETTINGS, rangeError(f.letter, f.min, f.max)};
  }
  // A zero byte inside the formula would end it early wherever it is read as a C string, so it is
  // refused along with a formula that is too long.
  if (settings.scoreFormula.size() > base::TEXT_VALUE_LIMIT ||
      settings.scoreFormula.find('\0') != std::string::npos) {
    char line[80];
    std::snprintf(line, sizeof line, text::badArgument, '=');
    return {STATUS_SETTINGS, line};
  }
  // The cross-checks work on a converted copy and on registers made just for them, so a refused
  // call leaves the caller's settings as they were.
  base::Settings o = toOptions(settings);
  assembler::Registers registers;
  std::string failed;
  for (const char* message : base::crossCheck(o, registers)) failed += message;
  if (!failed.empty()) return {STATUS_SETTINGS, failed};
  // The values these two hold after the cross-check go back to the caller. sameAssembly compares
  // both fields, so warriors and matches must carry the settled values, not the ones first given.
  settings.MINDISTANCE = o.MINDISTANCE;
  settings.PSPACESIZE = o.PSPACESIZE;
  return {};
}

// The settings a warrior's text depends on: its predefined constants and the
// rules it is assembled by.
bool sameAssembly(const Settings& a, const Settings& b) {
  // Both sides should have been through checkHeld. ROUNDS and WARRIORS count too: a warrior
  // assembled for 1 round does not match settings for 10. Fields not named here, such as the score
  // formula, may differ between assembly and match.
  return a.ROUNDS == b.ROUNDS && a.CORESIZE == b.CORESIZE && a.MAXCYCLES == b.MAXCYCLES &&
         a.MAXPROCESSES == b.MAXPROCESSES && a.MAXLENGTH == b.MAXLENGTH &&
         a.MINDISTANCE == b.MINDISTANCE && a.WARRIORS == b.WARRIORS &&
         a.PSPACESIZE == b.PSPACESIZE && a.icws88 == b.icws88 &&
         a.extendedDialect == b.extendedDialect;
}

std::string statusText(int status) {
  // Any other status gives an empty text.
  return status == STATUS_NO_MEMORY ? text::outOfMemory : "";
}

// The warrior just assembled, as a value.
std::shared_ptr<const Warrior::Data> takeWarrior(const sim::Warrior& w, const base::Settings& options,
                                                 const Settings& settings, const std::string& sourceName,
                                                 const std::string& diagnostics) {
  // The data is filled while still mutable and handed out as const, so it can be shared without
  // anyone changing it afterwards.
  auto data = std::make_shared<Warrior::Data>();
  data->name = w.name;
  data->author = w.author;
  data->version = w.version;
  data->date = w.date;
  data->sourceName = sourceName;
  data->codeLength = w.codeLength;
  data->offset = w.offset;
  data->pin = w.pin;
  // Only the first codeLength cells are taken; w.instructions must hold at least that many.
  data->instructions.assign(w.instructions.begin(), w.instructions.begin() + w.codeLength);
  data->settings = settings;
  data->diagnostics = diagnostics;
  // This capture sits inside the caller's, whose text was already read into `diagnostics`, so the
  // listing does not end up among the messages. The header and the closing newline go straight to
  // the same stream that listWarrior's output is sent to.
  Capture listing(Capture::OUT);
  std::fprintf(listing.stream(), text::programHeader, w.name.c_str(), w.codeLength, w.author.c_str());
  sim::listWarrior(w.instructions.data(), w.codeLength, w.offset, options);
  std::fputs("\n", listing.stream());
  data->listing = listing.text();
  return data;
}

// An assembly under the given settings: refused with the option's text when
// they are out of range, and out of memory anywhere in `body` (which fills
// the result from the checked settings and the program's options) is the
// program's status and text.
template <class Body>
Assembly checkedAssembly(const Settings& given, Body body) {
  // The result lives outside the try block, so diagnostics already stored in it survive a memory
  // failure and the out-of-memory text is added after them.
  Assembly result;
  // checkHeld writes settled values back, and the caller's settings are const, so it works on a
  // copy.
  Settings settings = given;
  try {
    if (Error e = checkHeld(settings)) {
      result.status = e.status;
      result.diagnostics = e.text;
      return result;
    }
    // The options are converted again here, after the check, so that they include the settled
    // MINDISTANCE and PSPACESIZE.
    body(result, settings, toOptions(settings));
  } catch (const std::bad_alloc&) {
    // A warrior may already be in place when memory runs out; it is dropped so that a failed
    // status never comes with one.
    result.warrior.reset();
    result.status = STATUS_NO_MEMORY;
    result.diagnostics += text::outOfMemory;
  }
  return result;
}

// With a null `source` the assembler gets only the name and no stream; otherwise it reads the text
// through a memory stream and the name serves as a label.
Assembly assemble(const std::string* source, const std::string& name, const Settings& given) {
  return checkedAssembly(given, [&](Assembly& result, const Settings& settings, const base::Settings& options) {
    assembler::Registers registers;
    sim::Warrior assembled;
    assembler::Assembler assembler(options, registers, &assembled);
    // Both streams go into one buffer, which keeps the messages in the order they were written.
    Capture capture(Capture::BOTH);
    std::FILE* stream = nullptr;
    if (source != nullptr) {
      // A text of no bytes reads like an empty file.
      stream = source->empty() ? std::fopen("/dev/null", "rb")
                               : fmemopen(const_cast<char*>(source->data()), source->size(), "rb");
      // Failing to open the stream is reported as running out of memory, through the catch in
      // checkedAssembly.
      if (stream == nullptr) throw std::bad_alloc();
    }
    const int status = assembler.assembleFile(name.c_str(), 0, stream);
    if (stream != nullptr) std::fclose(stream);
    result.status = status;
    // The text is kept on success as well, so warnings reach the caller along with the warrior.
    result.diagnostics = capture.text();
    if (status == STATUS_OK)
      result.warrior.emplace(takeWarrior(assembled, options, settings, name, result.diagnostics));
  });
}

// The public codes are the cells' own.
constexpr bool same(int a, int b) { return a == b; }
// buildCell and Warrior::instructions pass codes between the public and the simulator's numbering
// without translating them, so the two must agree. A renumbering on one side then stops the build
// instead of changing programs silently. Going through int allows values of two different enums to
// be compared.
static_assert(same(OP_MOV, sim::OP_MOV) &&
              same(OP_ADD, sim::OP_ADD) &&
              same(OP_SUB, sim::OP_SUB) &&
              same(OP_MUL, sim::OP_MUL) &&
              same(OP_DIV, sim::OP_DIV) &&
              same(OP_MOD, sim::OP_MOD) &&
              same(OP_JMZ, sim::OP_JMZ) &&
              same(OP_JMN, sim::OP_JMN) &&
              same(OP_DJN, sim::OP_DJN) &&
              same(OP_CMP, sim::OP_CMP) &&
              same(OP_SLT, sim::OP_SLT) &&
              same(OP_SPL, sim::OP_SPL) &&
              same(OP_DAT, sim::OP_DAT) &&
              same(OP_JMP, sim::OP_JMP) &&
              same(OP_SEQ, sim::OP_SEQ) &&
              same(OP_SNE, sim::OP_SNE) &&
              same(OP_NOP, sim::OP_NOP) &&
              same(OP_LDP, sim::OP_LDP) &&
              same(OP_STP, sim::OP_STP));
// MOD_DEFAULT is pinned to 7 because buildCell uses a literal 7 for "no modifier written" when it
// asks for the '88 rules.
static_assert(same(MOD_A, sim::MOD_A) &&
              same(MOD_B, sim::MOD_B) &&
              same(MOD_AB, sim::MOD_AB) &&
              same(MOD_BA, sim::MOD_BA) &&
              same(MOD_F, sim::MOD_F) &&
              same(MOD_X, sim::MOD_X) &&
              same(MOD_I, sim::MOD_I) &&
              MOD_DEFAULT == 7);
// The modes also index extModeChars and the names in modeName, so their order counts as well as
// their agreement.
static_assert(same(MODE_IMMEDIATE, sim::MODE_IMMEDIATE) &&
              same(MODE_DIRECT, sim::MODE_DIRECT) &&
              same(MODE_INDIRECT, sim::MODE_INDIRECT) &&
              same(MODE_PREDECREMENT, sim::MODE_PREDECREMENT) &&
              same(MODE_POSTINCREMENT, sim::MODE_POSTINCREMENT) &&
              same(MODE_A_INDIRECT, sim::MODE_A_INDIRECT) &&
              same(MODE_A_PREDECREMENT, sim::MODE_A_PREDECREMENT) &&
              same(MODE_A_POSTINCREMENT, sim::MODE_A_POSTINCREMENT));

// The assembler's messages and summary, for a warrior given as instructions.
class Diagnostics {
 public:
  // The stream is borrowed: it must outlive this object, which does not close it.
  explicit Diagnostics(std::FILE* stream) : stream_(stream) {}
  // Instructions are numbered from 1; 0 stands for a message about the whole warrior.
  void error(int instruction, const char* format, const char* argument) {
    ++errors_;
    say(msg::assembler::errorKind, instruction, format, argument);
  }
  void warning(const char* format, const char* argument = "") {
    ++warnings_;
    say(msg::assembler::warningKind, 0, format, argument);
  }
  // The assembler's message of this code.
  void error(int instruction, int code, const char* argument = "") {
    error(instruction, msg::assembler::diagnostics[code].text, argument);
  }
  void summary(const std::string& name, const std::string& author) const {
    // Without errors or warnings nothing is written, so such a warrior has empty diagnostics.
    if (errors_ + warnings_ == 0) return;
    std::fprintf(stream_, msg::library::sourceInstructions, name.c_str(), author.c_str());
    if (errors_ > 0) std::fprintf(stream_, msg::assembler::errorCount, errors_);
    if (warnings_ > 0) std::fprintf(stream_, msg::assembler::warningCount, warnings_);
    std::fputs("\n", stream_);
  }
  int errors() const { return errors_; }

 private:
  void say(const char* kind, int instruction, const char* format, const char* argument) {
    // The message is composed first and then printed as an argument, so a % in it is not taken for
    // a format. It is cut at 255 characters.
    char composed[256];
    std::snprintf(composed, sizeof composed, format, argument);
    if (instruction > 0) {
      std::fputs(kind, stream_);
      std::fprintf(stream_, msg::library::inInstruction, instruction);
    } else {
      std::fprintf(stream_, msg::assembler::withoutLine, kind);
    }
    std::fprintf(stream_, msg::assembler::indented, composed);
  }
  std::FILE* stream_;
  int errors_ = 0, warnings_ = 0;
};

int32_t reduced(int64_t value, int32_t coreSize) {
  // The % operator keeps the sign of the dividend, so a negative remainder is moved up by one
  // core. With a core of 8000, -1 becomes 7999 and 8001 becomes 1. coreSize must be positive.
  int64_t r = value % coreSize;
  if (r < 0) r += coreSize;
  return int32_t(r);
}

// Whether the mode code is one, and of the dialect; a message when not.
bool checkMode(int32_t mode, int number, const base::Settings& options, Diagnostics& say) {
  char code[16];
  // This must come first, since the mode is used below as an index into extModeChars.
  if (mode < 0 || mode > MODE_A_POSTINCREMENT) {
    std::snprintf(code, sizeof code, "%d", int(mode));
    say.error(number, msg::library::noSuchMode, code);
    return false;
  }
  const char word[2] = {sim::extModeChars[mode], '\0'};
  // Modes from MODE_A_INDIRECT upwards belong to the extended dialect. Which message is given
  // depends on whether the '88 rules are the reason it is off.
  if (mode >= MODE_A_INDIRECT && !options.extensionOn()) {
    if (options.icws88)
      say.error(number, assembler::MSG_BAD_88, word);
    else
      say.error(number, msg::library::extendedMode, word);
    return false;
  }
  return true;
}

// One instruction into a cell, or messages and false.
bool buildCell(const Instruction& given, int number, const base::Settings& options, Diagnostics& say,
               sim::Instruction& cell) {
  char code[16];
  const int32_t op = given.opcode;
  // hasRow guards the table lookup that follows it. Rows that do not take a cell are words an
  // instruction cannot be built from, and are refused like unknown codes.
  const bool known = sim::hasRow(op) && sim::opcodeRows[op].takesCell;
  bool good = known;
  if (!known) {
    std::snprintf(code, sizeof code, "%d", int(op));
    say.error(number, msg::library::noSuchOpcode, code);
  } else if (!sim::inDialect(sim::opcodeRows[op], options.extensionOn())) {
    if (options.icws88)
      say.error(number, assembler::MSG_BAD_88, sim::opcodeRows[op].name);
    else
      say.error(number, msg::library::extendedOpcode, sim::opcodeRows[op].name);
    good = false;
  }
  if (given.modifier < 0 || given.modifier > MOD_DEFAULT) {
    std::snprintf(code, sizeof code, "%d", int(given.modifier));
    say.error(number, msg::library::noSuchModifier, code);
    good = false;
  }
  // checkMode stands to the left of && so that it runs even when `good` is already false. The
  // other way round, the mode messages would be lost after an earlier error.
  good = checkMode(given.aMode, number, options, say) && good;
  good = checkMode(given.bMode, number, options, say) && good;
  // Past this point opcode, modifier and modes are all in range, which the table lookups and the
  // packing below depend on.
  if (!good) return false;
  const sim::OpcodeRow& row = sim::opcodeRows[op];
  const int standard = sim::defaultModifier(row, given.aMode, given.bMode);
  // Writing out the default modifier counts as leaving it out: both go to the rule check as 7. Any
  // other modifier is passed on as it is, for the rules to judge.
  if (options.icws88) {
    // The '88 rules know no modifiers: the one they give is the only one allowed.
    const int written = given.modifier == MOD_DEFAULT || given.modifier == standard ? 7 : given.modifier;
    assembler::Rule88Problem problems[3];
    const int count = assembler::rule88Problems(row, written, given.aMode, given.bMode, problems);
    for (int i = 0; i < count; ++i) say.error(number, problems[i].code, problems[i].argument);
    if (count > 0) return false;
  }
  const int modifier = given.modifier == MOD_DEFAULT ? standard : given.modifier;
  // Starting from the fill instruction gives a defined value to any field of the cell not set
  // below.
  cell = sim::fillInstruction;
  // Opcode and modifier share one byte, the modifier in the low three bits: opcode 3 with modifier
  // 4 is stored as 28, and Warrior::instructions gets them back as 28 / 8 = 3 and 28 % 8 = 4.
  cell.opcode = uint8_t(op * 8 + modifier);
  cell.aMode = uint8_t(given.aMode);
  cell.bMode = uint8_t(given.bMode);
  cell.aValue = reduced(given.aValue, options.CORESIZE);
  cell.bValue = reduced(given.bValue, options.CORESIZE);
  return true;
}

std::vector<std::string> splitLines(const std::string& all) {
  // A final newline does not add an empty line: "a\nb\n" and "a\nb" both give two lines. Empty
  // lines in between are kept, and an empty text gives none.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    lines.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Partial results are cleared so that a failed match carries no scores or report lines; the number
// of warriors stays. The caller gets a copy of `r`.
MatchResult failure(MatchResult& r, int status, std::string message) {
  r.status = status;
  r.error = std::move(message);
  r.score.clear();
  r.kothLines.clear();
  r.resultLines.clear();
  return r;
}

}  // namespace

// On success the settings may come back changed, with MINDISTANCE and PSPACESIZE settled by the
// cross-check.
Error checkSettings(Settings& settings) {
  try {
    return checkHeld(settings);
  } catch (const std::bad_alloc&) {
    return {STATUS_NO_MEMORY, text::outOfMemory};
  }
}

// The references returned here point into the warrior's data and are good only as long as that
// data lives.
const std::string& Warrior::name() const { return data_->name; }
const std::string& Warrior::author() const { return data_->author; }
const std::string& Warrior::sourceName() const { return data_->sourceName; }
int32_t Warrior::length() const { return data_->codeLength; }
const std::string& Warrior::listing() const { return data_->listing; }
const std::string& Warrior::diagnostics() const { return data_->diagnostics; }
const Settings& Warrior::settings() const { return data_->settings; }

// The cells are unpacked as stored, which need not be what buildWarrior was given: a default
// modifier comes back as the one chosen, and a value of -1 as CORESIZE - 1.
std::vector<Instruction> Warrior::instructions() const {
  std::vector<Instruction> code;
  code.reserve(data_->instructions.size());
  for (const sim::Instruction& cell : data_->instructions)
    code.push_back({cell.opcode / 8, cell.opcode % 8, cell.aMode, cell.aValue, cell.bMode, cell.bValue});
  return code;
}

int32_t Warrior::start() const { return data_->offset; }
std::optional<int32_t> Warrior::pin() const { return data_->pin; }

// Returns null for a code that has no row or whose word does not take a cell, the same test
// buildCell applies.
const char* opcodeName(int code) {
  return sim::hasRow(code) && sim::opcodeRows[code].takesCell ? sim::opcodeRows[code].name : nullptr;
}

// Unlike opcodeName, opcodeWord leaves out the takesCell test. The assertion keeps the public
// count of words equal to the simulator's.
static_assert(OPCODE_WORDS == sim::OPCODE_COUNT);
const char* opcodeWord(int code) { return sim::opcodeName(code); }

const char* modifierName(int code) { return code >= MOD_A && code <= MOD_I ? sim::modifierNames[code] : nullptr; }

const char* modeName(int code) {
  // The order follows the mode codes. extModeChars holds the same marks as single characters with
  // a terminator, hence the - 1 in the size check.
  static constexpr const char* names[] = {"#", "$", "@", "<", ">", "*", "{", "}"};
  static_assert(sizeof names / sizeof names[0] == sizeof sim::extModeChars - 1);
  return code >= 0 && code <= MODE_A_POSTINCREMENT ? names[code] : nullptr;
}

// Takes the place of the parser for code given as values, and ends in the same takeWarrior as
// assembled text. Errors give STATUS_ASSEMBLY and no warrior; warnings alone still give one.
Assembly buildWarrior(const std::vector<Instruction>& code, int32_t start, const Settings& given,
                      const std::optional<std::string>& name, const std::optional<std::string>& author) {
  return checkedAssembly(given, [&](Assembly& result, const Settings& settings, const base::Settings& options) {
    sim::Warrior w;
    // Only a missing name or author gets the placeholder; an empty string is kept.
    w.name = name.value_or(msg::assembler::unknownName);
    w.author = author.value_or(msg::assembler::anonymousAuthor);
    Capture capture(Capture::BOTH);
    Diagnostics say(capture.stream());
    const size_t length = code.size();
    if (length > size_t(settings.MAXLENGTH)) {
      // Nothing more is looked at: the list may be any length.
      const std::string excess = std::to_string(length - size_t(settings.MAXLENGTH));
      say.error(0, assembler::MSG_TOO_MANY_INSTRUCTIONS, excess.c_str());
    } else {
      w.codeLength = int32_t(length);
      w.instructions.assign(length, sim::fillInstruction);
      // The result of buildCell is not needed, because `say` counts the errors. The loop goes on
      // after a bad instruction so that one call reports the faults of the whole list, numbered
      // from 1.
      for (size_t i = 0; i < length; ++i) buildCell(code[i], int(i + 1), options, say, w.instructions[i]);
      if (length == 0) say.warning(msg::assembler::diagnostics[assembler::MSG_NO_INSTRUCTIONS].text);
      w.offset = reduced(start, settings.CORESIZE);
      // With a core of 8000, a start of -1 has become 7999 and lies outside a shorter program,
      // which is a warning and not an error. An empty program has had its own warning already.
      if (w.offset >= w.codeLength && length > 0)
        say.warning(msg::assembler::diagnostics[assembler::MSG_OUTSIDE].text);
    }
    // The summary has to be written before the captured text is read, or it would be missing from
    // the diagnostics.
    say.summary(w.name, w.author);
    result.diagnostics = capture.text();
    if (say.errors() > 0) {
      result.status = STATUS_ASSEMBLY;
      return;
    }
    // The source name is left empty; MatchAccess::check prints "-" in its place.
    result.warrior.emplace(takeWarrior(w, options, settings, "", result.diagnostics));
  });
}

Assembly assembleFile(const std::string& path, const Settings& settings) {
  return assemble(nullptr, path, settings);
}

Assembly assembleString(const std::string& text, const Settings& settings, const std::string& sourceName) {
  return assemble(&text, sourceName, settings);
}

// In a row of scores, index 0 is counted in neither sum, 1 to warriors - 1 are ties, and warriors
// to 2 * warriors - 2 are losses. With 3 warriors, ties add up 1 and 2 and losses 3 and 4. A
// failed match has no rows, so `w` is only valid after a successful play.
int32_t MatchResult::ties(int w) const {
  int32_t survived = 0;
  for (int k = 1; k < warriors; ++k) survived += score[w][k];
  return survived;
}

int32_t MatchResult::losses(int w) const {
  int32_t died = 0;
  for (int k = warriors; k <= 2 * warriors - 2; ++k) died += score[w][k];
  return died;
}

// The battle a match plays on, kept from one play to the next.
struct Match::State {
  sim::SimState battle;
  sim::Match rounds;  // the battles of further threads, kept as well
};

// State is complete only in this file, and the unique_ptr needs the complete type to destroy it,
// so these members are defined here and not in the header. A Match that was moved from has no
// state and must not be played on.
Match::Match() : state_(std::make_unique<State>()) {}
Match::~Match() = default;
Match::Match(Match&&) noexcept = default;
Match& Match::operator=(Match&&) noexcept = default;

// The count is checked before any warrior is looked at, and the settings are settled before they
// are compared with those of the warriors.
Error MatchAccess::check(const Warrior* const* warriors, size_t count, Settings& settings) {
  if (count == 0) return {STATUS_SETTINGS, text::noWarriorFile};
  if (count > size_t(WARRIOR_LIMIT)) {
    // The message names the first warrior over the limit, which sits at index WARRIOR_LIMIT.
    const std::string& extra = warriors[WARRIOR_LIMIT]->sourceName();
    return {STATUS_SETTINGS, composed(text::tooManyParameters, extra.empty() ? "-" : extra.c_str())};
  }
  if (Error e = checkHeld(settings)) return e;
  if (settings.WARRIORS != int32_t(count)) {
    char line[160];
    std::snprintf(line, sizeof line, msg::library::warriorCount, int(settings.WARRIORS), int(count));
    return {STATUS_SETTINGS, line};
  }
  for (size_t i = 0; i < count; ++i) {
    // Each warrior holds the settled settings it was assembled with, so settled values meet
    // settled values. The first mismatch ends the check; its position is given counting from 1.
    if (!sameAssembly(warriors[i]->settings(), settings)) {
      char line[400];
      std::snprintf(line, sizeof line, msg::library::otherSettings, int(i + 1), warriors[i]->name().c_str());
      return {STATUS_SETTINGS, line};
    }
  }
  if (count == 1 && warriors[0]->length() > settings.CORESIZE) return {STATUS_SETTINGS, text::coreTooSmall};
  return {};
}

bool MatchAccess::assembledFor(const Warrior& warrior, const Settings& settled) {
  return sameAssembly(warrior.settings(), settled);
}

base::Settings MatchAccess::options(const Settings& settled) { return toOptions(settled); }

// Expects warriors, count and options that have passed check. The warriors are copied into the
// kept battle, replacing those of the play before.
int MatchAccess::play(Match& match, const Warrior* const* warriors, size_t count, const base::Settings& options,
                      const PlayOptions& how, sim::Counting* counting) {
  sim::SimState& state = match.state_->battle;
  // The flag, the counter and the counting belong to this call alone.
  struct Unwatch {
    // Being a destructor, this runs on an early return or an exception too, so the kept battle
    // does not hold on to pointers that belong to the caller.
    sim::SimState& state;
    ~Unwatch() {
      state.stop = nullptr;
      state.roundsDone = nullptr;
      state.counting = nullptr;
    }
  } unwatch{state};
  state.counting = counting;
  for (size_t i = 0; i < count; ++i) {
    const Warrior::Data& d = warriors[i]->data();
    sim::Warrior& w = state.warriors[i];
    w.name = d.name;
    w.author = d.author;
    w.version = d.version;
    w.date = d.date;
    w.sourceName = d.sourceName;
    w.codeLength = d.codeLength;
    w.offset = d.offset;
    w.pin = d.pin;
    w.instructions = d.instructions;
    // The slots are reused from play to play, so the scores of the last match must be wiped.
    std::fill(std::begin(w.score), std::end(w.score), 0);
  }
  // The library never enters the debugger, whatever marks the code carries.
  state.debugMode = 0;
  state.moveable = 1;
  // A separate flag says whether a seed was given, so that 0 can be used as a seed.
  state.seedGiven = how.seed.has_value();
  state.givenSeed = how.seed.value_or(0);
  state.stop = how.stop;
  state.roundsDone = how.roundsDone;
  // Reset before the early return below, so that a match of no rounds does not show the count of
  // an earlier play.
  state.roundsPlayed = 0;
  state.keepBuffers = true;
  if (options.ROUNDS == 0) return STATUS_OK;
  return match.state_->rounds.play(state, options);
}

// The reference is into the match's own state: the next play overwrites it, and it ends with the
// match.
const sim::SimState& MatchAccess::battle(const Match& match) { return match.state_->battle; }

MatchResult Match::play(const std::vector<Warrior>& warriors, const Settings& given, const PlayOptions& how) {
  MatchResult r;
  const size_t count = warriors.size();
  r.warriors = int32_t(count);
  Settings settings = given;
  try {
    // These pointers lead into the caller's vector and are used only during this call.
    std::vector<const Warrior*> players;
    players.reserve(count);
    for (const Warrior& w : warriors) players.push_back(&w);
    if (Error e = MatchAccess::check(players.data(), count, settings)) return failure(r, e.status, e.text);
    const base::Settings options = toOptions(settings);
    // One zeroed row per warrior is in place before the test for zero rounds, so such a match
    // returns rows of zeros and STATUS_OK is not needed from a battle.
    r.score.assign(count, {});
    if (settings.ROUNDS == 0) return r;
    // Error output is collected during play and becomes the message if the play fails; after a
    // successful play it is dropped.
    Capture errors(Capture::ERR);
    if (const int status = MatchAccess::play(*this, players.data(), count, options, how); status != STATUS_OK) {
      std::string message = errors.text();
      if (message.empty()) message = statusText(status);
      return failure(r, status, message);
    }
    const sim::SimState& state = state_->battle;
    r.roundsPlayed = state.roundsPlayed;
    // A match stopped after 40 of 100 rounds is no failure: it returns its scores so far with this
    // flag set.
    r.interrupted = r.roundsPlayed < settings.ROUNDS;
    for (size_t i = 0; i < count; ++i)
      std::copy(std::begin(state.warriors[i].score), std::end(state.warriors[i].score), r.score[i].begin());
    assembler::Registers registers;
    report::Report report(options, registers, state.warriors.data());
    {
      // Each report has a capture in a block of its own, so the first is gone before the second
      // begins and their lines do not mix.
      Capture koth(Capture::OUT);
      report.printKothResults();
      r.kothLines = splitLines(koth.text());
    }
    {
      Capture plain(Capture::OUT);
      report.printResults(plain.stream());
      r.resultLines = splitLines(plain.text());
    }
  } catch (const std::bad_alloc&) {
    return failure(r, STATUS_NO_MEMORY, text::outOfMemory);
  }
  return r;
}

MatchResult playMatch(const std::vector<Warrior>& warriors, const Settings& settings, const PlayOptions& how) {
  // The battle is built for this one call and then discarded; a Match kept by the caller reuses it
  // across plays.
  Match match;
  return match.play(warriors, settings, how);
}

const char* version() { return KORVO_VERSION; }

}  // namespace korvo
