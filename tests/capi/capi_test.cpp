// The C interface as a C program sees it: only korvo_c.h and libkorvo.so.
#include "korvo/korvo_c.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// One deleter serves all three handle types by overload, so a handle is released even when an
// ASSERT leaves the test early. unique_ptr does not call it for a null handle.
struct Free {
  void operator()(korvo_settings* s) const { korvo_settings_destroy(s); }
  void operator()(korvo_warrior* w) const { korvo_warrior_destroy(w); }
  void operator()(korvo_match* m) const { korvo_match_destroy(m); }
};
using Settings = std::unique_ptr<korvo_settings, Free>;
using Warrior = std::unique_ptr<korvo_warrior, Free>;
using Match = std::unique_ptr<korvo_match, Free>;

// A single instruction that copies itself into the next cell, so it walks through the core and
// never splits.
const std::string IMP = ";redcode\n;name Imp\n;author A\nmov 0, 1\n";
// Four cells: the add raises the B-field of the dat by 4, the mov copies the dat to where that
// field points, and the jmp goes back to the add. The first bomb lands 4 cells past the dat, the
// next ones 4 further each.
const std::string DWARF =
    ";redcode\n;name Dwarf\n;author B\nadd #4, 3\nmov 2, @2\njmp -2\ndat #0, #0\n";

// Passes the size along with the text, so no terminator is relied on. A source with errors still
// gives a handle, which is why the tests ask for its status instead of testing for null. Without
// settings the defaults apply.
Warrior assemble(const std::string& source, const korvo_settings* settings = nullptr) {
  return Warrior(korvo_assemble_text(settings, source.data(), source.size(), nullptr));
}

// Takes any of the getters that return a text and its length. It copies by length, so the result
// outlives the handle and a zero byte inside would not cut it.
std::string text(const char* (*get)(const korvo_warrior*, size_t*), const korvo_warrior* w) {
  size_t length = 0;
  const char* s = get(w, &length);
  return std::string(s, length);
}

std::string settingsError(const korvo_settings* s) { return korvo_settings_error(s, nullptr); }

// Copies the lines out of the match, so they can still be compared after the next play has
// replaced its results.
std::vector<std::string> kothLines(const korvo_match* m) {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < korvo_match_koth_line_count(m); ++i) lines.push_back(korvo_match_koth_line(m, i, nullptr));
  return lines;
}

TEST(CSettings, FieldsByNameInAnyCaseAndBack) {
  Settings s(korvo_settings_create());
  ASSERT_TRUE(s);
  // Every field's name must lead back to its own number; KORVO_FIELDS is one past the last and has
  // no name.
  for (int f = 0; f < KORVO_FIELDS; ++f) EXPECT_EQ(korvo_field_by_name(korvo_field_name(f)), f);
  EXPECT_EQ(korvo_field_name(KORVO_FIELDS), nullptr);
  EXPECT_EQ(korvo_field_by_name("CoreSize"), KORVO_CORESIZE);
  EXPECT_EQ(korvo_field_by_name("ICWS88"), KORVO_ICWS88);
  // One letter too many and a mere beginning of the name are both refused: the whole name has to
  // match, in whatever case.
  EXPECT_EQ(korvo_field_by_name("coresizes"), -1);
  EXPECT_EQ(korvo_field_by_name("cores"), -1);
  EXPECT_EQ(korvo_field_by_name(nullptr), -1);

  int64_t value = 0;
  ASSERT_EQ(korvo_settings_get(s.get(), KORVO_CORESIZE, &value), KORVO_OK);
  EXPECT_EQ(value, 8000);
  EXPECT_EQ(korvo_settings_set_named(s.get(), "MAXCYCLES", 1234), KORVO_OK);
  EXPECT_EQ(korvo_settings_get(s.get(), KORVO_MAXCYCLES, &value), KORVO_OK);
  EXPECT_EQ(value, 1234);
  EXPECT_EQ(korvo_settings_set(s.get(), KORVO_ICWS88, 7), KORVO_OK);  // a flag is on or off
  EXPECT_EQ(korvo_settings_get(s.get(), KORVO_ICWS88, &value), KORVO_OK);
  EXPECT_EQ(value, 1);
}

TEST(CSettings, RefusalsCarryTheirText) {
  Settings s(korvo_settings_create());
  struct Case {
    int status;
    std::string expected;
  };
  // The calls run while this list is built, in the order written, so all five refusals have
  // happened before the loop looks at a status. That is why only the last text can be read
  // afterwards, and why the loop compares statuses alone.
  const std::pair<int, Case> cases[] = {
      {korvo_settings_set_named(s.get(), "speed", 1), {KORVO_MISUSE, "Unknown setting \"speed\"\n"}},
      {korvo_settings_set(s.get(), KORVO_FIELDS, 1), {KORVO_MISUSE, "Unknown setting field 13\n"}},
      {korvo_settings_set(s.get(), KORVO_CORESIZE, int64_t{1} << 31),
       {KORVO_SETTINGS, "\nBad argument for \"-s\" switch\n"}},
      {korvo_settings_set(s.get(), KORVO_ROUNDS, -(int64_t{1} << 40)),
       {KORVO_SETTINGS, "\nBad argument for \"-r\" switch\n"}},
      {korvo_settings_set(s.get(), KORVO_WARRIORS, 37), {KORVO_SETTINGS, "Warriors must be in the range 0 - 36\n"}},
  };
  for (const auto& [status, c] : cases) {
    EXPECT_EQ(status, c.status) << c.expected;
  }
  // Each failure leaves its own text, the last one readable now.
  EXPECT_EQ(settingsError(s.get()), "Warriors must be in the range 0 - 36\n");
  EXPECT_EQ(korvo_settings_set(s.get(), KORVO_CORESIZE, 0), KORVO_OK);  // stored; checked later
  // A call that succeeds clears the text of the failure before it.
  EXPECT_EQ(settingsError(s.get()), "");
  // Setting a field tests it less strictly than the check does: a core size of 0 is stored without
  // complaint and refused only here, with the allowed range in the text.
  EXPECT_EQ(korvo_settings_check(s.get()), KORVO_SETTINGS);
  EXPECT_NE(settingsError(s.get()).find("Option \"-s\" value must be in the range 1 - 1073741824"),
            std::string::npos);
  // The check settles nothing in place: the values stay as given.
  ASSERT_EQ(korvo_settings_set(s.get(), KORVO_CORESIZE, 8000), KORVO_OK);
  EXPECT_EQ(korvo_settings_check(s.get()), KORVO_OK);
  // Starting from -1 shows that the 0 read back was really written by the call. The check must not
  // replace it with a distance it worked out.
  int64_t distance = -1;
  EXPECT_EQ(korvo_settings_get(s.get(), KORVO_MINDISTANCE, &distance), KORVO_OK);
  EXPECT_EQ(distance, 0);
}

