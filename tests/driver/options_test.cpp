// Option parsing: values, errors and cross-checks through parseOptions, and the
// token reader on parameter-file text.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "asm/evaluate.h"
#include "driver/options.h"
#include "sim/simulate.h"

using namespace korvo::driver;
namespace fs = std::filesystem;

namespace {

using Setting = std::pair<int32_t Options::*, int32_t>;

// The values a parse fills: the settings, the warriors' source names, and the
// registers the score formula is checked on.
class OptionValues : public testing::Test {
 protected:
  // A fixture object is built anew for each test, but these three members outlive a single parse
  // call. Values left by one call are therefore what the next call starts from, and the table loop
  // and the repeated-parse tests rely on parseOptions to restore the defaults itself.
  Options options;
  korvo::sim::SimState simState;
  korvo::assembler::Registers registers;

  // Runs parseOptions on the given arguments and returns what it printed on stderr.
  std::string parse(std::vector<std::string> args, int& status) {
    // args is taken by value because parseOptions gets writable pointers into these strings, so
    // the copy must live until the call returns. The program name goes in before the pointers are
    // collected, since inserting later could move the strings and leave the pointers dangling.
    args.insert(args.begin(), "korvo");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    // As for main, the array ends with a null pointer that the argument count leaves out: argc is
    // args.size(), one less than argv.size().
    argv.push_back(nullptr);
    // Capturing starts before the parser exists and ends after parseOptions returns, so the
    // returned text covers both.
    testing::internal::CaptureStderr();
    OptionParser parser(options, simState.warriors.data(), registers);
    status = parser.parseOptions(static_cast<int>(args.size()), argv.data());
    return testing::internal::GetCapturedStderr();
  }

  std::vector<std::string> tokensOf(const std::string& content);
};
// Two empty subclasses give the tests separate suite names, so either group can be filtered on its
// own while sharing the helpers above.
class ParseOptions : public OptionValues {};
class NextToken : public OptionValues {};

// The size test comes first because the subtraction is unsigned: a text shorter than tail would
// wrap to a huge offset. An empty tail matches every text.
bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Feeds content to nextToken through an unnamed temporary file and collects words until it returns
// 0; whatever token holds at that point is dropped. fwrite is given the size explicitly so that
// NUL bytes inside content reach the file.
std::vector<std::string> OptionValues::tokensOf(const std::string& content) {
  OptionParser parser(options, simState.warriors.data(), registers);
  std::FILE* f = std::tmpfile();
  std::fwrite(content.data(), 1, content.size(), f);
  // Reading has to start at the first byte, and C requires a repositioning between writing and
  // reading the same stream.
  std::rewind(f);
  std::vector<std::string> tokens;
  std::string token;
  while (parser.nextToken(f, token) != 0) tokens.push_back(token);
  std::fclose(f);
  return tokens;
}

// The count includes the descriptor that the directory iterator itself holds open. That extra one
// is in every count, so only differences between two calls mean anything.
int openDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

}  // namespace

