// The public face: its values against what the korvo program prints for the
// same warriors and settings, its errors as values, and a Match that stays
// usable after every kind of failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "korvo/korvo.h"
#include "driver/options.h"
#include "lib/warrior_data.h"
#include "run_korvo.h"
#include "sim/core.h"
#include "sim/simulate.h"

namespace {

using korvo::testing_lib::afterUsage;
using korvo::testing_lib::runKorvo;
using korvo::testing_lib::Scratch;

const std::string HILL = std::string(KORVO_SHARED_DIR) + "/warriors/hill88/";

// One known file stands for the whole folder.
bool haveHill() { return access((HILL + "dwarf.red").c_str(), R_OK) == 0; }

// Ends each line with a newline, as the program prints them. An empty list gives an empty string,
// which matches a run that printed nothing.
std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// Meant for files known to assemble under the given settings, since the warrior is taken out of
// the result without a further check. The diagnostics appear in the failure message.
korvo::Warrior assembled(const std::string& path, const korvo::Settings& settings) {
  korvo::Assembly a = korvo::assembleFile(path, settings);
  EXPECT_EQ(a.status, korvo::STATUS_OK) << path << "\n" << a.diagnostics;
  return *a.warrior;
}

// Carries a name and an assert line, so it assembles under any core size; DWARF below asks for one
// divisible by 4.
const char* const IMP = ";name Imp\n;assert 1\nmov 0, 1\n";
const char* const DWARF =
    ";name Dwarf\n;author A. K. Dewdney\n;assert CORESIZE % 4 == 0\n"
    "bomb dat #0\nstart add #4, bomb\n mov bomb, @bomb\n jmp start\n end start\n";

// The options and the settings must say the same thing in two forms: the program is run with the
// first, the library is called with the second. A change to one needs the matching change to the
// other.
struct KothCase {
  const char* label;
  std::vector<const char*> files;
  std::vector<std::string> options;  // as given to korvo
  korvo::Settings settings;
};

// The KotH and result lines, the counters behind them, and the listings, on
// players' warriors with the fixed series and with a fixed position.
TEST(Library, ResultsAreWhatTheProgramPrints) {
  if (!haveHill()) GTEST_SKIP() << "the players' warriors are not in ../shared/warriors";
  // WARRIORS has to equal the number of files in the case, as a match refuses settings made for
  // another count.
  auto with = [](int warriors, int rounds, int fixedSeries, int fixedPosition) {
    korvo::Settings s;
    s.WARRIORS = warriors;
    s.ROUNDS = rounds;
    s.fixedSeries = fixedSeries;
    s.fixedPosition = fixedPosition;
    return s;
  };
  // MINDISTANCE is left alone here because the matching options give no -d; both sides then settle
  // it themselves.
  korvo::Settings small = with(2, 7, 1, 0);
  small.CORESIZE = 800;
  small.MAXLENGTH = 50;
  small.MAXCYCLES = 8000;
  small.MAXPROCESSES = 64;
  korvo::Settings formula = with(3, 9, 0, 0);
  formula.fixedPosition = 0;
  formula.fixedSeries = 1;
  formula.scoreFormula = "W*10-S";
  const std::vector<KothCase> cases = {
      {"pair, fixed series", {"mice.red", "vampire.red"}, {"-f", "-r", "25"}, with(2, 25, 1, 0)},
      {"pair, fixed position", {"dwarf.red", "tiedie.red"}, {"-F", "3000", "-r", "12"}, with(2, 12, 0, 3000)},
      {"three, fixed series", {"mice.red", "vampire.red", "tiedie.red"}, {"-f", "-r", "20"}, with(3, 20, 1, 0)},
      {"three, fixed position", {"impring.red", "stone88.red", "flashpaper.red"}, {"-F", "250", "-r", "6"},
       with(3, 6, 0, 250)},
      {"small core", {"dwarf.red", "juggernaut.red"}, {"-f", "-r", "7", "-s", "800", "-l", "50", "-c", "8000", "-p", "64"},
       small},
      {"score formula", {"emerald.red", "dwarf.red", "vampire.red"}, {"-f", "-r", "9", "-=", "W*10-S"}, formula},
  };
  Scratch scratch;
  for (const KothCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<korvo::Warrior> warriors;
    // The position of -k matters: it is removed by index further down to get the plain report from
    // the same arguments.
    std::vector<std::string> args = {"-b", "-k"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // Library and program receive the warriors in the same order, which the result lines and the
    // per-warrior counters depend on.
    for (const char* file : c.files) {
      warriors.push_back(assembled(HILL + file, c.settings));
      args.push_back(HILL + file);
    }
    const korvo::MatchResult r = korvo::playMatch(warriors, c.settings);
    ASSERT_EQ(r.status, korvo::STATUS_OK) << r.error;
    EXPECT_EQ(r.roundsPlayed, c.settings.ROUNDS);
    EXPECT_FALSE(r.interrupted);
    const auto koth = runKorvo(scratch, args);
    ASSERT_EQ(koth.status, 0) << koth.err;
    EXPECT_EQ(joined(r.kothLines), koth.out);

    // Index 1 is the -k put there above. The -b before it stays, so the listings remain out of the
    // output.
    args.erase(args.begin() + 1);  // the plain report
    const auto plain = runKorvo(scratch, args);
    EXPECT_EQ(joined(r.resultLines), plain.out);

    // Counters: every round is counted once per warrior as a survival or a death.
    int64_t outcomes = 0;
    for (int w = 0; w < r.warriors; ++w) outcomes += r.wins(w) + r.ties(w) + r.losses(w);
    // The bound allows for one missing outcome per round: three warriors over 20 rounds must give
    // at least 3 * 20 - 20 = 40. The cast makes the product 64 bits wide.
    EXPECT_GE(outcomes, int64_t(c.settings.ROUNDS) * r.warriors - c.settings.ROUNDS);
    // Only in a pair is one warrior's loss exactly the other's win, and only there does the first
    // KotH line reduce to wins and ties of warrior 0.
    if (r.warriors == 2) {
      EXPECT_EQ(r.kothLines[0], std::to_string(r.wins(0)) + " " + std::to_string(r.ties(0)));
      EXPECT_EQ(r.losses(0), r.wins(1));
    }

    // Listings and warnings, as the program prints them without -b.
    for (size_t i = 0; i < c.files.size(); ++i) {
      std::vector<std::string> listArgs(c.options.begin(), c.options.end());
      // The case's options already hold an -r. The -r 0 comes after it so that no round is played
      // and the output is the listing alone. One file per run keeps the warnings of different
      // warriors apart.
      listArgs.insert(listArgs.end(), {"-r", "0", HILL + c.files[i]});
      const auto listed = runKorvo(scratch, listArgs);
      EXPECT_EQ(warriors[i].listing(), listed.out) << c.files[i];
      EXPECT_EQ(warriors[i].diagnostics(), listed.err) << c.files[i];
    }
  }
}

// A seed takes the place of the time of day: the same seed plays the same
// battle, and the seed that -f derives from the code plays -f's battle.
TEST(Library, SeedReproducesAndStandsForTheTimeOfDay) {
  korvo::Settings s;
  s.ROUNDS = 40;
  const korvo::Warrior dwarf = *korvo::assembleString(DWARF, s).warrior;
  const korvo::Warrior scanner = *korvo::assembleString(
      ";name Scan\n;assert 1\nloop add #7, ptr\nptr jmz loop, 100\n mov bomb, @ptr\n jmp loop\nbomb dat #0\n",
      s).warrior;
  const std::vector<korvo::Warrior> pair = {dwarf, scanner};
  // One Match plays all the seeded battles here, so the repeated play also shows that nothing from
  // the earlier battle carries over.
  korvo::Match match;
  const korvo::MatchResult first = match.play(pair, s, {.seed = 12345});
  ASSERT_EQ(first.status, korvo::STATUS_OK) << first.error;
  EXPECT_EQ(match.play(pair, s, {.seed = 12345}).score, first.score);

  // Only the fixed series is switched on; the warriors and the 40 rounds stay the same as in the
  // seeded battles.
  korvo::Settings fixed = s;
  fixed.fixedSeries = 1;
  const korvo::MatchResult series = korvo::playMatch(pair, fixed);
  // The checksum the program seeds its fixed series with.
  auto state = std::make_unique<korvo::sim::SimState>();
  // This is the program's own settings type, not the public korvo::Settings. The warrior count is
  // the only field set for the checksum.
  korvo::base::Settings options;
  options.WARRIORS = 2;
  for (int i = 0; i < 2; ++i) {
    // The state is filled by hand with just code and length, in the order of pair, because the
    // seed is computed from the warriors as loaded.
    state->warriors[i].instructions = pair[i].data().instructions;
    state->warriors[i].codeLength = pair[i].length();
  }
  const int32_t checksum = korvo::sim::warriorChecksum(*state, options);
  // Here s has the fixed series off, so the equal score has to come from the seed alone.
  EXPECT_EQ(match.play(pair, s, {.seed = checksum}).score, series.score);
}

struct SettingsCase {
  const char* label;
  std::vector<std::string> options;  // for korvo, before two warrior names
  korvo::Settings settings;
};

// Range errors and every cross-check come back with the program's texts,
// without its usage screen; several failed cross-checks add up as printed.
TEST(Library, SettingsErrorsAreTheProgramsTexts) {
  // Starts from the defaults and applies one change, so each case shows only the fields that its
  // options set.
  auto with = [](auto change) {
    korvo::Settings s;
    change(s);
    return s;
  };
  // With the default core of 8000 and distance of 100, position 99 is one below 100 and 7901 is
  // one above 8000 - 100 = 7900. The case with several errors sets four fields that each break a
  // rule, to check that the texts are joined in the program's order.
  const std::vector<SettingsCase> cases = {
      {"both fixed", {"-f", "-F", "300"}, with([](auto& s) { s.fixedSeries = 1, s.fixedPosition = 300; })},
      {"core too small", {"-s", "150"}, with([](auto& s) { s.CORESIZE = 150; })},
      {"core too small for the distance", {"-s", "150", "-d", "100", "-l", "10"},
       with([](auto& s) { s.CORESIZE = 150, s.MINDISTANCE = 100, s.MAXLENGTH = 10; })},
      {"distance below length", {"-d", "50"}, with([](auto& s) { s.MINDISTANCE = 50; })},
      {"position too small", {"-F", "99"}, with([](auto& s) { s.fixedPosition = 99; })},
      {"position too big", {"-F", "7901"}, with([](auto& s) { s.fixedPosition = 7901; })},
      {"bad formula", {"-=", "(W"}, with([](auto& s) { s.scoreFormula = "(W"; })},
      {"several at once", {"-f", "-F", "50", "-d", "60", "-=", "S/0"},
       with([](auto& s) { s.fixedSeries = 1, s.fixedPosition = 50, s.MINDISTANCE = 60, s.scoreFormula = "S/0"; })},
      {"core size", {"-s", "0"}, with([](auto& s) { s.CORESIZE = 0; })},
      {"cycles", {"-c", "0"}, with([](auto& s) { s.MAXCYCLES = 0; })},
      {"processes", {"-p", "0"}, with([](auto& s) { s.MAXPROCESSES = 0; })},
      {"length", {"-l", "501"}, with([](auto& s) { s.MAXLENGTH = 501; })},
      {"distance", {"-d", "29826162"}, with([](auto& s) { s.MINDISTANCE = 29826162; })},
      {"position", {"-F", "1073741825"}, with([](auto& s) { s.fixedPosition = 1073741825; })},
      {"formula length", {"-=", std::string(80, '1')}, with([](auto& s) { s.scoreFormula = std::string(80, '1'); })},
  };
  Scratch scratch;
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> args = c.options;
    // The two names make up the default count of two warriors. This test never writes such files,
    // so the settings have to be refused before either would be read.
    args.insert(args.end(), {"a.red", "b.red"});
    const auto run = runKorvo(scratch, args);
    // checkSettings can change its argument, while the case's own settings are needed again for
    // the assembler call below.
    korvo::Settings s = c.settings;
    const korvo::Error e = korvo::checkSettings(s);
    // The library's status has the same number as the program's exit code.
    EXPECT_EQ(e.status, run.status);
    // The program prints its usage screen along with the error; afterUsage leaves the text after
    // it, which is all the library returns.
    EXPECT_EQ(e.text, afterUsage(run.err));
    // The same refusal from the assembler, before it reads anything.
    const korvo::Assembly a = korvo::assembleString(IMP, c.settings);
    EXPECT_EQ(a.status, korvo::STATUS_SETTINGS);
    EXPECT_EQ(a.diagnostics, e.text);
    EXPECT_FALSE(a.warrior);
  }
  // Values the command line cannot even spell are refused by their option's range.
  korvo::Settings negative;
  // A dash on the command line starts an option, so this text is written out here and not taken
  // from a run.
  negative.ROUNDS = -1;
  EXPECT_EQ(korvo::checkSettings(negative).text, "\nOption \"-r\" value must be in the range 0 - 2147483647\n");
  // The numbers of warriors the command line can ask for.
  const auto many = runKorvo(scratch, {"37-"});
  korvo::Settings s;
  s.WARRIORS = 37;
  EXPECT_EQ(korvo::checkSettings(s).text, afterUsage(many.err));
  // A run with options but no warrior files corresponds to WARRIORS being 0.
  const auto none = runKorvo(scratch, {"-r", "3"});
  s.WARRIORS = 0;
  EXPECT_EQ(korvo::checkSettings(s).text, afterUsage(none.err));

  // Success settles the distance and the P-space size.
  korvo::Settings fine;
  // MINDISTANCE is not set, so it takes the length, 60. The P-space size comes out as 8000 / 16 =
  // 500.
  fine.MAXLENGTH = 60;
  EXPECT_FALSE(korvo::checkSettings(fine));
  EXPECT_EQ(fine.MINDISTANCE, 60);
  EXPECT_EQ(fine.PSPACESIZE, 500);
  fine.CORESIZE = 15;
  // The earlier check wrote 60 and 500 into this same object, so distance and P-space size are
  // reset here; otherwise the old values would be checked against the core of 15.
  fine.MAXLENGTH = fine.MINDISTANCE = 5;
  fine.PSPACESIZE = 0;
  EXPECT_FALSE(korvo::checkSettings(fine));
  // 15 / 16 is 0 in whole numbers, and the settled size is 1 instead.
  EXPECT_EQ(fine.PSPACESIZE, 1);
  // One more than the core of 15, and given explicitly, so it is refused and not adjusted.
  fine.PSPACESIZE = 16;
  EXPECT_EQ(korvo::checkSettings(fine).text, "\nP-space size cannot exceed core size\n");
}

// Diagnostics come back with the program's texts; nothing reaches the real
// streams; the ninth distinct message, which ends the program, ends only the
// assembly; afterwards the next assembly is as good as a first one.
TEST(Library, AssemblyDiagnosticsAreValues) {
  Scratch scratch;
  std::string nine;
  // The digit makes every line different, so that nine distinct messages arise and repeats are not
  // merged.
  for (int i = 0; i < 9; ++i) nine += "$ " + std::to_string(i) + "\n";
  const struct {
    const char* label;
    std::string text;
    int status;
  } cases[] = {
      {"errors", ";name Broken\nmov 0, 1\nfoo bar baz\nadd #1,\n", korvo::STATUS_ASSEMBLY},
      {"warnings only", "mov 0, 1\n", korvo::STATUS_OK},
      {"no instructions", ";name Nothing\n;assert 1\n", korvo::STATUS_OK},
      {"ninth message", nine, korvo::STATUS_ASSEMBLY},
      {"empty", "", korvo::STATUS_OK},
  };
  korvo::Settings s;
  // Taken before any failure, as the reference for the assembly that follows them at the end of
  // the test.
  const korvo::Assembly before = korvo::assembleString(DWARF, s, "dwarf.red");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case overwrites the same file, so everything that reads it has to run before the next
    // turn of the loop.
    const std::string path = scratch.write("w.red", c.text);
    // With -r 0 the program assembles and lists but plays nothing, which leaves its output
    // comparable with listing() and diagnostics(). It runs before the capture starts.
    const auto run = runKorvo(scratch, {"-r", "0", path});
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const korvo::Assembly fromFile = korvo::assembleFile(path, s);
    // The path is passed as the source name because the diagnostics quote it; without it they
    // would say "standard input" and differ from the program's.
    const korvo::Assembly fromText = korvo::assembleString(c.text, s, path);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(fromFile.status, c.status);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(fromFile.diagnostics, run.err);
    EXPECT_EQ(fromText.diagnostics, run.err);
    // Warnings, even the one for no instructions, still give a warrior; only errors leave it
    // empty.
    EXPECT_EQ(fromFile.warrior.has_value(), c.status == korvo::STATUS_OK);
    if (fromFile.warrior) {
      EXPECT_EQ(fromFile.warrior->listing(), run.out);
      EXPECT_EQ(fromFile.warrior->diagnostics(), run.err);
    }
  }
  // Read as standard input when no name is given.
  const korvo::Assembly anonymous = korvo::assembleString("foo\n", s);
  EXPECT_NE(anonymous.diagnostics.find("Source: standard input (Unknown by Anonymous)"), std::string::npos)
      << anonymous.diagnostics;
  EXPECT_EQ(korvo::assembleFile(scratch.dir() + "/missing.red", s).diagnostics,
            runKorvo(scratch, {scratch.dir() + "/missing.red"}).err);