TEST(CWarrior, AssembledAndRefused) {
  Warrior imp = assemble(IMP);
  ASSERT_TRUE(imp);
  EXPECT_EQ(korvo_warrior_status(imp.get()), KORVO_OK);
  EXPECT_EQ(text(korvo_warrior_name, imp.get()), "Imp");
  EXPECT_EQ(text(korvo_warrior_author, imp.get()), "A");
  EXPECT_EQ(korvo_warrior_length(imp.get()), 1);
  // rfind from position 0 can match only at the very start, so this tests a prefix and leaves the
  // rest of the listing open.
  EXPECT_EQ(text(korvo_warrior_listing, imp.get()).rfind("Program \"Imp\" (length 1) by \"A\"\n", 0), 0u);
  EXPECT_EQ(text(korvo_warrior_error, imp.get()), "");

  // The length counts: what follows is not read.
  const std::string twice = IMP + "jmp 0\n";
  // The buffer holds a second instruction behind the given size. A length of 1 shows that reading
  // stopped at the size and not at a terminator.
  Warrior cut(korvo_assemble_text(nullptr, twice.data(), IMP.size(), nullptr));
  EXPECT_EQ(korvo_warrior_length(cut.get()), 1);

  const std::string bad = ";redcode\n;name Bad\nmov 0, 1 junk\n";
  Warrior refused = assemble(bad);
  ASSERT_TRUE(refused);
  EXPECT_EQ(korvo_warrior_status(refused.get()), KORVO_ASSEMBLY);
  const std::string error = text(korvo_warrior_error, refused.get());
  EXPECT_NE(error.find("Undefined label or symbol: 'junk'"), std::string::npos) << error;
  // With an error as the only message, the diagnostics and the error text are the same.
  EXPECT_EQ(text(korvo_warrior_diagnostics, refused.get()), error);
  EXPECT_EQ(text(korvo_warrior_name, refused.get()), "");
  // A refused warrior has length -1, which sets it apart from one that assembled to no
  // instructions and has length 0.
  EXPECT_EQ(korvo_warrior_length(refused.get()), -1);

  // A file that cannot be opened also gives a handle; the failure is in its status, and the text
  // names the path.
  Warrior missing(korvo_assemble_file(nullptr, "/nonexistent/warrior.red"));
  EXPECT_EQ(korvo_warrior_status(missing.get()), KORVO_ASSEMBLY);
  EXPECT_NE(text(korvo_warrior_error, missing.get()).find("/nonexistent/warrior.red"), std::string::npos);

  Settings tiny(korvo_settings_create());
  korvo_settings_set(tiny.get(), KORVO_CORESIZE, 0);
  // The core size of 0 was stored when it was set, so it comes to light here. The status tells bad
  // settings apart from a bad source.
  Warrior unsettled = assemble(IMP, tiny.get());
  EXPECT_EQ(korvo_warrior_status(unsettled.get()), KORVO_SETTINGS);
  EXPECT_NE(text(korvo_warrior_error, unsettled.get()).find("Option \"-s\""), std::string::npos);
}

