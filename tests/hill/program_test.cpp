// korvo-hill as a program: its pairs against korvo's own runs, outputs that no
// thread count changes, bad input, Ctrl-C, the progress line and the merge.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "hill/config.h"
#include "hill/hill.h"
#include "hill_fixture.h"

using hilltest::Result;
using hilltest::Scratch;

namespace {

// KORVO_SOURCE_DIR has to be a string literal, because it is pasted to "/examples/" at compile
// time. The closing slash lets file names be appended directly.
const std::string EXAMPLES = KORVO_SOURCE_DIR "/examples/";
// The order matters: tests pick warriors by index (FOUR[2] must be the imp in the Ctrl-C test) and
// look for pair rows with FOUR[0] before FOUR[1]. The count matters too: four warriors make 4 * 3
// / 2 = 6 pairs, the total that the progress and merge tests expect.
const std::vector<std::string> FOUR = {EXAMPLES + "copier.red", EXAMPLES + "dwarf.red", EXAMPLES + "imp.red",
                                       EXAMPLES + "lookout.red"};

// Takes a by value, so the caller's list stays as it was and can be a shared constant such as
// FOUR. The strings of b follow those of a, which is how calls here put options before warriors.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// getline drops the newline, and a newline at the end of the text adds no empty last line. So the
// size of the result is the number of printed rows, heading included.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Splits at each comma, so a quoted field holding one would come apart. An empty cell after a last
// comma is not returned: "a,b," gives two cells.
std::vector<std::string> csvCells(const std::string& line) {  // file names here hold no quotes
  std::vector<std::string> cells;
  std::istringstream in(line);
  for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
  return cells;
}

// korvo-hill plays the warriors once and writes its pairs file. Then korvo itself replays each
// row's two warriors with the same settings and -f, and must print the same wins and ties. Without
// -f on both sides the two programs would not be held to the same series of positions.
TEST(HillProgram, PairsEqualKorvosOwnRunsWithAFixedSeries) {
  if (!hilltest::haveSharedWarriors()) GTEST_SKIP() << "the real warriors (../shared/warriors/hill88) are absent";
  // Warriors that refuse a setting (asserts, length) are left out of that run.
  const std::vector<std::string> warriors = hilltest::hill88(10);
  // Each entry is a run's settings, given unchanged to both programs. The second string of an
  // entry labels failures, so an entry needs at least two.
  const std::vector<std::vector<std::string>> settings = {
      {"-@", EXAMPLES + "icws88.par", "-r", "24"},
      {"-r", "12", "-s", "4000", "-l", "50", "-d", "60", "-c", "30000", "-p", "64"},
  };
  for (const std::vector<std::string>& s : settings) {
    SCOPED_TRACE(s[1]);
    Scratch scratch;
    const std::string pairs = scratch.path("pairs.csv");
    const Result run = hilltest::hill(joined(joined(s, {"-f", "-j", "4", "--skip-bad", "--pairs-csv", pairs}), warriors), scratch);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> rows = lines(hilltest::readFile(pairs));
    // One heading and 15 pairs: six warriors make 6 * 5 / 2 = 15. With fewer left after --skip-bad
    // the comparison would prove little, so the test stops here.
    ASSERT_GE(rows.size(), 1u + 15u) << "fewer than 6 of the warriors assembled";
    // Row 0 is the heading, so the pairs start at 1.
    for (std::size_t r = 1; r < rows.size(); ++r) {
      const std::vector<std::string> c = csvCells(rows[r]);
      ASSERT_EQ(c.size(), 6u) << rows[r];
      const Result korvo = hilltest::runProgram(KORVO_BINARY, joined(s, {"-f", "-k", "-b", c[0], c[1]}), scratch);
      // The cells are a, b, rounds, a_wins, b_wins, ties. A row ending in 24,10,8,6 must therefore
      // match korvo's output "10 6" and then "8 6": both lines repeat the ties.
      ASSERT_EQ(korvo.status, 0) << korvo.err;
      // -k: "wins ties" for each warrior, the first given first.
      EXPECT_EQ(korvo.out, c[3] + " " + c[5] + "\n" + c[4] + " " + c[5] + "\n") << rows[r];
    }
  }
}

TEST(HillProgram, EveryOutputIsTheSameForEveryThreadCount) {
  std::map<std::string, std::string> first;
  for (const char* threads : {"1", "3", "8", "0"}) {
    // A new directory for each thread count, so a file left by an earlier pass cannot stand in for
    // one that this run failed to write.
    Scratch scratch;
    const Result run = hilltest::hill(
        joined({"-r", "30", "--seed", "11", "-j", threads, "--csv", scratch.path("r.csv"), "--json",
                scratch.path("r.json"), "--pairs-csv", scratch.path("p.csv"), "--html", scratch.path("r.html")},
               FOUR),
        scratch);
    ASSERT_EQ(run.status, 0) << run.err;
    // Standard error stays empty: 30 rounds a pair bring no warning about noise, and the progress
    // line is only for a terminal.
    EXPECT_EQ(run.err, "");
    const std::map<std::string, std::string> outputs = {
        {"stdout", run.out},
        {"csv", hilltest::readFile(scratch.path("r.csv"))},
        {"json", hilltest::readFile(scratch.path("r.json"))},
        {"pairs", hilltest::readFile(scratch.path("p.csv"))},
        {"html", hilltest::readFile(scratch.path("r.html"))}};
    // The first pass, with -j 1, sets the reference and is then compared with itself. The later
    // passes are the real comparisons.
    if (first.empty()) first = outputs;
    for (const auto& [name, text] : outputs) {
      // Two empty outputs would compare equal, so emptiness is checked on its own.
      EXPECT_FALSE(text.empty()) << name;
      EXPECT_EQ(text, first[name]) << name << " with -j " << threads;
    }
  }
}

// The same two warriors are played among four, alone, and with another warrior between them. Their
// place in the schedule changes each time, but with the same seed their row must not.
TEST(HillProgram, APairsResultDependsOnlyOnTheSeedAndThePair) {
  Scratch scratch;
  // Runs a hill and returns the row of FOUR[0] against FOUR[1]. The runs share p.csv, each writing
  // it anew, so the row is read before the next call. A failed run is reported with EXPECT because
  // ASSERT returns without a value, which a lambda returning a string cannot do.
  auto pairRow = [&](const std::vector<std::string>& warriors, const char* seed) {
    const Result run = hilltest::hill(joined({"-r", "40", "--seed", seed, "--pairs-csv", scratch.path("p.csv")}, warriors),
                                   scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    for (const std::string& row : lines(hilltest::readFile(scratch.path("p.csv"))))
      if (row.rfind(FOUR[0] + "," + FOUR[1] + ",", 0) == 0) return row;
    // A missing row becomes a word rather than a failure here. The last check of the test then
    // rejects it, since otherwise "absent" would equal "absent" and the comparisons would pass.
    return std::string("absent");
  };
  const std::string inFour = pairRow(FOUR, "5");
  EXPECT_EQ(pairRow({FOUR[0], FOUR[1]}, "5"), inFour);
  EXPECT_EQ(pairRow({FOUR[0], FOUR[3], FOUR[1]}, "5"), inFour);
  EXPECT_NE(inFour, "absent");
}

TEST(HillProgram, BenchPlaysEachWarriorAgainstTheSetInNameOrder) {
  Scratch scratch;
  std::filesystem::create_directory(scratch.path("set"));
  // Copied in reverse order of name, so that the order found in the rows is not simply the order
  // of copying.
  for (const char* name : {"imp.red", "dwarf.red", "copier.red"})
    std::filesystem::copy_file(EXAMPLES + name, scratch.path(std::string("set/") + name));
  // A file with another extension must not count as a warrior; the row count below shows that it
  // was passed over.
  scratch.write("set/notes.txt", "not a warrior\n");
  const std::string pairs = scratch.path("p.csv");
  const Result run = hilltest::hill({"--bench", scratch.path("set"), "-r", "10", "--seed", "1", "--pairs-csv", pairs,
                                  FOUR[3], FOUR[1]},
                                 scratch);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> rows = lines(hilltest::readFile(pairs));
  // The heading and 2 given warriors times 3 in the set. Warriors of one side do not meet each
  // other: a round robin of all five would give 10 pairs.
  ASSERT_EQ(rows.size(), 7u);
  const std::string set = scratch.path("set/");
  // Rows 1 to 3 belong to the first given warrior, against copier, dwarf and imp. Row 4 starts the
  // second given warrior, so given warriors keep the command line's order while the set is sorted
  // by name.
  EXPECT_EQ(csvCells(rows[1])[1], set + "copier.red");
  EXPECT_EQ(csvCells(rows[3])[1], set + "imp.red");
  EXPECT_EQ(csvCells(rows[4])[0], FOUR[1]);
  const std::vector<std::string> table = lines(run.out);
  ASSERT_EQ(table.size(), 3u);  // heading and the two given warriors
  EXPECT_EQ(run.out.find("Copier"), std::string::npos);

  std::filesystem::create_directory(scratch.path("empty"));
  const Result empty = hilltest::hill({"--bench", scratch.path("empty"), FOUR[0]}, scratch);
  EXPECT_EQ(empty.status, 2);
  EXPECT_EQ(empty.err, "korvo-hill: no *.red files in \"" + scratch.path("empty") + "\"\n");
}

TEST(HillProgram, AWarriorThatDoesNotAssembleStopsTheRunUnlessSkipped) {
  Scratch scratch;
  const std::string bad = scratch.write("bad.red", ";name Broken\nMOV 0, \nJMP nowhere\n");
  // This file exists before the refused run, so finding its text unchanged afterwards shows that a
  // refusal does not empty or replace an earlier ranking.
  const std::string csv = scratch.write("old.csv", "old ranking\n");
  const Result refused = hilltest::hill(joined({"--csv", csv, bad}, FOUR), scratch);
  EXPECT_EQ(refused.status, 3);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("Number of errors:"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find(bad), std::string::npos);
  EXPECT_EQ(hilltest::readFile(csv), "old ranking\n");
  // The way on comes last, after every diagnostic; nothing here is of the extended dialect.
  const std::string hint =
      "korvo-hill: hint: --skip-bad leaves out the warriors that do not assemble and ranks the others\n";
  EXPECT_TRUE(refused.err.ends_with("\n" + hint)) << refused.err;
  EXPECT_EQ(refused.err.find("-x turns it on"), std::string::npos) << refused.err;

  const Result skipped = hilltest::hill(joined({"--skip-bad", "--csv", csv, bad}, FOUR), scratch);
  EXPECT_EQ(skipped.status, 0) << skipped.err;
  EXPECT_NE(skipped.err.find("korvo-hill: left out \"" + bad + "\": it does not assemble\n"), std::string::npos);
  EXPECT_EQ(skipped.err.find("hint"), std::string::npos) << skipped.err;
  // The heading and the four good warriors. The same path is now overwritten, as this run does
  // produce a ranking.
  EXPECT_EQ(lines(hilltest::readFile(csv)).size(), 5u);

  // The minimum applies to what is left: two files are given, but one is skipped, so a single
  // warrior remains and the run is refused.
  const Result tooFew = hilltest::hill({"--skip-bad", bad, FOUR[0]}, scratch);
  EXPECT_EQ(tooFew.status, 2);
  EXPECT_NE(tooFew.err.find("korvo-hill: a round robin needs at least two warriors\n"), std::string::npos);
}

// Without -x the assembler reports the extended dialect's words and modes as
// errors of their own (a label, a stray token, a bad expression), never by
// name: the hint reads the source lines the diagnostics quote.
TEST(HillProgram, ExtendedWordsAndModesAreFoundInTheQuotedLines) {
  // Each case pairs diagnostics with the answer expected. Words count in either case and with a
  // modifier after a dot (sne.i, STP.AB), behind a label or at the start of the line. A star
  // counts when it opens an operand, as in "*to", but not between two values, as in "QS*0".
  const std::vector<std::pair<std::string, bool>> cases = {
      {"Error in line 62: 'which:  sne.i  \tdatz\t\t, *fnd'\n        Unrecognized or improper placement of token: '.'\n", true},
      {"Error in line 7: 'ptr: sne 2 ,8'\n        Unrecognized or improper placement of token: '2'\n", true},
      {"Error in line 16: 'copy\tmov\t}silk\t,\t>silk'\n        Improper placement of '}'\n", true},
      {"Error in line 8: 'boot  spl 1, {0'\n        Missing 'B-term'\n", true},
      {"Error in line 16: '        jmz.f   scan,   *to'\n        Bad expression or division by zero\n", true},
      {"Error in line 3: 'mov.i *1, 2'\n        Bad expression or division by zero\n", true},
      {"Warning in line 20: '        STP.AB  #1,     {1'\n        Ignored, redefinition of label 'STP'\n", true},
      {"Error in line 4: 'pin 7'\n        Unrecognized or improper placement of token: '7'\n", true},
      // The star multiplies here; the words only contain extended ones; a comment is no code.
      {"Error in line 73: 'start add QB+QS*0, QB*2'\n        Undefined label or symbol: 'QB'\n", false},
      {"Error in line 2: 'sequence jmp nops'\n        Undefined label or symbol: 'nops'\n", false},
      {"Error in line 5: 'jmp nowhere ; seq {x}'\n        Undefined label or symbol: 'nowhere'\n", false},
      // Only a quoted source line counts, not a message's own quotes.
      {"Warning:\n        Discarding these labels: 'seq start'\nError in line 1: 'jmp nowhere'\n", false},
      {"", false},
  };
  for (const auto& [diagnostics, extended] : cases)
    EXPECT_EQ(korvo::hill::namesExtendedDialect(diagnostics), extended) << diagnostics;
}

TEST(HillProgram, AWarriorOfTheExtendedDialectGetsAHintToX) {
  Scratch scratch;
  const std::string ext = scratch.write("ext.red", ";name Ext\nscan  seq.i 1, 2\n      jmp scan\n");
  const std::string hint = "korvo-hill: hint: \"" + ext +
                           "\" uses words or modes of the extended dialect (SEQ, SNE, NOP, LDP, STP, PIN, *, {, }): "
                           "-x turns it on\n";
  const std::string skipHint =
      "korvo-hill: hint: --skip-bad leaves out the warriors that do not assemble and ranks the others\n";
  const Result refused = hilltest::hill({FOUR[0], ext, FOUR[1]}, scratch);
  EXPECT_EQ(refused.status, 3);
  // Both hints end the output, the one on skipping first. With --skip-bad already given only the
  // hint to -x is left, as the next run checks.
  EXPECT_TRUE(refused.err.ends_with("\n" + skipHint + hint)) << refused.err;
  const Result skipped = hilltest::hill({"--skip-bad", FOUR[0], ext, FOUR[1]}, scratch);
  EXPECT_EQ(skipped.status, 0) << skipped.err;
  EXPECT_TRUE(skipped.err.ends_with(hint)) << skipped.err;
  // With -x it assembles and plays; under -8 the dialect is not to be had.
  const Result extended = hilltest::hill({"-x", FOUR[0], ext, FOUR[1]}, scratch);
  EXPECT_EQ(extended.status, 0) << extended.err;
  EXPECT_EQ(extended.err.find("hint"), std::string::npos) << extended.err;
  // The hint would mislead here, since adding -x to -8 would not make the warrior assemble.
  const Result old = hilltest::hill({"-8", FOUR[0], ext, FOUR[1]}, scratch);
  EXPECT_NE(old.status, 0);
  EXPECT_EQ(old.err.find("-x turns it on"), std::string::npos) << old.err;

  // Each warrior written for the extended dialect is told so, and -x is enough for it.
  const std::filesystem::path outside = KORVO_SHARED_DIR "/warriors/outside-dialect";
  if (!std::filesystem::is_directory(outside)) GTEST_SKIP() << "the shared warriors (" << outside << ") are absent";
  korvo::Settings base, withX;
  withX.extendedDialect = 1;
  // Settings are checked before any file is assembled, so that a refusal below comes from the
  // warrior and not from a bad setting.
  ASSERT_EQ(korvo::checkSettings(base).status, korvo::STATUS_OK);
  ASSERT_EQ(korvo::checkSettings(withX).status, korvo::STATUS_OK);
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(outside)) {
    if (entry.path().extension() != ".red") continue;
    ++seen;
    const korvo::Assembly without = korvo::assembleFile(entry.path().string(), base);
    EXPECT_EQ(without.status, korvo::STATUS_ASSEMBLY) << entry.path();
    EXPECT_TRUE(korvo::hill::namesExtendedDialect(without.diagnostics)) << entry.path() << "\n" << without.diagnostics;
    EXPECT_EQ(korvo::assembleFile(entry.path().string(), withX).status, korvo::STATUS_OK) << entry.path();
  }
  // An empty folder would run the loop without a single check and pass; this makes it fail.
  EXPECT_GT(seen, 0);
}

TEST(HillProgram, RefusalsAreOneLineWithStatusTwo) {
  Scratch scratch;
  // The link leads to the very file FOUR[0] names, while the copy below has the same text in a
  // file of its own. Given together, only the link may be reported.
  const std::string link = scratch.path("copier-link.red");
  std::filesystem::create_symlink(FOUR[0], link);
  const std::string other = scratch.write("copier-copy.red", hilltest::readFile(FOUR[0]));
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"-k", FOUR[0], FOUR[1]}, "korvo-hill: option \"-k\" means nothing to korvo-hill\n"},
      {{FOUR[0]}, "korvo-hill: a round robin needs at least two warriors\n"},
      {{"-l", "100", "-d", "50", FOUR[0], FOUR[1]}, "korvo-hill: Warrior distance cannot be smaller than warrior length\n"},
      {{"--csv", scratch.path("no/such/dir/r.csv"), FOUR[0], FOUR[1]},
       "korvo-hill: cannot write \"" + scratch.path("no/such/dir/r.csv") + "\": No such file or directory\n"},
      {{"--json", scratch.dir().string(), FOUR[0], FOUR[1]},
       "korvo-hill: cannot write \"" + scratch.dir().string() + "\": Is a directory\n"},
      {{"--merge", scratch.path("absent.json")}, "korvo-hill: cannot read \"" + scratch.path("absent.json") + "\"\n"},
      // One file under two names plays itself: the same device and inode is refused, an equal copy is not.
      {{FOUR[0], FOUR[1], FOUR[0]},
       "korvo-hill: \"" + FOUR[0] + "\" and \"" + FOUR[0] + "\" are the same file: give each warrior once\n"},
      {{FOUR[0], other, link},
       "korvo-hill: \"" + FOUR[0] + "\" and \"" + link + "\" are the same file: give each warrior once\n"},
      {{"--bench", scratch.path("absent"), FOUR[0]},
       "korvo-hill: the benchmark folder \"" + scratch.path("absent") + "\" is missing\n"},
      {{"--bench", FOUR[1], FOUR[0]}, "korvo-hill: the benchmark set \"" + FOUR[1] + "\" is not a folder\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const Result run = hilltest::hill(c.args, scratch);
    EXPECT_EQ(run.status, 2);
    // The whole of standard error is compared, so a second line, a usage text or a hint would fail
    // the case. Standard output must stay empty, as nothing was ranked.
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
}