// Each row is one complete command line, run on the same Options object as the rows before it. A
// row that expects a default, such as ROUNDS 1, thus also shows that nothing leaked from earlier
// rows.
TEST_F(ParseOptions, ValuesAndErrors) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* stderrTail;  // "" : nothing printed at all
    // Pointers to members let a row name just the fields it cares about. An empty list means that
    // only the status and stderr are checked.
    std::vector<Setting> settings;
  };
  // Several limits follow from the defaults, a core of 8000 and a length of 100. Two warriors need
  // 2 * 100 = 200 cells, so 199 fails, and three need 300, so 299 fails. With -F the second
  // warrior may start at 8000 - 100 = 7900 but not at 7901. Without -S the P-space size is a
  // sixteenth of the core: 8000 gives 500, 80 gives 5, and 10 gives 1 because it never drops to 0.
  // The value 4294967297 would become 1 if cut to 32 bits, so it must be refused.
  const Case cases[] = {
      {{"a.red"}, 0, "", {{&Options::ROUNDS, 1}, {&Options::MINDISTANCE, 100}, {&Options::WARRIORS, 1}}},
      {{"-bk", "a"}, 0, "", {{&Options::briefMode, 1}, {&Options::kothFormat, 1}}},
      {{"-b", "-b", "a"}, 0, "", {{&Options::briefMode, 0}}},
      {{"-br", "5", "a"}, 0, "", {{&Options::briefMode, 1}, {&Options::ROUNDS, 5}}},
      {{"-r", "0", "-c", "2147483647", "a"}, 0, "", {{&Options::ROUNDS, 0}, {&Options::MAXCYCLES, 2147483647}}},
      {{"-l", "50", "a"}, 0, "", {{&Options::MAXLENGTH, 50}, {&Options::MINDISTANCE, 50}}},
      {{"-d", "200", "-s", "400", "a", "b"}, 0, "", {{&Options::MINDISTANCE, 200}}},
      {{"-8Vfeo", "a"}, 0, "", {{&Options::icws88, 1}, {&Options::verboseAssembly, 1},
                                {&Options::fixedSeries, 1}, {&Options::enterDebugger, 1}, {&Options::sortOutput, 1}}},
      {{"-F", "100", "-p", "7", "a", "b"}, 0, "", {{&Options::fixedPosition, 100}, {&Options::MAXPROCESSES, 7}}},
      {{"-Q", "0", "a"}, 0, "", {{&Options::queryValue, 0}}},
      {{"3-"}, 0, "", {{&Options::WARRIORS, 3}}},
      {{"-", "b", "2-"}, 0, "", {{&Options::WARRIORS, 4}}},
      {{"a", "$", "-z"}, 0, "", {{&Options::WARRIORS, 1}}},  // "$" ends the command line too
      {{"a", "", "b"}, 0, "", {{&Options::WARRIORS, 1}}},    // so does an empty argument
      {{"-s", "10", "a"}, 0, "", {}},  // one warrior is measured after assembly
      {{"-s", "200", "a", "b"}, 0, "", {}},
      {{"-r5", "a"}, 2, "\nBad argument for \"-r\" switch\n", {}},
      {{"-rb", "5", "a"}, 2, "\nBad argument for \"-r\" switch\n", {}},
      {{"-r", "-5", "a"}, 2, "\nBad argument for \"-r\" switch\n", {}},
      {{"-r", "+5", "a"}, 2, "\nBad argument for \"-r\" switch\n", {}},
      {{"a", "-r"}, 2, "\nBad argument for \"-r\" switch\n", {}},
      {{"-r", "$", "a"}, 2, "\nBad argument for \"-r\" switch\n", {}},
      {{"-c", "4294967297", "a"}, 2, "\nBad argument for \"-c\" switch\n", {}},
      {{"-d", "0", "a"}, 2, "\nOption \"-d\" value must be in the range 1 - 29826161\n", {}},
      {{"-l", "501", "a"}, 2, "\nOption \"-l\" value must be in the range 1 - 500\n", {}},
      {{"-bqk", "a"}, 2, "\nUnknown option \"-bqk\"\n", {}},
      {{"0-"}, 2, "\nUnknown option \"0\"\n", {}},
      {{"-1-"}, 2, "\nUnknown option \"-1-\"\n", {}},
      {{"9999999999-"}, 2, "\nToo many parameters \"9999999999-\"\n", {}},
      {{"30-", "7-"}, 2, "\nToo many parameters \"7-\"\n", {}},
      {{"36-"}, 0, "", {{&Options::WARRIORS, 36}}},
      {{"36-", "x"}, 2, "\nToo many parameters \"x\"\n", {}},
      {{"-@x", "p"}, 2, "\nCannot open parameter file\n", {}},
      {{"-@"}, 2, "\nCannot open parameter file\n", {}},
      {{"-Q", "3", "-z"}, 2, "\nUnknown option \"-z\"\n", {{&Options::queryValue, 3}}},
      // The extended dialect's rows: a flag that toggles, and two checked numbers.
      {{"-x", "a"}, 0, "", {{&Options::extendedDialect, 1}, {&Options::PSPACESIZE, 500}, {&Options::roundThreads, 0}}},
      {{"-x", "-x", "a"}, 0, "", {{&Options::extendedDialect, 0}}},
      {{"-bxk", "a"}, 0, "", {{&Options::briefMode, 1}, {&Options::extendedDialect, 1}, {&Options::kothFormat, 1}}},
      {{"-xS", "7", "-j", "1024", "a"}, 0, "", {{&Options::PSPACESIZE, 7}, {&Options::roundThreads, 1024}}},
      {{"-S", "3", "a"}, 0, "", {{&Options::extendedDialect, 0}, {&Options::PSPACESIZE, 3}}},
      {{"-s", "80", "-l", "5", "-x", "a"}, 0, "", {{&Options::PSPACESIZE, 5}}},
      {{"-s", "10", "-l", "5", "-x", "a"}, 0, "", {{&Options::PSPACESIZE, 1}}},
      {{"-S", "80", "-s", "80", "-l", "5", "a"}, 0, "", {{&Options::PSPACESIZE, 80}}},
      {{"-S", "0", "a"}, 2, "\nOption \"-S\" value must be in the range 1 - 1073741824\n", {}},
      {{"-S", "8001", "a"}, 2, "\nP-space size cannot exceed core size\n", {}},
      {{"-j", "1025", "a"}, 2, "\nOption \"-j\" value must be in the range 0 - 1024\n", {}},
      {{"-Sx", "5", "a"}, 2, "\nBad argument for \"-S\" switch\n", {}},
      {{"-j", "a"}, 2, "\nBad argument for \"-j\" switch\n", {}},

      {{"-f", "-F", "100", "a", "b"}, 2, "\nOnly one of -f and -F can be given\n", {}},
      {{"-s", "200", "-d", "60", "a", "b"}, 2, "\nWarrior distance cannot be smaller than warrior length\n", {}},
      {{"-s", "199", "a", "b"}, 2, "\nCore size is too small\n", {}},
      {{"-s", "299", "a", "b", "c"}, 2, "\nCore size is too small\n", {}},
      {{"-F", "99", "a", "b"}, 2, "\nPosition of warrior #2 cannot be smaller than warrior distance\n", {}},
      {{"-F", "7900", "a", "b"}, 0, "", {}},
      {{"-F", "7901", "a", "b"}, 2, "\nPosition of warrior #2 is too big\n", {}},
      {{"-=", "S/0", "a", "b"}, 2, "\nBad score formula\n", {}},
      {{"-=", "2-S", "a", "b"}, 0, "", {}},
      {{"-=", "(W*W-1)/(S-C)", "a", "b"}, 0, "", {}},
      {{"-=", "WS", "a"}, 2, "\nBad score formula\n", {}},
      {{}, 2, "\nNo warrior file specified\n", {}},
  };
  for (const Case& c : cases) {
    // Brackets around each argument keep an empty one visible in a failure message, as [].
    std::string shown;
    for (const std::string& a : c.args) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    int status = -9;
    const std::string err = parse(c.args, status);
    EXPECT_EQ(status, c.status);
    if (*c.stderrTail == '\0') {
      EXPECT_EQ(err, "");
    } else {
      // Only the end is compared, because a usage screen may come before the message.
      EXPECT_TRUE(endsWith(err, c.stderrTail)) << err;
      // find and rfind also agree when the text is absent, both giving npos, so this rules out a
      // second usage screen without demanding a first.
      EXPECT_EQ(err.find("Usage:\n"), err.rfind("Usage:\n")) << "usage screen printed twice";
    }
    // Settings are compared after failed parses too: the row with -Q 3 followed by an unknown
    // option expects queryValue to have kept the 3.
    for (const auto& [field, value] : c.settings) EXPECT_EQ(options.*field, value);
  }
}