// A path is a file's: NULL and "" would be korvo's standard input, which a
// library call never reads. A NULL text is only taken as an empty one.
TEST(CWarrior, MisusedSourcesAreRefusedNotRead) {
  // Each case makes its warrior through a function without captures, so the call runs inside the
  // loop where the trace names the case.
  struct Case {
    const char* what;
    korvo_warrior* (*make)();
    const char* text;
  };
  const Case cases[] = {
      {"no path", [] { return korvo_assemble_file(nullptr, nullptr); }, "No file name given\n"},
      {"an empty path", [] { return korvo_assemble_file(nullptr, ""); }, "No file name given\n"},
      {"a NULL text with bytes", [] { return korvo_assemble_text(nullptr, nullptr, 5, nullptr); },
       "Text of 5 bytes at NULL\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Warrior w(c.make());
    ASSERT_TRUE(w);
    EXPECT_EQ(korvo_warrior_status(w.get()), KORVO_MISUSE);
    EXPECT_EQ(text(korvo_warrior_error, w.get()), c.text);
    EXPECT_EQ(korvo_warrior_length(w.get()), -1);
  }
  // A null text of size 0 is compared only against misuse, since what counts here is that it is
  // taken as a source at all.
  Warrior empty(korvo_assemble_text(nullptr, nullptr, 0, nullptr));
  EXPECT_NE(korvo_warrior_status(empty.get()), KORVO_MISUSE);
}

// A warrior's code read out and built again is the same warrior; the arrays
// are checked for size, and a refused list gets its text in the handle.
TEST(CWarrior, InstructionsReadAndBuilt) {
  // Callers in other languages lay out the struct by this size, so a changed field or padding has
  // to stop the build.
  static_assert(sizeof(korvo_instruction) == KORVO_INSTRUCTION_SIZE);
  // Uses the '}', '*' and '{' modes and sne on purpose: all four need the extended dialect, which
  // the build without it below must refuse one by one.
  const std::string source = ";redcode\n;name Two\n;author C\nstart mov.ab #-1, }2\nsne.i *0, {1\nend start\n";
  Settings extended(korvo_settings_create());
  korvo_settings_set(extended.get(), KORVO_EXTENDED, 1);
  Warrior w = assemble(source, extended.get());
  ASSERT_EQ(korvo_warrior_status(w.get()), KORVO_OK) << text(korvo_warrior_error, w.get());
  EXPECT_EQ(korvo_warrior_start(w.get()), 0);
  // One entry more than the warrior has. Too much room is accepted, while room for 1 of 2
  // instructions is refused.
  std::array<korvo_instruction, 3> code{};
  EXPECT_EQ(korvo_warrior_instructions(w.get(), code.data(), 1), KORVO_MISUSE);  // holds fewer than 2
  EXPECT_EQ(korvo_warrior_instructions(w.get(), nullptr, 3), KORVO_MISUSE);
  EXPECT_EQ(korvo_warrior_instructions(nullptr, code.data(), 3), KORVO_MISUSE);
  ASSERT_EQ(korvo_warrior_instructions(w.get(), code.data(), 3), KORVO_OK);
  // Fields are kept modulo the core size, so the -1 in the source reads back as 7999 with the
  // default of 8000. A label plays no part here: the numbers are already those of the cells.
  const korvo_instruction first = {KORVO_OP_MOV, KORVO_MOD_AB, KORVO_MODE_IMMEDIATE, 7999,
                                   KORVO_MODE_A_POSTINCREMENT, 2};
  EXPECT_EQ(std::memcmp(&code[0], &first, sizeof first), 0);
  EXPECT_STREQ(korvo_opcode_name(code[1].opcode), "SNE");
  EXPECT_STREQ(korvo_modifier_name(code[1].modifier), "I");
  EXPECT_STREQ(korvo_mode_name(code[1].a_mode), "*");
  // The modes are numbered from 0, and 8 is past the last of them.
  EXPECT_EQ(korvo_mode_name(8), nullptr);

  // The instructions just read, with the same start, name and author, have to give the same
  // listing, so nothing is lost on the way out and in.
  Warrior copy(korvo_warrior_build(extended.get(), code.data(), 2, 0, "Two", "C"));
  ASSERT_EQ(korvo_warrior_status(copy.get()), KORVO_OK) << text(korvo_warrior_error, copy.get());
  EXPECT_EQ(text(korvo_warrior_listing, copy.get()), text(korvo_warrior_listing, w.get()));
  // Default settings leave the extended dialect off. All four errors are gathered before the build
  // is refused, counted from instruction 1, and the missing name and author become "Unknown" and
  // "Anonymous".
  Warrior plain(korvo_warrior_build(nullptr, code.data(), 2, 0, nullptr, nullptr));
  EXPECT_EQ(korvo_warrior_status(plain.get()), KORVO_ASSEMBLY);
  EXPECT_EQ(text(korvo_warrior_error, plain.get()),
            "Error in instruction 1:\n        Mode '}' is of the extended dialect (-x)\n"
            "Error in instruction 2:\n        Opcode 'SNE' is of the extended dialect (-x)\n"
            "Error in instruction 2:\n        Mode '*' is of the extended dialect (-x)\n"
            "Error in instruction 2:\n        Mode '{' is of the extended dialect (-x)\n"
            "\nSource: instructions (Unknown by Anonymous)\nNumber of errors: 4\n\n");
  EXPECT_EQ(korvo_warrior_start(plain.get()), -1);

  for (int32_t count : {-1, 2}) {
    SCOPED_TRACE(count);
    // Each pass has one thing wrong: -1 comes with a valid array, and 2 comes with a null one.
    Warrior misused(korvo_warrior_build(nullptr, count < 0 ? code.data() : nullptr, count, 0, nullptr, nullptr));
    EXPECT_EQ(korvo_warrior_status(misused.get()), KORVO_MISUSE);
    EXPECT_EQ(text(korvo_warrior_error, misused.get()), "Bad list of " + std::to_string(count) + " instructions\n");
  }
  Warrior none(korvo_warrior_build(nullptr, nullptr, 0, 0, nullptr, nullptr));
  EXPECT_EQ(korvo_warrior_status(none.get()), KORVO_OK);  // korvo warns of no instructions, as for a source
  EXPECT_EQ(korvo_warrior_length(none.get()), 0);
  EXPECT_EQ(korvo_warrior_instructions(none.get(), nullptr, 0), KORVO_OK);
}

// A stop from another thread ends the play after the rounds under way; every
// play clears it as it returns, so the next one plays all its rounds.
TEST(CMatch, StoppedFromAnotherThread) {
  Settings s(korvo_settings_create());
  // So many rounds could not end within a test, so the return of the play shows that the stop
  // worked. The number still fits 32 bits.
  korvo_settings_set(s.get(), KORVO_ROUNDS, 2000000000);
  Warrior imp = assemble(IMP, s.get());  // its constants see the rounds
  Match m(korvo_match_create());
  // The same handle may stand in the list twice; the battle is the Imp against itself.
  const korvo_warrior* pair[] = {imp.get(), imp.get()};
  const int64_t seed = 7;
  int status = -9;
  std::thread player([&] { status = korvo_match_play(m.get(), s.get(), pair, 2, &seed); });
  // Made before the play has begun, the stop holds for it all the same.
  EXPECT_EQ(korvo_match_stop(m.get()), KORVO_OK);
  // The thread writes status without a lock, so it may be read only after the join.
  player.join();
  EXPECT_EQ(status, KORVO_OK);
  EXPECT_LT(korvo_match_rounds_played(m.get()), 2000000000);
  korvo_settings_set(s.get(), KORVO_ROUNDS, 3);
  // A warrior belongs to the settings it was assembled for, so the changed number of rounds calls
  // for a new one.
  Warrior again = assemble(IMP, s.get());
  const korvo_warrior* threeRounds[] = {again.get(), again.get()};
  EXPECT_EQ(korvo_match_play(m.get(), s.get(), threeRounds, 2, &seed), KORVO_OK);
  EXPECT_EQ(korvo_match_rounds_played(m.get()), 3);
  EXPECT_EQ(korvo_match_stop(nullptr), KORVO_MISUSE);
}

TEST(CMatch, PlaysAndReads) {
  Settings s(korvo_settings_create());
  korvo_settings_set(s.get(), KORVO_ROUNDS, 10);  // the warriors' ROUNDS sees it
  // The fixed series makes a play without a seed repeat itself, which the exact results below
  // depend on.
  korvo_settings_set(s.get(), KORVO_FIXED_SERIES, 1);
  Warrior imp = assemble(IMP, s.get()), dwarf = assemble(DWARF, s.get());
  Match m(korvo_match_create());
  const korvo_warrior* pair[] = {imp.get(), dwarf.get()};
  ASSERT_EQ(korvo_match_play(m.get(), s.get(), pair, 2, nullptr), KORVO_OK) << korvo_match_error(m.get(), nullptr);
  EXPECT_EQ(korvo_match_warriors(m.get()), 2);
  EXPECT_EQ(korvo_match_rounds_played(m.get()), 10);
  // The README's battle of these two: 0 wins, 7 losses, 3 ties for the Imp.
  EXPECT_EQ(kothLines(m.get()), (std::vector<std::string>{"0 3", "7 3"}));
  int32_t wins = -1, losses = -1, ties = -1;
  // The same battle seen from the Imp: its 7 losses are the Dwarf's 7 wins, and the 3 ties appear
  // in both lines above.
  ASSERT_EQ(korvo_match_outcome(m.get(), 0, &wins, &losses, &ties), KORVO_OK);
  EXPECT_EQ((std::array<int32_t, 3>{wins, losses, ties}), (std::array<int32_t, 3>{0, 7, 3}));
  std::array<int32_t, KORVO_COUNTERS> counters{};
  ASSERT_EQ(korvo_match_counters(m.get(), 1, counters.data()), KORVO_OK);
  EXPECT_EQ(counters[0], 7);  // wins
  EXPECT_EQ(counters[1], 3);  // survived with both alive
  EXPECT_EQ(counters[2], 0);  // died with both alive
  // Warriors are counted from 0 here, so 2 is the first index beyond a pair; the error texts count
  // them from 1.
  EXPECT_EQ(korvo_match_counters(m.get(), 2, counters.data()), KORVO_MISUSE);
  EXPECT_EQ(korvo_match_outcome(m.get(), -1, nullptr, nullptr, nullptr), KORVO_MISUSE);
  // A line beyond the last is an empty text, not null, so it can be printed unchecked.
  EXPECT_STREQ(korvo_match_koth_line(m.get(), 2, nullptr), "");

  // Seeds: the same seed plays the same battle.
  korvo_settings_set(s.get(), KORVO_FIXED_SERIES, 0);
  const int64_t seed = 99;
  ASSERT_EQ(korvo_match_play(m.get(), s.get(), pair, 2, &seed), KORVO_OK);
  const auto seeded = kothLines(m.get());
  // The second play uses the same match handle, so equal lines also show that nothing of the first
  // play carries over.
  ASSERT_EQ(korvo_match_play(m.get(), s.get(), pair, 2, &seed), KORVO_OK);
  EXPECT_EQ(kothLines(m.get()), seeded);
}

TEST(CMatch, RefusalsLeaveNoResultAndTheMatchUsable) {
  Warrior imp = assemble(IMP), bad = assemble("mov 0, 1 junk\n");
  Settings s(korvo_settings_create());
  Match m(korvo_match_create());
  const korvo_warrior* pair[] = {imp.get(), imp.get()};
  const korvo_warrior* withBad[] = {imp.get(), bad.get()};
  const korvo_warrior* withNull[] = {imp.get(), nullptr};
  // 2 to the power of 32 would become 0 if cut to 32 bits, so it has to be refused before it is
  // narrowed.
  const int64_t wideSeed = int64_t{1} << 32;
  struct Case {
    const korvo_warrior* const* warriors;
    int32_t count;
    const int64_t* seed;
    int status;
    const char* text;
  };
  const Case cases[] = {
      {withBad, 2, nullptr, KORVO_MISUSE, "Warrior 2 did not assemble\n"},
      {withNull, 2, nullptr, KORVO_MISUSE, "Warrior 2 did not assemble\n"},
      {nullptr, 2, nullptr, KORVO_MISUSE, "Bad list of 2 warriors\n"},
      {pair, -1, nullptr, KORVO_MISUSE, "Bad list of -1 warriors\n"},
      {pair, 2, &wideSeed, KORVO_SETTINGS, "Seed must be in the range -2147483648 - 2147483647\n"},
  };
  for (const Case& c : cases) {
    // Each case starts from a finished play. Without it the zeros below would prove nothing, as
    // there would be no results for the refusal to remove.
    ASSERT_EQ(korvo_match_play(m.get(), s.get(), pair, 2, nullptr), KORVO_OK);
    EXPECT_EQ(korvo_match_play(m.get(), s.get(), c.warriors, c.count, c.seed), c.status) << c.text;
    EXPECT_STREQ(korvo_match_error(m.get(), nullptr), c.text);
    EXPECT_EQ(korvo_match_warriors(m.get()), 0);
    EXPECT_EQ(korvo_match_koth_line_count(m.get()), 0);
  }
  // Warriors assembled for other settings are refused by the library itself.
  korvo_settings_set(s.get(), KORVO_CORESIZE, 4000);
  EXPECT_NE(korvo_match_play(m.get(), s.get(), pair, 2, nullptr), KORVO_OK);
  EXPECT_STRNE(korvo_match_error(m.get(), nullptr), "");
  korvo_settings_set(s.get(), KORVO_CORESIZE, 8000);
  // With the old core size back, the same warriors and the same match play again, so a refusal
  // leaves the handles as they were.
  EXPECT_EQ(korvo_match_play(m.get(), s.get(), pair, 2, nullptr), KORVO_OK);
  EXPECT_STREQ(korvo_match_error(m.get(), nullptr), "");
}

TEST(CHandles, NullIsRefusedNeverRead) {
  int64_t value = 0;
  int32_t counters[KORVO_COUNTERS];
  // Starts at 5 so that the 0 below must have been written by the call: the length is set even for
  // a null handle.
  size_t length = 5;
  EXPECT_EQ(korvo_settings_set(nullptr, KORVO_ROUNDS, 1), KORVO_MISUSE);
  EXPECT_EQ(korvo_settings_set_named(nullptr, "rounds", 1), KORVO_MISUSE);
  EXPECT_EQ(korvo_settings_get(nullptr, KORVO_ROUNDS, &value), KORVO_MISUSE);
  EXPECT_EQ(korvo_settings_check(nullptr), KORVO_MISUSE);
  EXPECT_STREQ(korvo_settings_error(nullptr, &length), "");
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(korvo_warrior_status(nullptr), KORVO_MISUSE);
  EXPECT_STREQ(korvo_warrior_name(nullptr, nullptr), "");
  EXPECT_EQ(korvo_match_play(nullptr, nullptr, nullptr, 0, nullptr), KORVO_MISUSE);
  EXPECT_EQ(korvo_match_counters(nullptr, 0, counters), KORVO_MISUSE);
  // Destroying null has to do nothing, as with free, since C callers clean up without asking.
  korvo_settings_destroy(nullptr);
  korvo_warrior_destroy(nullptr);
  korvo_match_destroy(nullptr);
  EXPECT_STREQ(korvo_version(), KORVO_EXPECTED_VERSION);
}

TEST(CThreads, SharedWarriorsSeparateMatches) {
  Warrior imp = assemble(IMP), dwarf = assemble(DWARF);
  const korvo_warrior* pair[] = {imp.get(), dwarf.get()};
  // Each call has settings and a match of its own, and only the warriors are shared between the
  // threads. That is the division of handles this test holds the library to.
  auto play = [&](int64_t seed) {
    Settings s(korvo_settings_create());
    korvo_settings_set(s.get(), KORVO_ROUNDS, 5);
    Match m(korvo_match_create());
    std::vector<std::string> lines;
    for (int k = 0; k < 20; ++k) {
      // Keeps the seeds of the calls apart: call 3 plays 300 to 319, call 4 plays 400 to 419, so
      // results that got mixed up would show.
      const int64_t each = seed * 100 + k;
      if (korvo_match_play(m.get(), s.get(), pair, 2, &each) != KORVO_OK) return std::vector<std::string>{"failed"};
      for (const std::string& line : kothLines(m.get())) lines.push_back(line);
    }
    return lines;
  };
  // parallel has its 8 places before a thread starts. Each thread fills only its own, and the
  // vector never has to move them.
  std::vector<std::vector<std::string>> serial, parallel(8);
  for (int t = 0; t < 8; ++t) serial.push_back(play(t));
  std::vector<std::thread> threads;
  // t is captured by value, because the loop changes it while the threads are running.
  for (int t = 0; t < 8; ++t) threads.emplace_back([&, t] { parallel[t] = play(t); });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(parallel, serial);
}

}  // namespace