  const korvo::Assembly after = korvo::assembleString(DWARF, s, "dwarf.red");
  ASSERT_TRUE(after.warrior);
  EXPECT_EQ(after.warrior->listing(), before.warrior->listing());
  EXPECT_EQ(after.warrior->data().instructions, before.warrior->data().instructions);
  EXPECT_EQ(after.warrior->name(), "Dwarf");
  EXPECT_EQ(after.warrior->author(), "A. K. Dewdney");
  EXPECT_EQ(after.warrior->length(), 4);
  EXPECT_EQ(after.warrior->sourceName(), "dwarf.red");
  // s never had a distance set. The warrior keeps the settled settings, where the distance has
  // become the default length of 100.
  EXPECT_EQ(after.warrior->settings().MINDISTANCE, 100);
  // Constants and ;assert see the settings.
  korvo::Settings odd;
  // DWARF asserts CORESIZE % 4 == 0, and 8001 % 4 is 1.
  odd.CORESIZE = 8001;
  const korvo::Assembly refused = korvo::assembleString(DWARF, odd);
  EXPECT_EQ(refused.status, korvo::STATUS_ASSEMBLY);
  EXPECT_NE(refused.diagnostics.find("Assertion in this line fails"), std::string::npos);
}

// Every refusal of a match is a value with the program's text, and the same
// Match then plays as if nothing had happened.
TEST(Library, MatchErrorsLeaveTheMatchUsable) {
  korvo::Settings s;
  s.ROUNDS = 5;
  // With the fixed series, equal warriors play equal battles without a seed, which is what lets
  // every replay below be compared with good.
  s.fixedSeries = 1;
  Scratch scratch;
  const std::string impPath = scratch.write("imp.red", IMP), dwarfPath = scratch.write("dwarf.red", DWARF);
  const korvo::Warrior imp = *korvo::assembleString(IMP, s, impPath).warrior;
  const korvo::Warrior dwarf = *korvo::assembleString(DWARF, s, dwarfPath).warrior;
  korvo::Match match;
  const korvo::MatchResult good = match.play({imp, dwarf}, s);
  ASSERT_EQ(good.status, korvo::STATUS_OK) << good.error;

  korvo::Settings huge = s;
  // The largest int is within the option's range, so the settings and the assembly pass and the
  // failure comes only when the match needs the memory.
  huge.MAXPROCESSES = 2147483647;
  // These are assembled under huge itself, as the match would otherwise refuse them for other
  // settings before it got as far as the memory.
  const korvo::Warrior hugeImp = *korvo::assembleString(IMP, huge, "imp.red").warrior;
  const korvo::Warrior hugeDwarf = *korvo::assembleString(DWARF, huge, "dwarf.red").warrior;
  korvo::Settings three = s;
  three.WARRIORS = 3;
  korvo::Settings bad = s;
  // fixedSeries is already on in s, so adding a position gives the forbidden pair.
  bad.fixedPosition = 300;
  korvo::Settings tooMany = s;
  // The count matches the 37 warriors passed, so the limit is what gets reported and not a
  // differing count.
  tooMany.WARRIORS = 37;
  const auto outOfMemory = runKorvo(scratch, {"-b", "-f", "-r", "5", "-p", "2147483647", impPath, dwarfPath});
  const std::vector<std::string> manyImps(37, impPath);
  std::vector<std::string> manyArgs = {"-b", "-r", "1"};
  manyArgs.insert(manyArgs.end(), manyImps.begin(), manyImps.end());
  const auto tooManyRun = runKorvo(scratch, manyArgs);

  const struct {
    const char* label;
    std::vector<korvo::Warrior> warriors;
    korvo::Settings settings;
    int status;
    std::string text;
  } cases[] = {
      {"no warriors", {}, s, korvo::STATUS_SETTINGS, afterUsage(runKorvo(scratch, {"-r", "1"}).err)},
      {"37 warriors", std::vector<korvo::Warrior>(37, imp), tooMany, korvo::STATUS_SETTINGS,
       afterUsage(tooManyRun.err)},
      {"bad settings", {imp, dwarf}, bad, korvo::STATUS_SETTINGS, "\nOnly one of -f and -F can be given\n"},
      {"count differs", {imp, dwarf}, three, korvo::STATUS_SETTINGS,
       "\nThe settings are for 3 warriors, the match has 2\n"},
      {"assembled for others", {imp, hugeDwarf}, s, korvo::STATUS_SETTINGS,
       "\nWarrior 2 (\"Dwarf\") was assembled for other settings\n"},
      {"out of memory", {hugeImp, hugeDwarf}, huge, korvo::STATUS_NO_MEMORY, outOfMemory.err},
  };
  // The program's exit code for exhausted memory; the library's side is compared with
  // STATUS_NO_MEMORY below.
  EXPECT_EQ(outOfMemory.status, 254);
  EXPECT_EQ(tooManyRun.status, 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ::testing::internal::CaptureStderr();
    const korvo::MatchResult r = match.play(c.warriors, c.settings);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.error, c.text);
    EXPECT_TRUE(r.kothLines.empty());
    // Played after each refusal on the same Match, so anything a failed call left behind would
    // show up as a changed score.
    const korvo::MatchResult again = match.play({imp, dwarf}, s);
    EXPECT_EQ(again.status, korvo::STATUS_OK);
    EXPECT_EQ(again.score, good.score);
    EXPECT_EQ(again.kothLines, good.kothLines);
  }
}