// One round a pair ranks by chance: said on standard error when more than two
// warriors are ranked, and only then; the table and files are as without it.
TEST(HillProgram, OneRoundRankingsOfMoreThanTwoAreCalledNoise) {
  Scratch scratch;
  std::filesystem::create_directory(scratch.path("set"));
  // The set holds copies under new names, so the last case can rank FOUR[0] and FOUR[1] against it
  // without being refused for giving the same file twice.
  for (int i = 0; i < 3; ++i)
    std::filesystem::copy_file(FOUR[static_cast<std::size_t>(i)], scratch.path("set/" + std::to_string(i) + ".red"));
  // The number 3 is part of the text, so a case that expects the warning must rank exactly three
  // warriors.
  const std::string warning =
      "korvo-hill: warning: one round a pair (-r 1) ranks 3 warriors by chance: the ranking is noise "
      "(hills play 100 rounds or more)\n";
  struct Case {
    std::vector<std::string> args;
    bool warned;
  };
  const std::vector<Case> cases = {
      {{FOUR[0], FOUR[1], FOUR[2]}, true},  // -r 1 is the default
      {{"-r", "1", FOUR[0], FOUR[1], FOUR[2]}, true},
      {{"-r", "1", FOUR[0], FOUR[1]}, false},
      {{"-r", "2", FOUR[0], FOUR[1], FOUR[2]}, false},
      {{"--bench", scratch.path("set"), FOUR[3]}, false},  // one ranked, three in the set
      {{"--bench", scratch.path("set"), FOUR[0], FOUR[1], FOUR[3]}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Result run = hilltest::hill(joined({"--seed", "5"}, c.args), scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, c.warned ? warning : "");
    // rfind with position 0 tests only the start of the text: the heading must come first, so the
    // warning has not slipped into standard output.
    EXPECT_EQ(run.out.rfind("rank   score   95% interval   %won  %lost  %tied  name", 0), 0u) << run.out;
  }
}

TEST(HillProgram, HelpAndVersion) {
  Scratch scratch;
  const Result version = hilltest::hill({"--version"}, scratch);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "korvo-hill 0.1\n");
  const Result help = hilltest::hill({"--help"}, scratch);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--shard K/N"), std::string::npos);
  EXPECT_EQ(help.err, "");
}

