// capi/korvo_c.cpp - the C interface over the C++ library. No exception crosses
// it: every call catches, and a failure becomes a status and a text in the
// handle the call was changing.
#include "korvo/korvo_c.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "korvo/korvo.h"
#include "lib/settings_link.h"
#include "messages/messages.h"

// Wraps the library's settings, warrior, match and batch objects in handles that a C caller
// creates, passes back and destroys. Settings and source go into the assembling calls, which
// return a warrior handle; matches and batches copy the warriors out of such handles, run, and
// keep their result until the next run replaces it. The reading calls then copy numbers out or
// lend a pointer to a string inside the handle, so that pointer lasts no longer than the handle or
// its next change. Stop flags and the batch's progress are atomics, because they are touched while
// a run is under way on another thread.
static_assert(sizeof(korvo_instruction) == KORVO_INSTRUCTION_SIZE);
// The C codes are the library's.
constexpr bool same(int a, int b) { return a == b; }
// Instructions are copied field by field between the C and the C++ form with no translation, so a
// code renumbered on one side must stop the build here. Both sides go through int parameters,
// which lets enumerators of two different types be compared as plain numbers.
static_assert(same(KORVO_OP_MOV, korvo::OP_MOV) &&
              same(KORVO_OP_ADD, korvo::OP_ADD) &&
              same(KORVO_OP_SUB, korvo::OP_SUB) &&
              same(KORVO_OP_MUL, korvo::OP_MUL) &&
              same(KORVO_OP_DIV, korvo::OP_DIV) &&
              same(KORVO_OP_MOD, korvo::OP_MOD) &&
              same(KORVO_OP_JMZ, korvo::OP_JMZ) &&
              same(KORVO_OP_JMN, korvo::OP_JMN) &&
              same(KORVO_OP_DJN, korvo::OP_DJN) &&
              same(KORVO_OP_CMP, korvo::OP_CMP) &&
              same(KORVO_OP_SLT, korvo::OP_SLT) &&
              same(KORVO_OP_SPL, korvo::OP_SPL) &&
              same(KORVO_OP_DAT, korvo::OP_DAT) &&
              same(KORVO_OP_JMP, korvo::OP_JMP) &&
              same(KORVO_OP_SEQ, korvo::OP_SEQ) &&
              same(KORVO_OP_SNE, korvo::OP_SNE) &&
              same(KORVO_OP_NOP, korvo::OP_NOP) &&
              same(KORVO_OP_LDP, korvo::OP_LDP) &&
              same(KORVO_OP_STP, korvo::OP_STP));
static_assert(same(KORVO_MOD_A, korvo::MOD_A) &&
              same(KORVO_MOD_B, korvo::MOD_B) &&
              same(KORVO_MOD_AB, korvo::MOD_AB) &&
              same(KORVO_MOD_BA, korvo::MOD_BA) &&
              same(KORVO_MOD_F, korvo::MOD_F) &&
              same(KORVO_MOD_X, korvo::MOD_X) &&
              same(KORVO_MOD_I, korvo::MOD_I) &&
              same(KORVO_MOD_DEFAULT, korvo::MOD_DEFAULT));
static_assert(same(KORVO_MODE_IMMEDIATE, korvo::MODE_IMMEDIATE) &&
              same(KORVO_MODE_DIRECT, korvo::MODE_DIRECT) &&
              same(KORVO_MODE_INDIRECT, korvo::MODE_INDIRECT) &&
              same(KORVO_MODE_PREDECREMENT, korvo::MODE_PREDECREMENT) &&
              same(KORVO_MODE_POSTINCREMENT, korvo::MODE_POSTINCREMENT) &&
              same(KORVO_MODE_A_INDIRECT, korvo::MODE_A_INDIRECT) &&
              same(KORVO_MODE_A_PREDECREMENT, korvo::MODE_A_PREDECREMENT) &&
              same(KORVO_MODE_A_POSTINCREMENT, korvo::MODE_A_POSTINCREMENT));

// The values are stored as given; korvo_settings_check judges them together. The error belongs to
// the latest changing or checking call, each of which clears or replaces it.
struct korvo_settings {
  korvo::Settings values;
  std::string error;
};

// The optional stays empty unless assembly ended with STATUS_OK, so the readers of a warrior's
// properties test both the handle and the optional.
struct korvo_warrior {
  std::optional<korvo::Warrior> warrior;
  int status = KORVO_OK;
  std::string error;
  // Filled whatever the status, so it can hold text even when error is empty.
  std::string diagnostics;
};

// The result goes back to a default one at the start of each play and after a failed one, so the
// readers do not show figures of an earlier match.
struct korvo_match {
  korvo::Match match;
  korvo::MatchResult result;
  std::string error;
  std::vector<korvo::Warrior> players;  // kept, so a play allocates no list
  std::atomic<bool> stop{false};       // korvo_match_stop, from any thread
};