struct FreeBatch {
  void operator()(korvo_batch* b) const { korvo_batch_destroy(b); }
};
using Batch = std::unique_ptr<korvo_batch, FreeBatch>;

// Copies one result array, sized by the shape of the last run. Entries lie row by row, so row i
// and column j are at i * columns + j. EXPECT is used because ASSERT cannot return from a function
// with a result.
std::vector<int32_t> array(const korvo_batch* b, int which) {
  int32_t rows = 0, columns = 0;
  korvo_batch_shape(b, &rows, &columns);
  std::vector<int32_t> out(size_t(rows) * size_t(columns));
  EXPECT_EQ(korvo_batch_array(b, which, out.data(), out.size()), KORVO_OK);
  return out;
}

// Each entry is the match of its pair with the entry's seed; the arrays are
// copied only into room enough for them.
TEST(CBatch, PairsAreMatchesAndArraysAreSized) {
  Settings s(korvo_settings_create());
  korvo_settings_set(s.get(), KORVO_ROUNDS, 12);
  const std::string SCANNER = ";redcode\n;name Scan\nloop add #7, ptr\nptr jmz loop, 100\nmov 4, @ptr\njmp loop\ndat #0\n";
  Warrior imp = assemble(IMP, s.get()), dwarf = assemble(DWARF, s.get()), scan = assemble(SCANNER, s.get());
  const korvo_warrior* candidates[] = {imp.get(), dwarf.get(), scan.get()};
  const korvo_warrior* opponents[] = {dwarf.get(), scan.get()};
  const char formula[] = "W*5-S";
  // The length is passed without the terminating zero that sizeof counts.
  ASSERT_EQ(korvo_settings_set_formula(s.get(), formula, sizeof formula - 1), KORVO_OK);
  Batch b(korvo_batch_create());
  // Three candidates against two opponents with base seed 31, first entry 0 and 4 threads. The
  // loop below replays each entry alone, so the number of threads must not affect a result.
  ASSERT_EQ(korvo_batch_pairs(b.get(), s.get(), candidates, 3, opponents, 2, 31, 0, 4), KORVO_OK)
      << korvo_batch_error(b.get(), nullptr);
  int32_t rows = 0, columns = 0;
  ASSERT_EQ(korvo_batch_shape(b.get(), &rows, &columns), KORVO_OK);
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(columns, 2);
  EXPECT_EQ(korvo_batch_battle_count(b.get()), 6);
  EXPECT_EQ(korvo_batch_played(b.get()), 6);
  const auto wins = array(b.get(), KORVO_BATCH_WINS), losses = array(b.get(), KORVO_BATCH_LOSSES),
             ties = array(b.get(), KORVO_BATCH_TIES), scores = array(b.get(), KORVO_BATCH_SCORES),
             rounds = array(b.get(), KORVO_BATCH_ROUNDS);
  Match m(korvo_match_create());
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) {
      // Candidate 2 against opponent 1 is entry 2 * 2 + 1 = 5, and its seed comes from 31 and that
      // 5. Both the place in the arrays and the seed depend on this number.
      const size_t e = size_t(i * 2 + j);
      const int64_t seed = korvo_pair_seed(31, int64_t(e));
      const korvo_warrior* pair[] = {candidates[i], opponents[j]};
      ASSERT_EQ(korvo_match_play(m.get(), s.get(), pair, 2, &seed), KORVO_OK);
      int32_t w = 0, l = 0, t = 0;
      korvo_match_outcome(m.get(), 0, &w, &l, &t);
      EXPECT_EQ((std::array<int32_t, 4>{wins[e], losses[e], ties[e], rounds[e]}), (std::array<int32_t, 4>{w, l, t, 12}));
      // S is the number of survivors: a win leaves 1 and scores 2 * 5 - 1 = 9, a tie leaves 2 and
      // scores 2 * 5 - 2 = 8, and a loss adds nothing.
      EXPECT_EQ(scores[e], 9 * w + 8 * t);  // W*5-S with W = 2
    }
  // The last row alone, as a chunk starting at row 2, is the whole batch's row 2.
  ASSERT_EQ(korvo_batch_pairs(b.get(), s.get(), candidates + 2, 1, opponents, 2, 31, 4, 1), KORVO_OK);
  EXPECT_EQ(array(b.get(), KORVO_BATCH_WINS), std::vector<int32_t>(wins.begin() + 4, wins.end()));
  EXPECT_EQ(array(b.get(), KORVO_BATCH_TIES), std::vector<int32_t>(ties.begin() + 4, ties.end()));
  // The chunk replaced the results with 2 entries, so the whole batch is played again to have 6
  // for the size check.
  ASSERT_EQ(korvo_batch_pairs(b.get(), s.get(), candidates, 3, opponents, 2, 31, 0, 4), KORVO_OK);
  std::vector<int32_t> small(5);
  EXPECT_EQ(korvo_batch_array(b.get(), KORVO_BATCH_WINS, small.data(), small.size()), KORVO_MISUSE);
  EXPECT_STREQ(korvo_batch_error(b.get(), nullptr), "The array holds 5 entries, the batch has 6\n");
  // small holds only 5 entries although 99 are claimed, so the unknown array has to be refused
  // before anything is copied.
  EXPECT_EQ(korvo_batch_array(b.get(), KORVO_BATCH_ARRAYS, small.data(), 99), KORVO_MISUSE);
  EXPECT_EQ(korvo_batch_array(b.get(), KORVO_BATCH_WINS, nullptr, 6), KORVO_MISUSE);

  // The round robin of the candidates: entry (j, i) mirrors (i, j).
  ASSERT_EQ(korvo_batch_round_robin(b.get(), s.get(), candidates, 3, 31, 0), KORVO_OK);
  const auto rrWins = array(b.get(), KORVO_BATCH_WINS), rrLosses = array(b.get(), KORVO_BATCH_LOSSES);
  // Goes through the pairs above the diagonal only, each battle appearing twice in the table. Wins
  // of 0 over 2 are at index 2, the losses of 2 against 0 at index 6.
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j) EXPECT_EQ(rrWins[size_t(i * 3 + j)], rrLosses[size_t(j * 3 + i)]);
}