TEST(HillProgram, CtrlCPrintsTheRankingSoFarAndExitsWith130) {
  Scratch scratch;
  // The rounds of the dying warrior end at once; imp against imp (a copy: one
  // file given twice is refused) lasts long.
  const std::string dies = scratch.write("dies.red", ";name Dies\nDAT 0, 0\n");
  const std::string imp = scratch.write("imp-copy.red", hilltest::readFile(FOUR[2]));
  const std::string json = scratch.path("partial.json");
  // With one thread, the two pairs of the dying warrior are over quickly and the interrupt after
  // 1.5 seconds falls in the third, where 500 rounds of up to 2,000,000 cycles are far from done.
  // That gives 2 of 3 pairs. Lowering the rounds or cycles could let the last pair finish first
  // and end the run normally.
  const Result run = hilltest::hill({"-j", "1", "-r", "500", "-c", "2000000", "--seed", "3", "--json", json, dies,
                                  FOUR[2], imp},
                                 scratch, std::chrono::milliseconds(1500));
  // 130 is the shell convention for a program ended by Ctrl-C: 128 plus 2, the number of SIGINT.
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_EQ(lines(run.out).at(0), "Partial ranking: 2 of 3 pairs played");
  const std::string partial = hilltest::readFile(json);
  EXPECT_NE(partial.find("\"partial\": true"), std::string::npos);
  // The comma closes the number, so 20 or 21 would not match.
  EXPECT_NE(partial.find("\"pairs_played\": 2,"), std::string::npos);
}