// The three warrior lists are working storage for one run and are emptied as it ends; result and
// error are what remains for the reading calls.
struct korvo_batch {
  korvo::BatchResult result;
  mutable std::string error;  // reading an array into too small a place says why
  std::atomic<bool> stop{false};
  // Handed to the library by address and read by korvo_batch_progress, possibly while another
  // thread is still inside the run.
  std::atomic<int64_t> progress{0};
  bool countRounds = false;  // korvo_batch_count_rounds
  std::vector<korvo::Warrior> candidates, opponents;
  std::vector<std::vector<korvo::Warrior>> battles;
};

namespace {

namespace text = korvo::msg::capi;

// Unlike the settings table's own row, this one points into korvo::Settings, the type the handles
// hold.
struct Field {
  const char* name;
  char letter;  // the option korvo reads it from; 0: none
  int32_t korvo::Settings::*member;
  bool flag;
};

// Letter, member and kind come from the settings' own table.
constexpr Field field(const char* name) {
  // FIELDS is constexpr, so this runs during compilation: a null result dereferenced here would
  // stop the build instead of the program.
  const korvo::lib::Carried& c = *korvo::lib::carriedByName(name);
  return {c.field->name, c.field->letter, c.outer, c.field->kind == korvo::base::FieldKind::FLAG};
}

// Indexed by korvo_field, whose numbers are the C interface's own.
constexpr Field FIELDS[KORVO_FIELDS] = {
    field("rounds"),     field("coresize"),   field("maxcycles"), field("maxprocesses"),
    field("maxlength"),  field("mindistance"), field("pspacesize"), field("icws88"),
    field("extended"),   field("fixedseries"), field("fixedposition"), field("threads"),
    field("warriors"),
};

// C callers pass a plain int, so this must come before every use of the number as an index into
// FIELDS.
bool validField(int field) { return field >= 0 && field < KORVO_FIELDS; }

// The texts are korvo's own formats with one argument; the result is only
// ever data, never a format.
template <typename... Args>
std::string compose(const char* format, Args... args) {
  // A longer text is cut to 255 characters and a NUL, so a long setting name or exception text
  // cannot overrun the buffer. The arguments must match the format, since nothing checks them
  // here.
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// Lends the string without copying: the pointer dies when the string is changed or its handle
// destroyed. The length, which may be declined with nullptr, also covers text that holds NUL
// bytes.
const char* give(const std::string& s, size_t* length) {
  if (length != nullptr) *length = s.size();
  return s.c_str();
}

// A null handle or missing text yields an empty literal rather than nullptr, so a caller may print
// the answer untested.
const char* giveNothing(size_t* length) {
  if (length != nullptr) *length = 0;
  return "";
}

// Short of memory even the text may not fit: then the status says it alone.
void setError(std::string& error, const char* why, const char* detail = nullptr) noexcept {
  // Building the text can itself run out of memory, and this is called from catch blocks whose
  // exceptions must go no further. Clearing needs no allocation. Without a detail the text is
  // copied as it stands and is not read as a format.
  try {
    error = detail != nullptr ? compose(why, detail) : std::string(why);
  } catch (...) {
    error.clear();
  }
}

// Runs body, turning what it throws into a status and a text.
template <typename Body>
int guarded(std::string& error, Body body) {
  // The body's own return value passes through unchanged. The order of the handlers matters:
  // bad_alloc is itself a std::exception and would be reported as an internal error if the general
  // handler came first. Whatever is not a std::exception has no text to offer and is shown as "?".
  try {
    return body();
  } catch (const std::bad_alloc&) {
    setError(error, korvo::msg::driver::outOfMemory);
    return KORVO_NO_MEMORY;
  } catch (const std::exception& e) {
    setError(error, text::internalError, e.what());
    return KORVO_FATAL;
  } catch (...) {
    setError(error, text::internalError, "?");
    return KORVO_FATAL;
  }
}

// Callers compose the text on the way in, which can throw, so every call stands inside a guarded
// body.
int refuse(std::string& error, int status, std::string why) {
  error = std::move(why);
  return status;
}

// ASCII letters alone, independent of the locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Returns the korvo_field number, or -1 for nullptr and for unknown names. The caller's letters
// alone are lowered, so names in the table must be in lower case: "CoreSize" matches "coresize"
// and gives 1.
int fieldByName(const char* name) {
  if (name == nullptr) return -1;
  for (int f = 0; f < KORVO_FIELDS; ++f) {
    const char* a = FIELDS[f].name;
    const char* b = name;
    while (*a != '\0' && *a == lower(*b)) ++a, ++b;
    // Both strings must have ended, or a mere beginning would match: "core" stops with the table's
    // name at 's' and is passed over.
    if (*a == '\0' && *b == '\0') return f;
  }
  return -1;
}

// Assembles with assemble(settings) into a new handle, which holds the failure
// when there is one; nullptr only when not even the handle can be had.
template <typename Assemble>
korvo_warrior* assembleWith(const korvo_settings* settings, Assemble assemble) {
  // The caller owns the handle and must destroy it after a failure too; korvo_warrior_status tells
  // the two cases apart. Null settings stand for the defaults.
  auto* handle = new (std::nothrow) korvo_warrior;
  if (handle == nullptr) return nullptr;
  handle->status = guarded(handle->error, [&] {
    korvo::Assembly assembly = assemble(settings != nullptr ? settings->values : korvo::Settings{});
    // Moved before the status is looked at, because on failure the error is copied from the
    // handle's diagnostics; both readers then show the same text.
    handle->diagnostics = std::move(assembly.diagnostics);
    if (assembly.status == korvo::STATUS_OK)
      handle->warrior = std::move(assembly.warrior);
    else
      handle->error = handle->diagnostics;
    // Becomes the handle's status through guarded, as does the status of an exception thrown on
    // the way.
    return assembly.status;
  });
  return handle;
}

// A call refused before anything is assembled: a handle that says so.
korvo_warrior* refusedWarrior(const char* why) {
  // The reason is copied into the handle, so callers may pass a buffer on their own stack.
  auto* handle = new (std::nothrow) korvo_warrior;
  if (handle == nullptr) return nullptr;
  handle->status = guarded(handle->error, [&] { return refuse(handle->error, KORVO_MISUSE, why); });
  return handle;
}

// The count and the score list are separate fields of the result, so the index is held against
// both before score is read with it.
bool hasWarrior(const korvo_match* match, int32_t warrior) {
  return match != nullptr && warrior >= 0 && warrior < match->result.warriors &&
         static_cast<size_t>(warrior) < match->result.score.size();
}

}  // namespace

extern "C" {

const char* korvo_version(void) { return korvo::version(); }

// An unknown number gives nullptr here, not the empty text the handle readers give.
const char* korvo_field_name(int field) { return validField(field) ? FIELDS[field].name : nullptr; }

int korvo_field_by_name(const char* name) { return fieldByName(name); }

korvo_settings* korvo_settings_create(void) { return new (std::nothrow) korvo_settings; }

void korvo_settings_destroy(korvo_settings* settings) { delete settings; }

// Checks whether the number can be stored, not the field's own minimum and maximum. A refused
// value leaves the old one in place.
int korvo_settings_set(korvo_settings* settings, int field, int64_t value) {
  if (settings == nullptr) return KORVO_MISUSE;
  return guarded(settings->error, [&] {
    settings->error.clear();
    if (!validField(field)) return refuse(settings->error, KORVO_MISUSE, compose(text::unknownField, field));
    const Field& f = FIELDS[field];
    // The warriors' count has no option letter, so it is held to the interface's own limit and
    // gets its own message; the message for the others names the letter.
    if (f.letter == 0) {
      if (value < 0 || value > KORVO_WARRIOR_LIMIT)
        return refuse(settings->error, KORVO_SETTINGS, compose(text::warriorsOutOfRange, KORVO_WARRIOR_LIMIT));
    } else if (value < INT32_MIN || value > INT32_MAX) {
      // What korvo says of a number its options cannot hold.
      return refuse(settings->error, KORVO_SETTINGS, compose(korvo::msg::driver::badArgument, f.letter));
    }
    // A flag is reduced to 0 or 1, so 7 is stored as 1. The cast loses nothing, since the branches
    // above refused what does not fit 32 bits.
    settings->values.*f.member = f.flag ? value != 0 : static_cast<int32_t>(value);
    // Written as an int because a lambda with a deduced return type needs the same type from every
    // return, and refuse returns int.
    return int{KORVO_OK};
  });
}

int korvo_settings_set_named(korvo_settings* settings, const char* name, int64_t value) {
  if (settings == nullptr) return KORVO_MISUSE;
  // An unknown name gives -1 and is refused here with the name in the text; the numeric call would
  // report just the number.
  const int field = fieldByName(name);
  if (field < 0)
    return guarded(settings->error, [&] {
      return refuse(settings->error, KORVO_MISUSE, compose(text::unknownSetting, name == nullptr ? "" : name));
    });
  return korvo_settings_set(settings, field, value);
}

// The handle is const and its error stays as it was; on misuse *value is not written either.
int korvo_settings_get(const korvo_settings* settings, int field, int64_t* value) {
  if (settings == nullptr || value == nullptr || !validField(field)) return KORVO_MISUSE;
  *value = settings->values.*FIELDS[field].member;
  return KORVO_OK;
}

int korvo_settings_check(korvo_settings* settings) {
  if (settings == nullptr) return KORVO_MISUSE;
  return guarded(settings->error, [&] {
    settings->error.clear();
    korvo::Settings settled = settings->values;  // the stored values stay as given
    korvo::Error e = korvo::checkSettings(settled);
    // The error was cleared above, so after a passed check it stays empty and the status alone is
    // handed back.
    if (e) settings->error = std::move(e.text);
    return e.status;
  });
}

const char* korvo_settings_error(const korvo_settings* settings, size_t* length) {
  return settings != nullptr ? give(settings->error, length) : giveNothing(length);
}

korvo_warrior* korvo_assemble_text(const korvo_settings* settings, const char* source, size_t length,
                                   const char* sourceName) {
  // A null source is refused when bytes were promised; with length 0 it counts as an empty source.
  if (source == nullptr && length != 0) {
    // Formatted on the stack, since this stands outside guarded and a std::string built here could
    // throw across the C boundary.
    char why[80];
    std::snprintf(why, sizeof why, text::textWithoutBytes, static_cast<unsigned long>(length));
    return refusedWarrior(why);
  }
  return assembleWith(settings, [&](const korvo::Settings& values) {
    // Taken by length, so the source needs no closing NUL and a NUL inside it does not shorten it.
    const std::string code = source != nullptr ? std::string(source, length) : std::string();
    return korvo::assembleString(code, values, sourceName != nullptr ? sourceName : "");
  });
}

korvo_warrior* korvo_assemble_file(const korvo_settings* settings, const char* path) {
  // korvo's "" is standard input: a library call has no business reading it.
  if (path == nullptr || path[0] == '\0') return refusedWarrior(text::noFileName);
  return assembleWith(settings, [&](const korvo::Settings& values) { return korvo::assembleFile(path, values); });
}

void korvo_warrior_destroy(korvo_warrior* warrior) { delete warrior; }

// A null handle, which the assembling calls return when memory for it is refused, reads as
// KORVO_MISUSE.
int korvo_warrior_status(const korvo_warrior* warrior) {
  return warrior != nullptr ? warrior->status : KORVO_MISUSE;
}

const char* korvo_warrior_error(const korvo_warrior* warrior, size_t* length) {
  return warrior != nullptr ? give(warrior->error, length) : giveNothing(length);
}

const char* korvo_warrior_diagnostics(const korvo_warrior* warrior, size_t* length) {
  return warrior != nullptr ? give(warrior->diagnostics, length) : giveNothing(length);
}

const char* korvo_warrior_name(const korvo_warrior* warrior, size_t* length) {
  return warrior != nullptr && warrior->warrior ? give(warrior->warrior->name(), length) : giveNothing(length);
}

const char* korvo_warrior_author(const korvo_warrior* warrior, size_t* length) {
  return warrior != nullptr && warrior->warrior ? give(warrior->warrior->author(), length)
                                                : giveNothing(length);
}

const char* korvo_warrior_listing(const korvo_warrior* warrior, size_t* length) {
  return warrior != nullptr && warrior->warrior ? give(warrior->warrior->listing(), length)
                                                : giveNothing(length);
}

// -1 means there is no assembled warrior, which keeps that case apart from a length of 0.
int32_t korvo_warrior_length(const korvo_warrior* warrior) {
  return warrior != nullptr && warrior->warrior ? warrior->warrior->length() : -1;
}

const char* korvo_opcode_name(int code) { return korvo::opcodeName(code); }

const char* korvo_modifier_name(int code) { return korvo::modifierName(code); }

const char* korvo_mode_name(int code) { return korvo::modeName(code); }

int32_t korvo_warrior_start(const korvo_warrior* warrior) {
  return warrior != nullptr && warrior->warrior ? warrior->warrior->start() : -1;
}

// The capacity counts instructions, not bytes; korvo_warrior_length tells how many are needed. Too
// small an array is refused before anything is written.
int korvo_warrior_instructions(const korvo_warrior* warrior, korvo_instruction* out, size_t capacity) {
  if (warrior == nullptr || !warrior->warrior) return KORVO_MISUSE;
  const size_t length = size_t(warrior->warrior->length());
  // A warrior of length 0 needs no array, so out may then be null.
  if (capacity < length || (length > 0 && out == nullptr)) return KORVO_MISUSE;
  // The const handle's error is not writable here, so guarded cannot serve and a lack of memory is
  // told by the status alone.
  try {
    const std::vector<korvo::Instruction> code = warrior->warrior->instructions();
    for (size_t i = 0; i < code.size(); ++i)
      out[i] = {code[i].opcode, code[i].modifier, code[i].aMode, code[i].aValue, code[i].bMode, code[i].bValue};
  } catch (const std::bad_alloc&) {
    return KORVO_NO_MEMORY;
  }
  return KORVO_OK;
}

korvo_warrior* korvo_warrior_build(const korvo_settings* settings, const korvo_instruction* code, int32_t count,
                                   int32_t start, const char* name, const char* author) {
  // A count of 0 is let through even with a null list; whether such a warrior is acceptable is
  // left to buildWarrior.
  if (count < 0 || (count > 0 && code == nullptr)) {
    char why[80];
    std::snprintf(why, sizeof why, text::badInstructionList, int(count));
    return refusedWarrior(why);
  }
  return assembleWith(settings, [&](const korvo::Settings& values) {
    std::vector<korvo::Instruction> list(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
      list[size_t(i)] = {code[i].opcode, code[i].modifier, code[i].a_mode, code[i].a_value, code[i].b_mode,
                         code[i].b_value};
    // Keeps "not given" apart from an empty text: nullptr becomes an empty optional, "" an
    // optional that holds an empty string.
    auto given = [](const char* s) { return s != nullptr ? std::optional<std::string>(s) : std::nullopt; };
    return korvo::buildWarrior(list, start, values, given(name), given(author));
  });
}

korvo_match* korvo_match_create(void) {
  // Catches instead of using nothrow alone, because constructing the members can throw as well as
  // the allocation.
  try {
    return new korvo_match;
  } catch (...) {
    return nullptr;
  }
}

void korvo_match_destroy(korvo_match* match) { delete match; }

// Plays one match synchronously and leaves its figures in the handle. Another thread may call
// korvo_match_stop meanwhile.
int korvo_match_play(korvo_match* match, const korvo_settings* settings,
                     const korvo_warrior* const* warriors, int32_t count, const int64_t* seed) {
  if (match == nullptr) return KORVO_MISUSE;
  return guarded(match->error, [&] {
    match->error.clear();
    // Reset before the checks, so a refused call also leaves no figures from the match before.
    match->result = korvo::MatchResult{};
    if (count < 0 || (count > 0 && warriors == nullptr))
      return refuse(match->error, KORVO_MISUSE, compose(text::badWarriorList, count));
    korvo::Settings values = settings != nullptr ? settings->values : korvo::Settings{};
    // The length of the list decides; a warriors' count stored in the settings is overridden.
    values.WARRIORS = count;
    korvo::PlayOptions how;
    // A null seed leaves the default of PlayOptions in force. It arrives in 64 bits so that a
    // value outside the 32-bit range is refused rather than wrapped.
    if (seed != nullptr) {
      if (*seed < INT32_MIN || *seed > INT32_MAX)
        return refuse(match->error, KORVO_SETTINGS,
                      compose(text::seedOutOfRange, static_cast<long>(INT32_MIN), static_cast<long>(INT32_MAX)));
      how.seed = static_cast<int32_t>(*seed);
    }
    match->players.clear();
    // Places are counted from one in the message: an unassembled warrior at index 0 is reported as
    // 1.
    for (int32_t w = 0; w < count; ++w) {
      const korvo_warrior* one = warriors[w];
      if (one == nullptr || !one->warrior)
        return refuse(match->error, KORVO_MISUSE, compose(text::warriorNotAssembled, w + 1));
      match->players.push_back(*one->warrior);
    }
    // Nothing resets the flag at the start, so a stop requested just before the play is still seen
    // by it. The guard clears it once the play ends, by return or by exception; a call refused
    // above has not reached the guard and leaves the request standing.
    how.stop = &match->stop;
    struct Clear {
      std::atomic<bool>& stop;
      ~Clear() { stop.store(false); }
    } clear{match->stop};
    match->result = match->match.play(match->players, values, how);
    // Drops the copies but keeps the vector's capacity for the next play.
    match->players.clear();
    if (match->result.status != korvo::STATUS_OK) {
      match->error = match->result.error;
      // Read out before the result is replaced, which would wipe both the status and the error
      // text.
      const int status = match->result.status;
      match->result = korvo::MatchResult{};
      return status;
    }
    return int{KORVO_OK};
  });
}

const char* korvo_match_error(const korvo_match* match, size_t* length) {
  return match != nullptr ? give(match->error, length) : giveNothing(length);
}

// Just raises the flag and returns at once; the play ends in its own thread.
int korvo_match_stop(korvo_match* match) {
  if (match == nullptr) return KORVO_MISUSE;
  match->stop.store(true);
  return KORVO_OK;
}

int32_t korvo_match_warriors(const korvo_match* match) {
  return match != nullptr ? match->result.warriors : 0;
}

int32_t korvo_match_rounds_played(const korvo_match* match) {
  return match != nullptr ? match->result.roundsPlayed : 0;
}

// The caller's array must hold KORVO_COUNTERS entries, as no capacity is passed.
int korvo_match_counters(const korvo_match* match, int32_t warrior, int32_t counters[KORVO_COUNTERS]) {
  if (!hasWarrior(match, warrior) || counters == nullptr) return KORVO_MISUSE;
  const auto& score = match->result.score[warrior];
  for (int k = 0; k < KORVO_COUNTERS; ++k) counters[k] = score[k];
  return KORVO_OK;
}

int korvo_match_outcome(const korvo_match* match, int32_t warrior, int32_t* wins, int32_t* losses,
                        int32_t* ties) {
  // Each of the three outputs may be null when the caller does not want it.
  if (!hasWarrior(match, warrior)) return KORVO_MISUSE;
  if (wins != nullptr) *wins = match->result.wins(warrior);
  if (losses != nullptr) *losses = match->result.losses(warrior);
  if (ties != nullptr) *ties = match->result.ties(warrior);
  return KORVO_OK;
}

int32_t korvo_match_koth_line_count(const korvo_match* match) {
  return match != nullptr ? static_cast<int32_t>(match->result.kothLines.size()) : 0;
}

// Lines are numbered from 0; one outside the list gives the empty text and length 0.
const char* korvo_match_koth_line(const korvo_match* match, int32_t line, size_t* length) {
  if (match == nullptr || line < 0 || static_cast<size_t>(line) >= match->result.kothLines.size())
    return giveNothing(length);
  return give(match->result.kothLines[line], length);
}

int korvo_settings_set_formula(korvo_settings* settings, const char* formula, size_t length) {
  if (settings == nullptr) return KORVO_MISUSE;
  return guarded(settings->error, [&] {
    settings->error.clear();
    if (formula == nullptr && length > 0) return refuse(settings->error, KORVO_MISUSE, text::badFormulaText);
    // The text is stored without being evaluated. Null with length 0 stores an empty formula, and
    // the length lets the caller pass text without a closing NUL.
    settings->values.scoreFormula.assign(formula != nullptr ? formula : "", length);
    return int{KORVO_OK};
  });
}

korvo_batch* korvo_batch_create(void) {
  try {
    return new korvo_batch;
  } catch (...) {
    return nullptr;
  }
}

void korvo_batch_destroy(korvo_batch* batch) { delete batch; }

}  // extern "C"

namespace {

// The warriors of a list as values, or the refusal of a list korvo cannot read.
int takeList(korvo_batch* batch, const korvo_warrior* const* list, int64_t count, int32_t shown, size_t firstPlace,
             std::vector<korvo::Warrior>& into) {
  // The count is 64 bits wide because korvo_batch_battles passes a product. The number shown in a
  // refusal is the one the caller gave, and firstPlace continues the numbering over a second list:
  // after 3 candidates, a bad opponent at index 1 is reported as 3 + 1 + 1 = 5.
  into.clear();
  if (count < 0 || (count > 0 && list == nullptr))
    return refuse(batch->error, KORVO_MISUSE, compose(text::badWarriorList, shown));
  into.reserve(size_t(count));
  for (int64_t w = 0; w < count; ++w) {
    const korvo_warrior* one = list[w];
    if (one == nullptr || !one->warrior)
      return refuse(batch->error, KORVO_MISUSE,
                    compose(text::warriorNotAssembled, static_cast<int>(firstPlace + size_t(w) + 1)));
    into.push_back(*one->warrior);
  }
  return KORVO_OK;
}

// Runs a batch: the common checks, then run(settings, options) for the result.
template <typename Run>
int runBatch(korvo_batch* batch, const korvo_settings* settings, int32_t warriors, int64_t seed,
             int64_t firstIndex, int32_t threads, Run run) {
  // Must precede the guard below, whose destructor uses the handle.
  if (batch == nullptr) return KORVO_MISUSE;
  struct Clear {  // every run clears the stop as it ends
    korvo_batch* batch;
    ~Clear() {
      batch->stop.store(false);
      batch->candidates.clear();
      batch->opponents.clear();
      batch->battles.clear();
    }
  } clear{batch};
  // Standing after the guard, every way out of the body, refusals and exceptions included, clears
  // the stop and drops the copied warriors.
  return guarded(batch->error, [&] {
    batch->error.clear();
    batch->result = korvo::BatchResult{};
    batch->progress.store(0);
    if (threads < 0) return refuse(batch->error, KORVO_MISUSE, compose(text::badThreadCount, threads));
    if (seed < INT32_MIN || seed > INT32_MAX)
      return refuse(batch->error, KORVO_SETTINGS,
                    compose(text::seedOutOfRange, static_cast<long>(INT32_MIN), static_cast<long>(INT32_MAX)));
    korvo::Settings values = settings != nullptr ? settings->values : korvo::Settings{};
    // The battle's size comes from the calling function, not from the settings: 2 for pairs and
    // round robins, perBattle otherwise.
    values.WARRIORS = warriors;
    korvo::BatchOptions how;
    how.seed = static_cast<int32_t>(seed);
    how.threads = threads;
    how.firstIndex = firstIndex;
    // The library gets the addresses of the handle's own atomics, so the handle must not be
    // destroyed before the run has returned.
    how.stop = &batch->stop;
    how.battlesDone = &batch->progress;
    how.countRounds = batch->countRounds;
    // The run copies its lists and puts its outcome into batch->result. A status other than
    // KORVO_OK here means a list was refused and the error is already written; a failure of the
    // batch itself shows in the result's status.
    const int listed = run(values, how);
    if (listed != KORVO_OK) return listed;
    if (batch->result.status != korvo::STATUS_OK) {
      batch->error = batch->result.error;
      const int status = batch->result.status;
      batch->result = korvo::BatchResult{};
      return status;
    }
    return int{KORVO_OK};
  });
}

// Copies one of a batch's arrays, of entries values, into out, which holds
// capacity: refused (nothing copied) when it holds fewer.
template <typename T>
int copyOut(const korvo_batch* batch, const std::vector<T>& chosen, size_t entries, T* out, size_t capacity) {
  // The refusal is written through a const handle, which is why the batch's error is mutable.
  return guarded(batch->error, [&] {
    // A null array is reported as having room for 0 entries, whatever capacity was claimed; when
    // nothing is to be copied, null is accepted.
    if (capacity < entries || (entries > 0 && out == nullptr))
      return refuse(batch->error, KORVO_MISUSE,
                    compose(text::arrayTooSmall, out == nullptr ? size_t(0) : capacity, entries));
    // Bounded by the array's own size as well, so the copy cannot read beyond its end.
    std::copy(chosen.begin(), chosen.begin() + int64_t(std::min(entries, chosen.size())), out);
    return int{KORVO_OK};
  });
}

// The same for a counted run's arrays, which a run that did not count lacks.
template <typename T>
int copyCounted(const korvo_batch* batch, const std::vector<T>& chosen, size_t entries, T* out, size_t capacity) {
  // A counted run knows its warriors per battle, even one of no battles.
  if (batch->result.perRound.warriors == 0)
    return guarded(batch->error, [&] { return refuse(batch->error, KORVO_MISUSE, text::notCounted); });
  return copyOut(batch, chosen, entries, out, capacity);
}

}  // namespace

extern "C" {

int korvo_batch_pairs(korvo_batch* batch, const korvo_settings* settings, const korvo_warrior* const* candidates,
                      int32_t candidateCount, const korvo_warrior* const* opponents, int32_t opponentCount,
                      int64_t seed, int64_t firstIndex, int32_t threads) {
  return runBatch(batch, settings, 2, seed, firstIndex, threads, [&](const korvo::Settings& values, const korvo::BatchOptions& how) {
    if (int s = takeList(batch, candidates, candidateCount, candidateCount, 0, batch->candidates); s != KORVO_OK)
      return s;
    // The candidates' count is handed on as the first place, so a refusal counts through both
    // lists as one.
    if (int s = takeList(batch, opponents, opponentCount, opponentCount, size_t(candidateCount > 0 ? candidateCount : 0),
                         batch->opponents);
        s != KORVO_OK)
      return s;
    batch->result = korvo::evaluatePairs(batch->candidates, batch->opponents, values, how);
    return int{KORVO_OK};
  });
}

int korvo_batch_round_robin(korvo_batch* batch, const korvo_settings* settings, const korvo_warrior* const* warriors,
                            int32_t count, int64_t seed, int32_t threads) {
  // Both sides of every battle come from the one list, kept in candidates; the first index is
  // fixed at 0.
  return runBatch(batch, settings, 2, seed, 0, threads, [&](const korvo::Settings& values, const korvo::BatchOptions& how) {
    if (int s = takeList(batch, warriors, count, count, 0, batch->candidates); s != KORVO_OK) return s;
    batch->result = korvo::roundRobin(batch->candidates, values, how);
    return int{KORVO_OK};
  });
}

// The warriors arrive as one flat list, battle after battle, perBattle of them for each.
int korvo_batch_battles(korvo_batch* batch, const korvo_settings* settings, const korvo_warrior* const* warriors,
                        int32_t battles, int32_t perBattle, int64_t seed, int64_t firstIndex, int32_t threads) {
  return runBatch(batch, settings, perBattle, seed, firstIndex, threads,
                  [&](const korvo::Settings& values, const korvo::BatchOptions& how) {
    // Comes before the product and the slicing below, which rely on both numbers being
    // non-negative.
    if (battles < 0 || perBattle < 0 || perBattle > KORVO_WARRIOR_LIMIT)
      return refuse(batch->error, KORVO_MISUSE, compose(text::badWarriorList, perBattle));
    // Multiplied in 64 bits: 1 500 000 000 battles of 2 make 3 000 000 000 places, more than an
    // int32_t holds.
    const int64_t total = int64_t(battles) * int64_t(perBattle);
    if (int s = takeList(batch, warriors, total, perBattle, 0, batch->candidates); s != KORVO_OK) return s;
    batch->battles.assign(size_t(battles), {});
    // Battle b takes the places from b * perBattle up to, not including, (b + 1) * perBattle: with
    // 3 per battle, battle 2 gets places 6, 7 and 8.
    for (int32_t b = 0; b < battles; ++b)
      batch->battles[size_t(b)].assign(batch->candidates.begin() + int64_t(b) * perBattle,
                                       batch->candidates.begin() + int64_t(b + 1) * perBattle);
    // The battles hold their own copies now, so the flat list is released before the run rather
    // than kept through it.
    batch->candidates.clear();
    batch->result = korvo::evaluateBattles(batch->battles, values, how);
    return int{KORVO_OK};
  });
}

void korvo_batch_stop(korvo_batch* batch) {
  if (batch != nullptr) batch->stop.store(true);
}

int64_t korvo_batch_progress(const korvo_batch* batch) {
  // Relaxed suffices for a bare count. It says nothing about the result, which is to be read after
  // the run has returned.
  return batch != nullptr ? batch->progress.load(std::memory_order_relaxed) : 0;
}

const char* korvo_batch_error(const korvo_batch* batch, size_t* length) {
  return batch != nullptr ? give(batch->error, length) : giveNothing(length);
}

// Gives the two factors of the capacity that korvo_batch_array and korvo_batch_survival_share ask
// for.
int korvo_batch_shape(const korvo_batch* batch, int32_t* rows, int32_t* columns) {
  if (batch == nullptr) return KORVO_MISUSE;
  if (rows != nullptr) *rows = batch->result.rows;
  if (columns != nullptr) *columns = batch->result.columns;
  return KORVO_OK;
}

int64_t korvo_batch_battle_count(const korvo_batch* batch) { return batch != nullptr ? batch->result.battles : 0; }

int64_t korvo_batch_played(const korvo_batch* batch) { return batch != nullptr ? batch->result.battlesPlayed : 0; }

int korvo_batch_array(const korvo_batch* batch, int which, int32_t* out, size_t capacity) {
  if (batch == nullptr) return KORVO_MISUSE;
  const korvo::BatchResult& r = batch->result;
  // The position in this list is the number callers pass as which, so the order is part of the C
  // interface.
  const std::vector<int32_t>* arrays[KORVO_BATCH_ARRAYS] = {&r.wins, &r.losses, &r.ties, &r.scores, &r.rounds};
  if (which < 0 || which >= KORVO_BATCH_ARRAYS)
    return guarded(batch->error, [&] { return refuse(batch->error, KORVO_MISUSE, compose(text::unknownArray, which)); });
  // Widened before multiplying, so the product is not formed in 32 bits.
  return copyOut(batch, *arrays[which], size_t(r.rows) * size_t(r.columns), out, capacity);
}

// Takes effect with the next run and stays in force for later ones until changed; a result already
// held is not touched.
int korvo_batch_count_rounds(korvo_batch* batch, int on) {
  if (batch == nullptr) return KORVO_MISUSE;
  batch->countRounds = on != 0;
  return KORVO_OK;
}

// After a run that did not count, warriors is 0, the same sign by which copyCounted refuses.
int korvo_batch_round_shape(const korvo_batch* batch, int64_t* battles, int32_t* rounds, int32_t* warriors) {
  if (batch == nullptr) return KORVO_MISUSE;
  const korvo::RoundCounts& n = batch->result.perRound;
  if (battles != nullptr) *battles = n.battles;
  if (rounds != nullptr) *rounds = n.rounds;
  if (warriors != nullptr) *warriors = n.warriors;
  return KORVO_OK;
}

int korvo_batch_round_array(const korvo_batch* batch, int which, int32_t* out, size_t capacity) {
  if (batch == nullptr) return KORVO_MISUSE;
  const korvo::RoundCounts& n = batch->result.perRound;
  // Again the order fixes what which selects.
  const std::vector<int32_t>* arrays[KORVO_ROUND_ARRAYS] = {&n.survived, &n.cycles, &n.processes, &n.written,
                                                            &n.executed};
  if (which < 0 || which >= KORVO_ROUND_ARRAYS)
    return guarded(batch->error, [&] { return refuse(batch->error, KORVO_MISUSE, compose(text::unknownArray, which)); });
  // All five arrays have this one size: 10 battles of 100 rounds between 2 warriors need room for
  // 2000 entries.
  const size_t entries = size_t(n.battles) * size_t(n.rounds) * size_t(n.warriors);
  return copyCounted(batch, *arrays[which], entries, out, capacity);
}

int korvo_batch_survival_share(const korvo_batch* batch, double* out, size_t capacity) {
  if (batch == nullptr) return KORVO_MISUSE;
  const korvo::BatchResult& r = batch->result;
  // Sized by the batch's rows and columns like the totals, yet available only after a counted run.
  return copyCounted(batch, r.survivalShare, size_t(r.rows) * size_t(r.columns), out, capacity);
}

int32_t korvo_pair_seed(int32_t seed, int64_t index) { return korvo::pairSeed(seed, index); }

}  // extern "C"