// Like array, but with one value for each warrior in each round of each battle, laid out in that
// order with the warriors varying fastest.
std::vector<int32_t> roundArray(const korvo_batch* b, int which) {
  int64_t battles = 0;
  int32_t rounds = 0, warriors = 0;
  korvo_batch_round_shape(b, &battles, &rounds, &warriors);
  std::vector<int32_t> out(size_t(battles) * size_t(rounds) * size_t(warriors));
  EXPECT_EQ(korvo_batch_round_array(b, which, out.data(), out.size()), KORVO_OK) << korvo_batch_error(b, nullptr);
  return out;
}

// Counted rounds agree with the outcome arrays, which counting leaves as they
// are; their arrays and the shares are copied only into room enough for them.
TEST(CBatch, CountedRoundsAgreeWithTheOutcomes) {
  Settings s(korvo_settings_create());
  korvo_settings_set(s.get(), KORVO_ROUNDS, 6);
  // Has to be set before the warriors are assembled, since warriors made for pairs are refused in
  // battles of three.
  korvo_settings_set(s.get(), KORVO_WARRIORS, 3);
  const std::string SCANNER = ";redcode\n;name Scan\nloop add #7, ptr\nptr jmz loop, 100\nmov 4, @ptr\njmp loop\ndat #0\n";
  Warrior imp = assemble(IMP, s.get()), dwarf = assemble(DWARF, s.get()), scan = assemble(SCANNER, s.get());
  // A flat list of two battles with three places each, the same warriors in another order.
  const korvo_warrior* battles[] = {imp.get(), dwarf.get(), scan.get(), scan.get(), imp.get(), dwarf.get()};
  Batch b(korvo_batch_create());
  ASSERT_EQ(korvo_batch_battles(b.get(), s.get(), battles, 2, 3, 7, 0, 2), KORVO_OK);
  const auto wins = array(b.get(), KORVO_BATCH_WINS), ties = array(b.get(), KORVO_BATCH_TIES),
             losses = array(b.get(), KORVO_BATCH_LOSSES);
  std::vector<int32_t> small(5);
  // The room is too small as well, but the text shows that the missing count is reported first.
  EXPECT_EQ(korvo_batch_round_array(b.get(), KORVO_ROUND_CYCLES, small.data(), small.size()), KORVO_MISUSE);
  EXPECT_STREQ(korvo_batch_error(b.get(), nullptr),
               "The last run of this batch did not count rounds (korvo_batch_count_rounds)\n");

  // Counting applies to the runs that follow and stays on until it is turned off; the finished run
  // gains no arrays from it.
  ASSERT_EQ(korvo_batch_count_rounds(b.get(), 1), KORVO_OK);
  ASSERT_EQ(korvo_batch_battles(b.get(), s.get(), battles, 2, 3, 7, 0, 2), KORVO_OK);
  EXPECT_EQ(array(b.get(), KORVO_BATCH_WINS), wins);
  EXPECT_EQ(array(b.get(), KORVO_BATCH_TIES), ties);
  EXPECT_EQ(array(b.get(), KORVO_BATCH_LOSSES), losses);
  int64_t battleCount = 0;
  int32_t rounds = 0, warriors = 0;
  ASSERT_EQ(korvo_batch_round_shape(b.get(), &battleCount, &rounds, &warriors), KORVO_OK);
  EXPECT_EQ(battleCount, 2);
  EXPECT_EQ(rounds, 6);
  EXPECT_EQ(warriors, 3);
  const auto survived = roundArray(b.get(), KORVO_ROUND_SURVIVED), cycles = roundArray(b.get(), KORVO_ROUND_CYCLES),
             processes = roundArray(b.get(), KORVO_ROUND_PROCESSES),
             written = roundArray(b.get(), KORVO_ROUND_WRITTEN), executed = roundArray(b.get(), KORVO_ROUND_EXECUTED);
  std::vector<double> share(6);
  ASSERT_EQ(korvo_batch_survival_share(b.get(), share.data(), share.size()), KORVO_OK);
  for (int battle = 0; battle < 2; ++battle) {
    std::array<double, 3> expected{};
    for (int round = 0; round < 6; ++round) {
      // Index of the first warrior of a round. Battle 1, round 2 starts at (1 * 6 + 2) * 3 = 24,
      // and its three warriors are at 24 to 26.
      const size_t first = size_t((battle * 6 + round) * 3);
      int32_t longest = 0, lived = 0;
      // Takes both the longest life in the round and the sum of all three, which the share below
      // divides by.
      for (int w = 0; w < 3; ++w) longest = std::max(longest, cycles[first + size_t(w)]), lived += cycles[first + size_t(w)];
      for (int w = 0; w < 3; ++w) {
        const size_t at = first + size_t(w);
        // A survivor lived to the round's end; the dead died before it or in its last cycle.
        if (survived[at] != 0) {
          EXPECT_EQ(cycles[at], longest);
        }
        EXPECT_GE(cycles[at], 1);
        EXPECT_GE(processes[at], 1);
        EXPECT_GE(executed[at], 1);
        EXPECT_LE(written[at], 8000);
        // A warrior's share of a round is its part of all the cycles lived, averaged over the 6
        // rounds. Lives of 100, 100 and 50 cycles give 0.4, 0.4 and 0.2 before the division by 6.
        expected[size_t(w)] += double(cycles[at]) / lived / 6;
      }
    }
    for (int w = 0; w < 3; ++w) {
      const size_t e = size_t(battle * 3 + w);
      int32_t alive = 0;
      // A round survived is either won or tied, so the survivals must add up to wins and ties, and
      // the rest of the 6 rounds to losses.
      for (int round = 0; round < 6; ++round) alive += survived[size_t((battle * 6 + round) * 3 + w)];
      EXPECT_EQ(alive, wins[e] + ties[e]);
      EXPECT_EQ(6 - alive, losses[e]);
      // Compares with the small tolerance googletest allows for doubles, as the sums may be
      // rounded differently.
      EXPECT_DOUBLE_EQ(share[e], expected[size_t(w)]);
    }
  }
  // The imp of the first battle never splits, and writes every cell before it executes it.
  EXPECT_EQ(processes[0], 1);
  EXPECT_EQ(written[0], executed[0]);

  // 2 battles of 6 rounds with 3 warriors make the 36 entries the text speaks of.
  EXPECT_EQ(korvo_batch_round_array(b.get(), KORVO_ROUND_CYCLES, small.data(), small.size()), KORVO_MISUSE);
  EXPECT_STREQ(korvo_batch_error(b.get(), nullptr), "The array holds 5 entries, the batch has 36\n");
  EXPECT_EQ(korvo_batch_survival_share(b.get(), share.data(), 5), KORVO_MISUSE);
  // KORVO_ROUND_ARRAYS is the number of arrays, 5, and so the first number that names none.
  EXPECT_EQ(korvo_batch_round_array(b.get(), KORVO_ROUND_ARRAYS, small.data(), 99), KORVO_MISUSE);
  EXPECT_STREQ(korvo_batch_error(b.get(), nullptr), "Unknown batch array 5\n");
  EXPECT_EQ(korvo_batch_round_array(b.get(), KORVO_ROUND_WRITTEN, nullptr, 36), KORVO_MISUSE);

  ASSERT_EQ(korvo_batch_count_rounds(b.get(), 0), KORVO_OK);
  ASSERT_EQ(korvo_batch_battles(b.get(), s.get(), battles, 2, 3, 7, 0, 2), KORVO_OK);
  ASSERT_EQ(korvo_batch_round_shape(b.get(), &battleCount, &rounds, &warriors), KORVO_OK);
  // None of the three can be negative, so a sum of 0 means each is 0: a run without counting drops
  // the arrays of the run before.
  EXPECT_EQ(battleCount + rounds + warriors, 0);
  EXPECT_EQ(korvo_batch_survival_share(b.get(), share.data(), share.size()), KORVO_MISUSE);
  EXPECT_EQ(korvo_batch_count_rounds(nullptr, 1), KORVO_MISUSE);
}