TEST(HillProgram, ProgressLineOnlyOnATerminal) {
  Scratch scratch;
  const Result plain = hilltest::hill(joined({"-r", "20"}, FOUR), scratch);
  EXPECT_EQ(plain.err, "");
  if (!std::filesystem::exists("/usr/bin/script")) GTEST_SKIP() << "no `script` to give korvo-hill a terminal";
  // Many more rounds and cycles than in the plain run, so that it lasts long enough for the
  // progress line to be drawn.
  std::string command = std::string(KORVO_HILL_BINARY) + " -r 200 -c 200000";
  for (const std::string& w : FOUR) command += " " + w;
  // script runs the command on a terminal of its own and passes on what appears there. The
  // command's standard output goes to /dev/null, so tty.out shows what it wrote to standard error.
  // With -e script returns the command's own status, and the last /dev/null takes the place of the
  // log file.
  const Result tty = hilltest::runProgram("/usr/bin/script", {"-qfec", command + " >/dev/null", "/dev/null"}, scratch);
  EXPECT_EQ(tty.status, 0) << tty.err;
  EXPECT_NE(tty.out.find("/6 pairs"), std::string::npos) << tty.out;
  EXPECT_NE(tty.out.find("rounds/s"), std::string::npos);
  // The carriage return takes the cursor back to the start of the line, so the progress is redrawn
  // in place.
  EXPECT_NE(tty.out.find("\r"), std::string::npos);
}

