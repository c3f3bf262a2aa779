// korvo-hill's command line: korvo's run options through korvo's table, the
// hill's long options, the refused options and the one-line errors.
#include <gtest/gtest.h>

#include "hill/config.h"
#include "hill_fixture.h"

using korvo::hill::Config;
using korvo::hill::Parsed;

namespace {

// Runs parseCommandLine as a main would. The program name goes in first because argv[0] is not an
// option, and pointers are taken only after that insert, which may move the strings. args is a
// copy owned by this call, so the parser gets writable text, but nothing in the returned Parsed
// may point into it. The closing null is not counted in argc.
Parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "korvo-hill");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return korvo::hill::parseCommandLine(static_cast<int>(args.size()), argv.data());
}

TEST(HillOptions, RunOptionsHaveKorvosLettersAndDefaults) {
  const Parsed plain = parse({"a.red", "b.red"});
  ASSERT_EQ(plain.error, "");
  const korvo::Settings defaults;
  EXPECT_EQ(plain.config.settings.ROUNDS, defaults.ROUNDS);
  EXPECT_EQ(plain.config.settings.CORESIZE, 8000);
  EXPECT_EQ(plain.config.settings.MAXCYCLES, 80000);
  EXPECT_EQ(plain.config.settings.WARRIORS, 2);
  EXPECT_EQ(plain.config.operands, (std::vector<std::string>{"a.red", "b.red"}));

  // "-8f" packs two flags into one argument, so both icws88 and fixedSeries must come out as 1.
  // The other letters take the next argument as their value, which leaves just w1, w2 and w3 as
  // operands. No such files are created here: parsing succeeds on the names alone.
  const Parsed p = parse({"-r", "100", "-s", "800", "-c", "9000", "-p", "64", "-l", "20", "-d", "40", "-8f",
                          "-F", "0", "-S", "10", "-x", "-j", "3", "w1", "w2", "w3"});
  ASSERT_EQ(p.error, "");
  const korvo::Settings& s = p.config.settings;
  EXPECT_EQ(s.ROUNDS, 100);
  EXPECT_EQ(s.CORESIZE, 800);
  EXPECT_EQ(s.MAXCYCLES, 9000);
  EXPECT_EQ(s.MAXPROCESSES, 64);
  EXPECT_EQ(s.MAXLENGTH, 20);
  EXPECT_EQ(s.MINDISTANCE, 40);
  EXPECT_EQ(s.icws88, 1);
  EXPECT_EQ(s.fixedSeries, 1);
  EXPECT_EQ(s.PSPACESIZE, 10);
  EXPECT_EQ(s.extendedDialect, 1);
  EXPECT_EQ(p.config.threads, 3);
  EXPECT_TRUE(p.config.runOptionGiven);
  EXPECT_EQ(p.config.operands.size(), 3u);
}

// Each -8 flips icws88, so a pair cancels out whether given as two arguments or inside one. In
// "-88f" the value goes 0, 1, 0 and the f still takes effect after it.
TEST(HillOptions, FlagsToggleAsInKorvo) {
  EXPECT_EQ(parse({"-8", "-8", "a", "b"}).config.settings.icws88, 0);
  EXPECT_EQ(parse({"-88f", "a", "b"}).config.settings.fixedSeries, 1);
  EXPECT_EQ(parse({"-88f", "a", "b"}).config.settings.icws88, 0);
}

// --merge rejects run options, as the ConfigurationChecks cases show for -r. The thread count does
// not alter results settings, so -j must leave runOptionGiven false or this command line would be
// refused.
TEST(HillOptions, ThreadsAloneAreNoRunOption) {
  const Parsed p = parse({"-j", "2", "--merge", "x.json"});
  EXPECT_FALSE(p.config.runOptionGiven);
  EXPECT_EQ(korvo::hill::checkConfig(p.config), "");
}