// The stop flag keeps rounds from starting; the counter counts the ones played.
TEST(Library, StopFlagAndRoundCounter) {
  korvo::Settings s;
  s.ROUNDS = 30;
  const std::vector<korvo::Warrior> pair = {*korvo::assembleString(IMP, s).warrior,
                                            *korvo::assembleString(DWARF, s).warrior};
  std::atomic<bool> stop{false};
  std::atomic<int64_t> done{0};
  korvo::Match match;
  const korvo::MatchResult full = match.play(pair, s, {.seed = 7, .stop = &stop, .roundsDone = &done});
  EXPECT_EQ(full.roundsPlayed, 30);
  EXPECT_FALSE(full.interrupted);
  EXPECT_EQ(done.load(), 30);
  // The flag is set before the call, so no round starts at all.
  stop = true;
  const korvo::MatchResult stopped = match.play(pair, s, {.seed = 7, .stop = &stop, .roundsDone = &done});
  // Being stopped is not an error: the status stays OK and only interrupted tells the difference.
  EXPECT_EQ(stopped.status, korvo::STATUS_OK);
  EXPECT_TRUE(stopped.interrupted);
  EXPECT_EQ(stopped.roundsPlayed, 0);
  // Still 30 from the first match: play adds to the caller's counter and does not reset it.
  EXPECT_EQ(done.load(), 30);
  for (const auto& counters : stopped.score)
    for (int32_t n : counters) EXPECT_EQ(n, 0);
  // No rounds asked for: nothing to report, as the program prints nothing.
  korvo::Settings none = s;
  none.ROUNDS = 0;
  const std::vector<korvo::Warrior> idle = {*korvo::assembleString(IMP, none).warrior,
                                            *korvo::assembleString(DWARF, none).warrior};
  const korvo::MatchResult empty = match.play(idle, none);
  EXPECT_EQ(empty.status, korvo::STATUS_OK);
  EXPECT_TRUE(empty.kothLines.empty());
  // The std::string makes this a comparison of characters, even if version() returns a plain
  // pointer.
  EXPECT_EQ(korvo::version(), std::string("0.1"));
}

}  // namespace