TEST(HillProgram, SharesMergeToTheWholeRunByteForByte) {
  Scratch scratch;
  // Names the four output files after a tag, so that the whole run and the merge write the same
  // kinds of file side by side and can be compared by extension.
  auto outputs = [&](const std::string& tag) {
    return std::vector<std::string>{"--csv",  scratch.path(tag + ".csv"),  "--json", scratch.path(tag + ".json"),
                                    "--html", scratch.path(tag + ".html"), "--pairs-csv", scratch.path(tag + ".pairs")};
  };
  const Result whole = hilltest::hill(joined(joined({"-r", "25", "--seed", "9"}, outputs("whole")), FOUR), scratch);
  ASSERT_EQ(whole.status, 0) << whole.err;
  std::vector<std::string> parts;
  for (const char* k : {"1", "2", "3"}) {
    parts.push_back(scratch.path(std::string("part") + k + ".json"));
    // Each share plays 6 / 3 = 2 pairs. Rounds, seed and warriors must be those of the whole run,
    // or the merged results could not equal it.
    const Result share = hilltest::hill(
        joined({"-r", "25", "--seed", "9", "--shard", std::string(k) + "/3", "--json", parts.back()}, FOUR), scratch);
    ASSERT_EQ(share.status, 0) << share.err;
    EXPECT_EQ(lines(share.out).at(0), "Partial ranking: 2 of 6 pairs played");
  }
  // The merge is given neither rounds, seed nor warriors: it has to take them from the JSON parts.
  // Matching the whole run byte for byte shows that the parts carry everything the reports need.
  const Result merged = hilltest::hill(joined(joined({"--merge"}, outputs("merged")), parts), scratch);
  ASSERT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(merged.out, whole.out);
  for (const char* ext : {".csv", ".json", ".html", ".pairs"})
    EXPECT_EQ(hilltest::readFile(scratch.path(std::string("merged") + ext)),
              hilltest::readFile(scratch.path(std::string("whole") + ext)))
        << ext;
  // Leaving out the second part takes away its 2 pairs. The merge refuses with status 2 instead of
  // printing a ranking with gaps.
  const Result missing = hilltest::hill({"--merge", parts[0], parts[2]}, scratch);
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("lack 2 of 6 pairs"), std::string::npos) << missing.err;
}

}  // namespace