// A file's options and operands take effect where its -@ stands: first.red from the file comes
// before second.red from the command line. The file also shows a comment after an option, a nested
// -@ and, in more.par, a long option.
TEST(HillOptions, OptionFileIsReadLikeKorvos) {
  hilltest::Scratch scratch;
  const std::string par = scratch.write("hill.par",
                                        "; standard settings\n-s 8000 ; core\n-r 100\n-8\n"
                                        "-@ " + scratch.path("more.par") + "\nfirst.red\n$\n-r 5\n");
  // Written after the file that names it, but it has to exist before parse, which opens both.
  scratch.write("more.par", "-c 1000 --seed 42\n");
  const Parsed p = parse({"-@", par, "second.red"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.config.settings.ROUNDS, 100);  // "$" ends the file before -r 5
  EXPECT_EQ(p.config.settings.icws88, 1);
  EXPECT_EQ(p.config.settings.MAXCYCLES, 1000);
  EXPECT_EQ(p.config.seed, 42);
  EXPECT_EQ(p.config.operands, (std::vector<std::string>{"first.red", "second.red"}));
}

// Reads the real example from the source tree, so changing the distance or the -8 in that file
// means changing these values too.
TEST(HillOptions, ExampleHillSettingsFileReads) {
  const Parsed p = parse({"-@", KORVO_SOURCE_DIR "/examples/icws88.par", "a", "b"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.config.settings.MINDISTANCE, 100);
  EXPECT_EQ(p.config.settings.icws88, 1);
}

// Each letter is tried alone, behind the accepted flag -8, and in an option file. The message
// names the single letter at fault, so "-8b" is reported as "-b", and only the file case adds the
// file's name.
TEST(HillOptions, KorvosOutputAndDebuggerOptionsAreRefusedByName) {
  hilltest::Scratch scratch;
  for (const char* letter : {"b", "k", "o", "V", "e", "=", "Q"}) {
    SCOPED_TRACE(letter);
    const std::string option = std::string("-") + letter;
    const std::string expected = "option \"" + option + "\" means nothing to korvo-hill";
    EXPECT_EQ(parse({option, "a", "b"}).error, expected);
    EXPECT_EQ(parse({"-8" + std::string(letter), "a", "b"}).error, expected);
    const std::string par = scratch.write("x.par", "-r 10\n" + option + " 1\n");
    EXPECT_EQ(parse({"-@", par, "a", "b"}).error, expected + " (in \"" + par + "\")");
  }
}

TEST(HillOptions, ErrorsAreOneLineWithKorvosTexts) {
  hilltest::Scratch scratch;
  const std::string dir = scratch.dir().string();
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Near misses that fix which message wins. "-rz" complains about -r, not about an unknown z,
  // even though a 5 follows. 99999999999 does not fit a 32-bit int and is a bad argument, while
  // 501 is a readable number just past the limit of 500 and gets the range text. For K/N, 0/4 and
  // 5/4 fall on either side of the allowed K, and 2 lacks the N.
  const std::vector<Case> cases = {
      {{"-z", "a", "b"}, "Unknown option \"-z\""},
      {{"-rz", "5", "a"}, "Bad argument for \"-r\" switch"},
      {{"-r"}, "Bad argument for \"-r\" switch"},
      {{"-r", "ten", "a", "b"}, "Bad argument for \"-r\" switch"},
      {{"-r", "99999999999", "a", "b"}, "Bad argument for \"-r\" switch"},
      {{"-l", "501", "a", "b"}, "Option \"-l\" value must be in the range 1 - 500"},
      {{"-j", "1025", "a", "b"}, "Option \"-j\" value must be in the range 0 - 1024"},
      {{"-@", scratch.path("absent.par")}, "Cannot open parameter file"},
      {{"-@", dir}, "Cannot open parameter file"},
      {{"-@8", "x"}, "Cannot open parameter file"},
      {{"-@", "/dev/zero"}, "Parameter file '/dev/zero' is longer than 1048576 bytes"},
      {{"--seed", "-1", "a", "b"}, "Bad argument for \"--seed\": a number from 0 to 2147483647"},
      {{"--shard", "0/4"}, "Bad argument for \"--shard\": K/N with 1 <= K <= N"},
      {{"--shard", "5/4"}, "Bad argument for \"--shard\": K/N with 1 <= K <= N"},
      {{"--shard", "2"}, "Bad argument for \"--shard\": K/N with 1 <= K <= N"},
      {{"--csv"}, "option \"--csv\" needs a value"},
      {{"--colour", "a", "b"}, "Unknown option \"--colour\""},
      {{"a", "--help"}, "\"--help\" must be the only argument"},
      {{"-", "a"}, "warriors are read from files: \"-\" (standard input) cannot be one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const std::string error = parse(c.args).error;
    EXPECT_EQ(error, c.error);
    // Already implied by the texts above; it keeps the one-line rule in force for any case added
    // later.
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

// With outer.par reading inner.par, only inner.par is named, since the bad -l stands there.
TEST(HillOptions, ErrorNamesTheInnermostOptionFile) {
  hilltest::Scratch scratch;
  const std::string inner = scratch.write("inner.par", "-l 0\n");
  const std::string outer = scratch.write("outer.par", "-@ " + inner + "\n");
  EXPECT_EQ(parse({"-@", outer, "a", "b"}).error,
            "Option \"-l\" value must be in the range 1 - 500 (in \"" + inner + "\")");
  // The path is needed before the file exists, because the file's text names itself. Reading it
  // must end in an error instead of recursing without end, and the error names self.par because
  // the -@ that fails is inside it.
  const std::string self = scratch.path("self.par");
  scratch.write("self.par", "-@ " + self + "\n");
  EXPECT_EQ(parse({"-@", self}).error, "Cannot open parameter file (in \"" + self + "\")");
}

TEST(HillOptions, HelpAndVersionOnlyAlone) {
  EXPECT_TRUE(parse({"--help"}).config.help);
  EXPECT_TRUE(parse({"--version"}).config.version);
  EXPECT_NE(parse({"--version", "a"}).error, "");
}

// Checks run in two stages: parse accepts each of these lines, and checkConfig then judges whether
// the options fit together. For "--bench set" the word set is the option's value, leaving no
// warrior; one more operand is enough there, where a round robin needs two. A shard needs --seed
// or -f first, then --json, so the row with only --seed 3 gets as far as the second complaint.
TEST(HillOptions, ConfigurationChecks) {
  struct Case {
    std::vector<std::string> args;
    std::string problem;
  };
  const std::vector<Case> cases = {
      {{"a", "b"}, ""},
      {{"a"}, "a round robin needs at least two warriors"},
      {{"--bench", "set"}, "--bench needs at least one warrior to play against the set"},
      {{"--bench", "set", "a"}, ""},
      {{"--shard", "1/2", "--json", "p.json", "a", "b"}, "--shard needs --seed or -f, so every share plays the same series"},
      {{"--shard", "1/2", "--seed", "3", "a", "b"}, "--shard needs --json FILE to hold its partial"},
      {{"--shard", "1/2", "-f", "--json", "p.json", "a", "b"}, ""},
      {{"--shard", "2/2", "--seed", "9", "--json", "p.json", "a", "b"}, ""},
      {{"--merge"}, "--merge needs at least one partial file"},
      {{"--merge", "-r", "5", "p.json"},
       "--merge takes settings, seed and warriors from its partials: give it only output options"},
      {{"--merge", "--seed", "5", "p.json"},
       "--merge takes settings, seed and warriors from its partials: give it only output options"},
      {{"--merge", "--csv", "out.csv", "p.json", "q.json"}, ""},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.args);
    SCOPED_TRACE(p.config.operands.size());
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(korvo::hill::checkConfig(p.config), c.problem);
  }
}

TEST(HillOptions, UsageListsTheAcceptedOptionsOnly) {
  const std::string usage = korvo::hill::usageText();
  for (const char* accepted : {"-r #", "-s #", "-c #", "-p #", "-l #", "-d #", "-8  ", "-f  ", "-F #", "-x  ",
                               "-S #", "-j #", "-@ $", "--seed", "--bench", "--csv", "--pairs-csv", "--json",
                               "--html", "--shard", "--merge", "--skip-bad", "--help", "--version"})
    EXPECT_NE(usage.find(accepted), std::string::npos) << accepted;
  // The two leading spaces limit the search to a letter set off like a list entry, so the same
  // letters after a single space in running text would not count.
  for (const char* refused : {"-b ", "-k ", "-o ", "-V ", "-e ", "-= ", "-Q "})
    EXPECT_EQ(usage.find(std::string("  ") + refused), std::string::npos) << refused;
}

}  // namespace
