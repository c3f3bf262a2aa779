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
#include "messages/messages.h"

struct korvo_settings {
  korvo::Settings values;
  std::string error;
};

struct korvo_warrior {
  std::optional<korvo::Warrior> warrior;
  int status = KORVO_OK;
  std::string error;
  std::string diagnostics;
};

struct korvo_match {
  korvo::Match match;
  korvo::MatchResult result;
  std::string error;
  std::vector<korvo::Warrior> players;  // kept, so a play allocates no list
  std::atomic<bool> stop{false};       // korvo_match_stop, from any thread
};

namespace {

namespace text = korvo::msg::capi;

struct Field {
  const char* name;
  char letter;  // the option korvo reads it from; 0: none
  int32_t korvo::Settings::*member;
  bool flag;
};

// Indexed by korvo_field.
constexpr Field FIELDS[KORVO_FIELDS] = {
    {"rounds", 'r', &korvo::Settings::ROUNDS, false},
    {"coresize", 's', &korvo::Settings::CORESIZE, false},
    {"maxcycles", 'c', &korvo::Settings::MAXCYCLES, false},
    {"maxprocesses", 'p', &korvo::Settings::MAXPROCESSES, false},
    {"maxlength", 'l', &korvo::Settings::MAXLENGTH, false},
    {"mindistance", 'd', &korvo::Settings::MINDISTANCE, false},
    {"pspacesize", 'S', &korvo::Settings::PSPACESIZE, false},
    {"icws88", '8', &korvo::Settings::icws88, true},
    {"extended", 'x', &korvo::Settings::extendedDialect, true},
    {"fixedseries", 'f', &korvo::Settings::fixedSeries, true},
    {"fixedposition", 'F', &korvo::Settings::fixedPosition, false},
    {"threads", 'j', &korvo::Settings::roundThreads, false},
    {"warriors", 0, &korvo::Settings::WARRIORS, false},
};

bool validField(int field) { return field >= 0 && field < KORVO_FIELDS; }

// The texts are korvo's own formats with one argument; the result is only
// ever data, never a format.
template <typename... Args>
std::string compose(const char* format, Args... args) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

const char* give(const std::string& s, size_t* length) {
  if (length != nullptr) *length = s.size();
  return s.c_str();
}

const char* giveNothing(size_t* length) {
  if (length != nullptr) *length = 0;
  return "";
}

// Short of memory even the text may not fit: then the status says it alone.
void setError(std::string& error, const char* why, const char* detail = nullptr) noexcept {
  try {
    error = detail != nullptr ? compose(why, detail) : std::string(why);
  } catch (...) {
    error.clear();
  }
}

// Runs body, turning what it throws into a status and a text.
template <typename Body>
int guarded(std::string& error, Body body) {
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

int refuse(std::string& error, int status, std::string why) {
  error = std::move(why);
  return status;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int fieldByName(const char* name) {
  if (name == nullptr) return -1;
  for (int f = 0; f < KORVO_FIELDS; ++f) {
    const char* a = FIELDS[f].name;
    const char* b = name;
    while (*a != '\0' && *a == lower(*b)) ++a, ++b;
    if (*a == '\0' && *b == '\0') return f;
  }
  return -1;
}

// Assembles with assemble(settings) into a new handle, which holds the failure
// when there is one; nullptr only when not even the handle can be had.
template <typename Assemble>
korvo_warrior* assembleWith(const korvo_settings* settings, Assemble assemble) {
  auto* handle = new (std::nothrow) korvo_warrior;
  if (handle == nullptr) return nullptr;
  handle->status = guarded(handle->error, [&] {
    korvo::Assembly assembly = assemble(settings != nullptr ? settings->values : korvo::Settings{});
    handle->diagnostics = std::move(assembly.diagnostics);
    if (assembly.status == korvo::STATUS_OK)
      handle->warrior = std::move(assembly.warrior);
    else
      handle->error = handle->diagnostics;
    return assembly.status;
  });
  return handle;
}

// A call refused before anything is assembled: a handle that says so.
korvo_warrior* refusedWarrior(const char* why) {
  auto* handle = new (std::nothrow) korvo_warrior;
  if (handle == nullptr) return nullptr;
  handle->status = guarded(handle->error, [&] { return refuse(handle->error, KORVO_MISUSE, why); });
  return handle;
}

bool hasWarrior(const korvo_match* match, int32_t warrior) {
  return match != nullptr && warrior >= 0 && warrior < match->result.warriors &&
         static_cast<size_t>(warrior) < match->result.score.size();
}

}  // namespace

extern "C" {

const char* korvo_version(void) { return korvo::version(); }

const char* korvo_field_name(int field) { return validField(field) ? FIELDS[field].name : nullptr; }

int korvo_field_by_name(const char* name) { return fieldByName(name); }

korvo_settings* korvo_settings_create(void) { return new (std::nothrow) korvo_settings; }

void korvo_settings_destroy(korvo_settings* settings) { delete settings; }

int korvo_settings_set(korvo_settings* settings, int field, int64_t value) {
  if (settings == nullptr) return KORVO_MISUSE;
  return guarded(settings->error, [&] {
    settings->error.clear();
    if (!validField(field)) return refuse(settings->error, KORVO_MISUSE, compose(text::unknownField, field));
    const Field& f = FIELDS[field];
    if (f.letter == 0) {
      if (value < 0 || value > KORVO_WARRIOR_LIMIT)
        return refuse(settings->error, KORVO_SETTINGS, compose(text::warriorsOutOfRange, KORVO_WARRIOR_LIMIT));
    } else if (value < INT32_MIN || value > INT32_MAX) {
      // What korvo says of a number its options cannot hold.
      return refuse(settings->error, KORVO_SETTINGS, compose(korvo::msg::driver::badArgument, f.letter));
    }
    settings->values.*f.member = f.flag ? value != 0 : static_cast<int32_t>(value);
    return int{KORVO_OK};
  });
}

int korvo_settings_set_named(korvo_settings* settings, const char* name, int64_t value) {
  if (settings == nullptr) return KORVO_MISUSE;
  const int field = fieldByName(name);
  if (field < 0)
    return guarded(settings->error, [&] {
      return refuse(settings->error, KORVO_MISUSE, compose(text::unknownSetting, name == nullptr ? "" : name));
    });
  return korvo_settings_set(settings, field, value);
}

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
    if (e) settings->error = std::move(e.text);
    return e.status;
  });
}