namespace {

// The options are read from the usage text itself, so a new option fails this test until the
// manual has an entry for it.
TEST(HillProgram, ManualDescribesEveryOption) {
  const std::string manual = hilltest::readFile(KORVO_SOURCE_DIR "/docs/korvo-hill.1");
  ASSERT_FALSE(manual.empty());
  const std::string usage = korvo::hill::usageText();
  std::vector<std::string> options;
  // An option is taken to start after two spaces, and its name runs to the next space, comma or
  // newline: "  --shard K/N" gives "--shard". Changing the layout of the usage text can hide
  // options from this search.
  for (std::size_t at = usage.find("  -"); at != std::string::npos; at = usage.find("  -", at + 1)) {
    std::size_t end = at + 2;
    while (end < usage.size() && usage[end] != ' ' && usage[end] != ',' && usage[end] != '\n') ++end;
    options.push_back(usage.substr(at + 2, end - at - 2));
  }
  // Guards the search above: if it found nothing, the loop below would check nothing and pass.
  ASSERT_GT(options.size(), 20u);
  for (const std::string& option : options) {
    std::string roff;
    // Manual pages write an option's hyphen as a backslash and a hyphen, so --csv is looked up as
    // \-\-csv.
    for (char c : option) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    // An entry is .B with the option alone on the line, or .BI when an argument follows. The
    // newline or space after the name keeps a longer option that starts the same from counting.
    const bool described = manual.find(".B " + roff + "\n") != std::string::npos ||
                           manual.find(".BI " + roff + " ") != std::string::npos;
    EXPECT_TRUE(described) << option << " is not an entry of the manual";
  }
}

TEST(HillProgram, InstallPutsTheProgramAndItsManualInPlace) {
  Scratch prefix;
  const std::string build = KORVO_BUILD_DIR;
  const Result install = hilltest::runProgram("/bin/sh", {"-c", "cmake --install '" + build + "' --prefix '" +
                                                                    prefix.dir().string() + "'"},
                                              prefix);
  // The shell returns 127 when it cannot find a command. Other failures of the install are real
  // and stop the test below.
  if (install.status == 127) GTEST_SKIP() << "cmake is not on the PATH";
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  // Installed gzipped, as Debian installs manual pages.
  const Result manual = hilltest::runProgram(
      "/bin/sh", {"-c", "gzip -dc '" + prefix.path("share/man/man1/korvo-hill.1.gz") + "'"}, prefix);
  EXPECT_EQ(manual.out, hilltest::readFile(KORVO_SOURCE_DIR "/docs/korvo-hill.1"));
  const Result version = hilltest::runProgram(prefix.path("bin/korvo-hill"), {"--version"}, prefix);
  EXPECT_EQ(version.out, "korvo-hill 0.1\n");
}

}  // namespace