TEST(CBatch, RefusalsAndStop) {
  Settings s(korvo_settings_create());
  Warrior imp = assemble(IMP, s.get()), bad = assemble("jmp nowhere\n", s.get());
  const korvo_warrior* list[] = {imp.get(), imp.get(), bad.get()};
  const korvo_warrior* trio[] = {imp.get(), imp.get(), imp.get()};
  Batch b(korvo_batch_create());
  struct Case {
    const char* label;
    // The lambdas capture the handles, which a plain function pointer could not. Nothing is called
    // until the loop, so each error text is read before the next call replaces it.
    std::function<int()> call;
    int status;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"a warrior that did not assemble, by place",
       [&] { return korvo_batch_pairs(b.get(), s.get(), list, 2, list + 2, 1, 0, 0, 1); }, KORVO_MISUSE,
       "Warrior 3 did not assemble\n"},
      {"a negative count", [&] { return korvo_batch_round_robin(b.get(), s.get(), list, -1, 0, 1); }, KORVO_MISUSE,
       "Bad list of -1 warriors\n"},
      {"negative threads", [&] { return korvo_batch_round_robin(b.get(), s.get(), list, 2, 0, -2); }, KORVO_MISUSE,
       "Threads must be 0 or more, not -2\n"},
      {"a seed beyond 32 bits",
       [&] { return korvo_batch_round_robin(b.get(), s.get(), list, 2, int64_t(1) << 31, 1); }, KORVO_SETTINGS,
       "Seed must be in the range -2147483648 - 2147483647\n"},
      {"warriors assembled for pairs in battles of three",
       [&] { return korvo_batch_battles(b.get(), s.get(), trio, 1, 3, 0, 0, 1); }, KORVO_SETTINGS,
       "\nWarrior 1 (\"Imp\") was assembled for other settings\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.call(), c.status);
    EXPECT_STREQ(korvo_batch_error(b.get(), nullptr), c.text);
  }
  // After all the refusals the same batch still plays. Only the first two entries of the list are
  // used, not the one that failed to assemble.
  EXPECT_EQ(korvo_batch_battles(b.get(), s.get(), list, 1, 2, 0, 0, 1), KORVO_OK);
  korvo_settings_set(s.get(), KORVO_CORESIZE, 0);
  EXPECT_EQ(korvo_batch_round_robin(b.get(), s.get(), list, 2, 0, 1), KORVO_SETTINGS);
  EXPECT_NE(std::string(korvo_batch_error(b.get(), nullptr)).find("-s"), std::string::npos);
  int32_t rows = -1;
  // Either size may be left out by passing null. rows starts at -1, so the 0 must come from the
  // call.
  korvo_batch_shape(b.get(), &rows, nullptr);
  EXPECT_EQ(rows, 0);  // a refusal leaves no result
  korvo_settings_set(s.get(), KORVO_CORESIZE, 8000);

  // A stop made before the run stops it at once; the run clears it.
  korvo_batch_stop(b.get());
  ASSERT_EQ(korvo_batch_round_robin(b.get(), s.get(), list, 2, 0, 1), KORVO_OK);
  // The count is what the run was to play, one battle for two warriors, and played is what it
  // finished. A stopped run still returns KORVO_OK, so a caller has to compare the two.
  EXPECT_EQ(korvo_batch_played(b.get()), 0);
  EXPECT_EQ(korvo_batch_battle_count(b.get()), 1);
  ASSERT_EQ(korvo_batch_round_robin(b.get(), s.get(), list, 2, 0, 1), KORVO_OK);
  EXPECT_EQ(korvo_batch_played(b.get()), 1);
  EXPECT_EQ(korvo_batch_progress(b.get()), 1);

  // NULL handles are refused, never read.
  EXPECT_EQ(korvo_batch_pairs(nullptr, s.get(), list, 1, list, 1, 0, 0, 1), KORVO_MISUSE);
  korvo_batch_stop(nullptr);
  // A null batch reports no progress, since this call has no status to return.
  EXPECT_EQ(korvo_batch_progress(nullptr), 0);
  EXPECT_EQ(korvo_settings_set_formula(nullptr, "1", 1), KORVO_MISUSE);
}
