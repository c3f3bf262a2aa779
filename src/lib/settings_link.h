// lib/settings_link.h - the library's Settings beside the program's: which of
// base::FIELDS the library carries, and into which of its own members.
#pragma once
#include "base/settings.h"
#include "korvo/korvo.h"

namespace korvo::lib {

struct Carried {
  int32_t base::Settings::*inner;
  int32_t Settings::*outer;
  const base::Field* field;  // its row in base::FIELDS
};

constexpr const base::Field* fieldOf(int32_t base::Settings::*member) {
  for (const base::Field& f : base::FIELDS)
    if (f.number == member) return &f;
  return nullptr;
}

// Both structures name a setting alike, so a row names it once.
#define KORVO_CARRY(member) \
  Carried { &base::Settings::member, &Settings::member, fieldOf(&base::Settings::member) }

// In the order of base::FIELDS, which is the order korvo checks the ranges in.
inline constexpr Carried CARRIED[] = {
    KORVO_CARRY(ROUNDS),        KORVO_CARRY(CORESIZE),     KORVO_CARRY(MAXCYCLES),
    KORVO_CARRY(MAXPROCESSES),  KORVO_CARRY(MAXLENGTH),    KORVO_CARRY(icws88),
    KORVO_CARRY(MINDISTANCE),   KORVO_CARRY(fixedSeries),  KORVO_CARRY(fixedPosition),
    KORVO_CARRY(extendedDialect), KORVO_CARRY(PSPACESIZE), KORVO_CARRY(roundThreads),
    KORVO_CARRY(WARRIORS),
};

#undef KORVO_CARRY

consteval bool carriedInOrder() {
  const base::Field* last = nullptr;
  for (const Carried& c : CARRIED) {
    if (c.field == nullptr || c.field->name == nullptr || (last != nullptr && c.field <= last)) return false;
    last = c.field;
  }
  // Every named row is carried.
  int named = 0;
  for (const base::Field& f : base::FIELDS) named += f.name != nullptr;
  return named == static_cast<int>(sizeof CARRIED / sizeof CARRIED[0]);
}
static_assert(carriedInOrder());
static_assert(fieldOf(&base::Settings::WARRIORS)->max == WARRIOR_LIMIT);

constexpr const Carried* carriedByName(const char* name) {
  for (const Carried& c : CARRIED)
    if (base::sameName(c.field->name, name)) return &c;
  return nullptr;
}

// The program's settings for a run of the library's: a brief run, nothing
// printed of the program's own.
inline base::Settings toOptions(const Settings& s) {
  base::Settings o;
  for (const Carried& c : CARRIED) o.*c.inner = s.*c.outer;
  o.briefMode = 1;
  o.scoreFormula = s.scoreFormula;
  return o;
}

}  // namespace korvo::lib