namespace {

// The README's hill session (a shell-session block) prints what it shows.
TEST(HillProgram, ReadmeHillSessionPrintsWhatItShows) {
  if (!hilltest::haveSharedWarriors()) GTEST_SKIP() << "the real warriors (../shared/warriors/hill88) are absent";
  const std::vector<std::string> readme = lines(hilltest::readFile(KORVO_SOURCE_DIR "/README.md"));
  std::string command, shown;
  bool inBlock = false;
  // Reads only the first shell-session block. Its first line starting with "$ " is the command;
  // the lines after it, up to the closing fence, are the expected output, each with its newline
  // put back.
  for (const std::string& line : readme) {
    if (!inBlock) {
      inBlock = line == "```shell-session";
    } else if (line.rfind("```", 0) == 0) {
      break;
    } else if (command.empty() && line.rfind("$ ", 0) == 0) {
      command = line.substr(2);
    } else {
      shown += line + "\n";
    }
  }
  ASSERT_EQ(command.rfind("./build/korvo-hill ", 0), 0u) << "no korvo-hill session in the README";
  // "./build/korvo-hill" is 18 characters, so substr(18) keeps the space and the arguments. The
  // tested binary replaces the path in the README, and cd makes relative paths in the arguments
  // work from the source directory.
  command = std::string("cd '" KORVO_SOURCE_DIR "' && '" KORVO_HILL_BINARY "'") + command.substr(18);
  Scratch scratch;
  const Result run = hilltest::runProgram("/bin/bash", {"-c", command}, scratch);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, shown);
}

}  // namespace