const char* korvo_settings_error(const korvo_settings* settings, size_t* length) {
  return settings != nullptr ? give(settings->error, length) : giveNothing(length);
}

korvo_warrior* korvo_assemble_text(const korvo_settings* settings, const char* source, size_t length,
                                   const char* sourceName) {
  if (source == nullptr && length != 0) {
    char why[80];
    std::snprintf(why, sizeof why, text::textWithoutBytes, static_cast<unsigned long>(length));
    return refusedWarrior(why);
  }
  return assembleWith(settings, [&](const korvo::Settings& values) {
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

int32_t korvo_warrior_length(const korvo_warrior* warrior) {
  return warrior != nullptr && warrior->warrior ? warrior->warrior->length() : -1;
}

korvo_match* korvo_match_create(void) {
  try {
    return new korvo_match;
  } catch (...) {
    return nullptr;
  }
}

void korvo_match_destroy(korvo_match* match) { delete match; }

int korvo_match_play(korvo_match* match, const korvo_settings* settings,
                     const korvo_warrior* const* warriors, int32_t count, const int64_t* seed) {
  if (match == nullptr) return KORVO_MISUSE;
  return guarded(match->error, [&] {
    match->error.clear();
    match->result = korvo::MatchResult{};
    if (count < 0 || (count > 0 && warriors == nullptr))
      return refuse(match->error, KORVO_MISUSE, compose(text::badWarriorList, count));
    korvo::Settings values = settings != nullptr ? settings->values : korvo::Settings{};
    values.WARRIORS = count;
    korvo::PlayOptions how;
    if (seed != nullptr) {
      if (*seed < INT32_MIN || *seed > INT32_MAX)
        return refuse(match->error, KORVO_SETTINGS,
                      compose(text::seedOutOfRange, static_cast<long>(INT32_MIN), static_cast<long>(INT32_MAX)));
      how.seed = static_cast<int32_t>(*seed);
    }
    match->players.clear();
    for (int32_t w = 0; w < count; ++w) {
      const korvo_warrior* one = warriors[w];
      if (one == nullptr || !one->warrior)
        return refuse(match->error, KORVO_MISUSE, compose(text::warriorNotAssembled, w + 1));
      match->players.push_back(*one->warrior);
    }
    how.stop = &match->stop;
    struct Clear {
      std::atomic<bool>& stop;
      ~Clear() { stop.store(false); }
    } clear{match->stop};
    match->result = match->match.play(match->players, values, how);
    match->players.clear();
    if (match->result.status != korvo::STATUS_OK) {
      match->error = match->result.error;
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

int korvo_match_counters(const korvo_match* match, int32_t warrior, int32_t counters[KORVO_COUNTERS]) {
  if (!hasWarrior(match, warrior) || counters == nullptr) return KORVO_MISUSE;
  const auto& score = match->result.score[warrior];
  for (int k = 0; k < KORVO_COUNTERS; ++k) counters[k] = score[k];
  return KORVO_OK;
}

int korvo_match_outcome(const korvo_match* match, int32_t warrior, int32_t* wins, int32_t* losses,
                        int32_t* ties) {
  if (!hasWarrior(match, warrior)) return KORVO_MISUSE;
  if (wins != nullptr) *wins = match->result.wins(warrior);
  if (losses != nullptr) *losses = match->result.losses(warrior);
  if (ties != nullptr) *ties = match->result.ties(warrior);
  return KORVO_OK;
}

int32_t korvo_match_koth_line_count(const korvo_match* match) {
  return match != nullptr ? static_cast<int32_t>(match->result.kothLines.size()) : 0;
}

const char* korvo_match_koth_line(const korvo_match* match, int32_t line, size_t* length) {
  if (match == nullptr || line < 0 || static_cast<size_t>(line) >= match->result.kothLines.size())
    return giveNothing(length);
  return give(match->result.kothLines[line], length);
}

}  // extern "C"