// A count such as "2-" takes that many places with empty names and a bare "-" takes one, so the
// four arguments fill 1 + 2 + 1 + 1 = 5 places and b.red lands in the last.
TEST_F(ParseOptions, WarriorNamesInCommandLineOrder) {
  int status = -9;
  parse({"a.red", "2-", "-", "b.red"}, status);
  ASSERT_EQ(status, 0);
  const std::vector<std::string> expected = {"a.red", "", "", "", "b.red"};
  ASSERT_EQ(options.WARRIORS, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(simState.warriors[i].sourceName, expected[i]);
  // A second run starts from an empty list and the defaults again.
  parse({"-r", "7", "c.red"}, status);
  // The count falls from 5 to 1, so names from the first parse are not added to.
  EXPECT_EQ(options.WARRIORS, 1);
  EXPECT_EQ(options.ROUNDS, 7);
  EXPECT_EQ(simState.warriors[1].sourceName, "");
  parse({"d.red"}, status);
  // The 7 from the previous parse must not survive a command line without -r.
  EXPECT_EQ(options.ROUNDS, 1);
}

// The formula is built to be exactly as long as the limit: "S" plus 39 times "+1" is 1 + 78 = 79
// characters.
TEST_F(ParseOptions, FormulaTextIsLimitedButFileNamesAreNot) {
  int status = -9;
  std::string formula = "S";
  for (int i = 0; i < 39; ++i) formula += "+1";
  // If the limit changes, the test stops here instead of checking a length that is no longer the
  // boundary.
  ASSERT_EQ(formula.size(), TEXT_VALUE_LIMIT);
  parse({"-=", formula, "a"}, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(options.scoreFormula, formula);
  // The extra "1" turns the final "+1" into "+11", which is still a well-formed sum, so length is
  // the only ground for refusal. The error is the one for a bad argument, not the one for a bad
  // formula.
  EXPECT_TRUE(endsWith(parse({"-=", formula + "1", "a"}, status), "\nBad argument for \"-=\" switch\n"));
  EXPECT_EQ(status, 2);
  // At 304 characters the name is far beyond the formula's limit and must be stored uncut.
  const std::string longName = std::string(300, 'n') + ".red";
  parse({longName}, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(simState.warriors[0].sourceName, longName);
}

// Checks how file text is split into words. A quoted word comes back with a blank in front, which
// sets it apart from a bare one: a quoted "$" is returned as " $" and reading goes on, while a
// bare $ ends the file. A semicolon opens a comment only at the start of a word, so x;y stays
// whole.
TEST_F(NextToken, ParameterFileWords) {
  using namespace std::string_literals;
  struct Case {
    std::string content;
    std::vector<std::string> tokens;
  };
  // The -x inside the comment must not come back as a word, however long the comment is.
  const std::string longComment = "; " + std::string(300, 'c') + " -x\n-r 2\n";
  const std::string longWord(500, 'w');
  // Rows with a NUL byte use the s suffix, which keeps the literal's full length; a plain literal
  // would be cut at its first NUL. Such a byte drops the rest of its word up to the next blank or
  // closing quote, so "a\0b c" yields a and c.
  const Case cases[] = {
      {"-r 3 ; comment text\n-s 4000\n", {"-r", "3", "-s", "4000"}},
      {"\t-r\n\n  3  ", {"-r", "3"}},
      {"-= \"W*W / S\"\n-b", {"-=", " W*W / S", "-b"}},
      {"\"abc\" next", {" abc", "next"}},
      {"\"two  blanks\"\"\" next", {" two  blanks", "next"}},
      {"\"to the end", {" to the end"}},
      {"\"$\" a", {" $", "a"}},
      // The word after a comment line is quoted like every other word.
      {"-=\n; the formula comes next\n\"1 + 2\"\n", {"-=", " 1 + 2"}},
      {"a\n;c1\n;c2 more\nb", {"a", "b"}},
      {";x\n;y", {}},
      {";", {}},
      {"x;y z", {"x;y", "z"}},
      {"a $ b", {"a"}},
      {longComment, {"-r", "2"}},
      {longWord, {longWord}},
      {"", {}},
      // A word ends at a NUL byte: "$" still ends the file, a lone NUL too.
      {"a\0b c"s, {"a", "c"}},
      {"-b $\0x next"s, {"-b"}},
      {"-b \0 next"s, {"-b"}},
      {"\"q\0r s\" t"s, {" q s", "t"}},
      {"\"q r\0s\" t"s, {" q r", "t"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(tokensOf(c.content), c.tokens);
  }
}

TEST_F(ParseOptions, ParameterFiles) {
  // The process id in the folder name keeps test processes running at the same time out of each
  // other's files.
  const fs::path dir = fs::temp_directory_path() / ("korvo-options-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto write = [&](const char* name, const std::string& content) {
    // The stream is a temporary destroyed at the end of this statement, so the content is flushed
    // and the file closed before its path is handed back.
    std::ofstream(dir / name) << content;
    return (dir / name).string();
  };
  // The lone $ ends this file, so the -x after it is never read.
  const std::string settings = write("settings.par", "-r 3 ; comment -x\n-s 4000\n-= \"W*W / S\"\n$\n-x\n");
  // b.red follows the nested -@ to show that reading resumes in the outer file once the inner one
  // has ended.
  const std::string outer = write("outer.par", "-k\n-@ " + settings + "\nb.red\n");
  const std::string self = (dir / "self.par").string();
  // A file that names itself would nest without end; PARAMETER_FILE_DEPTH is what stops it.
  write("self.par", "-@ " + self + "\n");

  int status = -9;
  EXPECT_EQ(parse({"-@", outer, "a.red"}, status), "");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(options.ROUNDS, 3);
  EXPECT_EQ(options.CORESIZE, 4000);
  EXPECT_EQ(options.kothFormat, 1);
  // The leading blank that marks a quoted word is still there in the stored formula.
  EXPECT_EQ(options.scoreFormula, " W*W / S");
  EXPECT_EQ(options.WARRIORS, 2);
  // The file's words are taken where -@ stands, so b.red comes before the a.red that follows on
  // the command line.
  EXPECT_EQ(simState.warriors[0].sourceName, "b.red");

  // Taken right before the failing parse, so that every nested file opened on the way down has to
  // be closed again on the error path.
  const int before = openDescriptors();
  const std::string err = parse({"-@", self, "a.red"}, status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(openDescriptors(), before) << "parameter files left open";
  const std::string located = "The error is located in \"" + self + "\"\n";
  std::string expectedTail = "\nCannot open parameter file\n";
  // One line is expected for each file still being read when the next open is refused, hence as
  // many as the depth limit. All of them name the same file here.
  for (int i = 0; i < PARAMETER_FILE_DEPTH; ++i) expectedTail += located;
  EXPECT_TRUE(endsWith(err, expectedTail)) << err;
  fs::remove_all(dir);
}

// A parameter file is read up to the size a warrior's source may have: one
// byte more and it is refused by name, however the last word was cut.
TEST_F(ParseOptions, ParameterFilesOfAtMostOneMebibyte) {
  const fs::path dir = fs::temp_directory_path() / ("korvo-options-limit-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // "-r 7" and a warrior name, then comment lines up to size bytes in all.
  auto padded = [&](const char* name, const std::string& head, std::size_t size, const std::string& tail) {
    // Full comment lines are 1 + 98 + 1 = 100 bytes and are added while more than 100 bytes
    // remain.
    std::string content = head;
    while (content.size() + 100 + tail.size() < size) content += ";" + std::string(98, 'x') + "\n";
    // The last comment line takes up the remainder, less 2 for its semicolon and newline, which
    // makes the total exactly size. For exact.par the head is 11 bytes, 65 remain after the full
    // lines, and 63 letters are written.
    content += ";" + std::string(size - content.size() - tail.size() - 2, 'y') + "\n" + tail;
    std::ofstream(dir / name, std::ios::binary) << content;
    return (dir / name).string();
  };
  const std::string exact = padded("exact.par", "-r 7 a.red\n", PARAMETER_FILE_LIMIT, "");
  // The surplus byte is mere comment text, and both useful words stand at the very start, so the
  // refusal can only come from the file's size.
  const std::string over = padded("over.par", "-r 7 a.red\n", PARAMETER_FILE_LIMIT + 1, "");
  // The limit falls inside the value of -r: the file is refused, not the value.
  const std::string cut = padded("cut.par", "", PARAMETER_FILE_LIMIT + 3, "-r 12345\n");
  // This file is tiny; it is there to check that an error in a nested file also reports the file
  // around it.
  const std::string outer = (dir / "outer.par").string();
  std::ofstream(outer) << "-@ " << over << "\n";
  auto tooLong = [](const std::string& name) {
    return "\nParameter file '" + name + "' is longer than 1048576 bytes\n";
  };
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string tail;  // how standard error ends
  };
  const Case cases[] = {
      {"a file of exactly the limit is read whole", {"-@", exact}, 0, ""},
      {"one byte more", {"-@", over}, 2, tooLong(over)},
      {"a value cut by the limit", {"-@", cut, "a.red"}, 2, tooLong(cut)},
      {"the file around it is located as for any error", {"-@", outer}, 2,
       tooLong(over) + "The error is located in \"" + outer + "\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int status = -9;
    const std::string err = parse(c.args, status);
    EXPECT_EQ(status, c.status);
    // On failure just the last 300 characters are printed, since the message under test is at the
    // end.
    EXPECT_TRUE(endsWith(err, c.tail)) << err.substr(err.size() > 300 ? err.size() - 300 : 0);
    if (c.status == 0) {
      // The successful row has an empty tail, which endsWith accepts for any text, so silence is
      // checked here separately.
      EXPECT_EQ(err, "");
      EXPECT_EQ(options.ROUNDS, 7);
    } else {
      // The tail check has already shown that the message is present, so equal positions mean it
      // appears exactly once.
      EXPECT_EQ(err.find("Parameter file"), err.rfind("Parameter file")) << "named once";
    }
  }
  fs::remove_all(dir);
}
