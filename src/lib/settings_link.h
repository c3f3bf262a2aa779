// lib/settings_link.h - the library's Settings beside the program's: which of
// base::FIELDS the library carries, and into which of its own members.
#pragma once
#include <cstddef>
#include <iterator>

#include "base/settings.h"
#include "korvo/korvo.h"

namespace korvo::lib {

struct Carried {
  int32_t base::Settings::*inner;
  int32_t Settings::*outer;
  int row;                   // its index in base::FIELDS
  const base::Field* field;  // that row
};

// The index of the member's row, -1 for none. The checks below compare
// indexes, not addresses: under the undefined-behaviour sanitizer g++ 12
// cannot evaluate a null test of an array element's address as a constant.
constexpr int rowOf(int32_t base::Settings::*member) {
  for (std::size_t i = 0; i < std::size(base::FIELDS); ++i)
    if (base::FIELDS[i].number == member) return static_cast<int>(i);
  return -1;
}

// Both structures name a setting alike, so a row names it once. A member
// without a row does not compile (its index -1 is outside the table).
#define KORVO_CARRY(member)                                                \
  Carried {                                                                \
    &base::Settings::member, &Settings::member, rowOf(&base::Settings::member), \
        &base::FIELDS[rowOf(&base::Settings::member)]                      \
  }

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
  int last = -1;
  for (const Carried& c : CARRIED) {
    if (c.row <= last || base::FIELDS[c.row].name == nullptr) return false;
    last = c.row;
  }
  // Every named row is carried.
  int named = 0;
  for (const base::Field& f : base::FIELDS) named += f.name != nullptr;
  return named == static_cast<int>(sizeof CARRIED / sizeof CARRIED[0]);
}
static_assert(carriedInOrder());
static_assert(base::FIELDS[rowOf(&base::Settings::WARRIORS)].max == WARRIOR_LIMIT);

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