namespace {

// korvo takes at most 36 warriors; a hill has no such limit.
TEST(HillProgram, AHillMayHoldMoreWarriorsThanABattle) {
  Scratch scratch;
  // 40 warriors make 40 * 39 / 2 = 780 pairs, so two rounds of at most 500 cycles keep the test
  // short.
  std::vector<std::string> args = {"-r", "2", "-c", "500", "--seed", "4", "--csv", scratch.path("r.csv")};
  // The names are unique, W0 to W39, while the number added cycles through 1 to 7: warrior 8 gets
  // "add #2, 2". Warriors with equal code are still separate files, so none is refused as given
  // twice.
  for (int i = 0; i < 40; ++i)
    args.push_back(scratch.write("w" + std::to_string(i) + ".red",
                                 ";name W" + std::to_string(i) + "\nadd #" + std::to_string(i % 7 + 1) +
                                     ", 2\nmov 1, @1\njmp -2\ndat 0, 0\n"));
  const Result run = hilltest::hill(args, scratch);
  ASSERT_EQ(run.status, 0) << run.err;
  // A heading and 40 warriors, in the table as in the CSV file.
  EXPECT_EQ(lines(run.out).size(), 41u);
  EXPECT_EQ(lines(hilltest::readFile(scratch.path("r.csv"))).size(), 41u);
}

}  // namespace
