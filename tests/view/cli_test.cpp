// korvo-view's command line: its own words and errors, korvo's errors as
// korvo gives them, and the page it writes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "docs/shell.h"
#include "support/sanitizer.h"
#include "view_fixture.h"

namespace {

using namespace korvo::docs;

using korvo::support::sanitized;

const std::string view = KORVO_VIEW_BINARY;
const std::string korvo = KORVO_BINARY;
const std::string examples = std::string(KORVO_SOURCE_DIR) + "/examples/";

class ViewCli : public ::testing::Test {
 protected:
  // The warriors are copied in so that commands can name them without a path, and error texts that
  // quote the name stay predictable.
  void SetUp() override {
    dir = makeScratchDir();
    ASSERT_FALSE(dir.empty());
    writeFile(dir + "/imp.red", readFile(examples + "imp.red"));
    writeFile(dir + "/dwarf.red", readFile(examples + "dwarf.red"));
    // The last line has an operand that cannot be assembled; the lines before it are well formed.
    writeFile(dir + "/bad.red", ";name Bad\n;assert 1\nmov 0, 1\nmov (, 2\n");
  }
  void TearDown() override { removeTree(dir); }
  // The arguments are pasted in unquoted for the shell to split, so a path that may hold spaces
  // needs its own quotes.
  ShellResult run(const std::string& args) { return runShell(dir, "'" + view + "' " + args); }
  bool exists(const std::string& name) { return access((dir + "/" + name).c_str(), F_OK) == 0; }
  std::string dir;
};

TEST_F(ViewCli, HelpAndVersionOnlyAlone) {
  ShellResult version = run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "korvo-view 0.1\n");
  ShellResult help = run("--help");
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(help.output.rfind("korvo-view records one round", 0), 0u) << help.output;
  EXPECT_NE(help.output.find("--output PAGE"), std::string::npos);
  // With anything else they are words for korvo's parser, which knows neither.
  ShellResult mixed = run("--version imp.red");
  EXPECT_EQ(mixed.status, 2);
  EXPECT_NE(mixed.output.find("Unknown option \"--version\""), std::string::npos) << mixed.output;
}

// One line on standard error, status 2, and no page left behind.
TEST_F(ViewCli, OwnErrorsAreOneLine) {
  // Gives the "--output folder" case a directory where the page should go.
  ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0755), 0);
  struct Case {
    const char* args;
    const char* error;
  };
  // The numbers sit just outside the ranges: -1 and 2147483648 for a seed of 0 to 2147483647. With
  // "-r 0" even the default round 1 is too many.
  const Case cases[] = {
      {"--round 2 --output p.html imp.red", "korvo-view: round 2 is beyond the 1 rounds of -r\n"},
      {"-r 3 --round 4 --output p.html imp.red", "korvo-view: round 4 is beyond the 3 rounds of -r\n"},
      {"-r 0 --output p.html imp.red", "korvo-view: round 1 is beyond the 0 rounds of -r\n"},
      {"--round 0 --output p.html imp.red",
       "korvo-view: --round takes a number from 1 to 2147483647, not \"0\"\n"},
      {"--seed -1 --output p.html imp.red",
       "korvo-view: --seed takes a number from 0 to 2147483647, not \"-1\"\n"},
      {"--seed 2147483648 --output p.html imp.red",
       "korvo-view: --seed takes a number from 0 to 2147483647, not \"2147483648\"\n"},
      {"--output p.html imp.red --round", "korvo-view: --round needs a value\n"},
      {"--output p.html --output q.html imp.red", "korvo-view: --output is given twice\n"},
      {"imp.red", "korvo-view: no page to write: give --output PAGE\n"},
      {"-o --output p.html imp.red",
       "korvo-view: -o is korvo's sort option and has no use here; the page is named by --output\n"},
      {"-e --output p.html imp.red",
       "korvo-view: -e is refused: a recorded round runs without the debugger\n"},
      {"--output folder imp.red", "korvo-view: cannot write \"folder\": Is a directory\n"},
      {"--output no/such/p.html imp.red",
       "korvo-view: cannot write \"no/such/p.html\": No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ShellResult r = run(c.args);
    EXPECT_EQ(r.status, 2);
    // Comparing the whole output also proves that nothing else was printed.
    EXPECT_EQ(r.output, c.error);
    EXPECT_FALSE(exists("p.html"));
  }
}

// korvo's option and assembly errors: its texts, its statuses (-Q included).
TEST_F(ViewCli, KorvosErrorsAsKorvoGivesThem) {
  const char* cases[] = {
      "-z imp.red",        "-r x imp.red",     "-s 0 imp.red",         "missing.red",
      "bad.red imp.red",   "",                 "-d 5 -l 10 imp.red",   "-f -F 200 imp.red dwarf.red",
      "-Q 1 -z imp.red",   "-Q 2 bad.red",     "-s 1 dwarf.red",       "-@ nothing imp.red",
  };
  for (const char* args : cases) {
    SCOPED_TRACE(args);
    ShellResult want = runShell(dir, "'" + korvo + "' -b " + args);
    ShellResult got = run("--output p.html -b " + std::string(args));
    // Makes sure korvo really rejects the case; a battle it accepted would say nothing about
    // errors.
    ASSERT_NE(want.status, 0);
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.output, want.output);
    EXPECT_FALSE(exists("p.html"));
  }
}

TEST_F(ViewCli, WritesOneSelfContainedPage) {
  // The name tries to close the script element, and the author holds quotes, a backslash and a
  // byte that is not valid UTF-8.
  writeFile(dir + "/odd.red", ";name </script><script>alert(1)</script>\n;author \"Q\" \\ \xff\n;assert 1\nspl 0\nmov 0, 1\n");
  ShellResult r = run("--seed 3 -c 500 --output p.html odd.red dwarf.red");
  ASSERT_EQ(r.status, 0) << r.output;
  const size_t lineEnd = r.output.find('\n');
  ASSERT_NE(lineEnd, std::string::npos);
  EXPECT_EQ(r.output.rfind("Round 1: ", 0), 0u) << r.output;
  // Together with the prefix check, this fixes the output at two lines: the outcome, then the
  // page's name as given.
  EXPECT_EQ(r.output.substr(lineEnd + 1), "p.html\n");
  const std::string page = readFile(dir + "/p.html");
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  // Nothing is fetched: no source or link attributes, no addresses.
  for (const char* word : {"src=", "href=", "http:", "https:", "@style@", "@header@", "@data@", "@script@"})
    EXPECT_EQ(page.find(word), std::string::npos) << word;
  // A name cannot close the script that holds it; odd bytes are replaced.
  EXPECT_EQ(page.find("</script><script>alert"), std::string::npos);
  EXPECT_NE(page.find("\\u003c/script\\u003e\\u003cscript\\u003ealert(1)"), std::string::npos);
  // Quotes gain a backslash, the backslash is doubled and the byte 0xff becomes U+FFFD.
  EXPECT_NE(page.find("\\\"Q\\\" \\\\ \\ufffd"), std::string::npos);
  // The same seed makes the same page.
  ASSERT_EQ(run("--seed 3 -c 500 --output q.html odd.red dwarf.red").status, 0);
  // The two runs differ in output name and time, so neither may find its way into the page. A
  // plain truth check keeps a failure from printing both pages.
  EXPECT_TRUE(readFile(dir + "/q.html") == page);
}

// The page is put in place by the rule korvo-hill's files follow: a page
// is the old one or the whole new one; a link is followed, not replaced; a
// FIFO or device is written where it is.
TEST_F(ViewCli, PagesReplaceWholeFollowLinksAndKeepFifos) {
  const std::string round = "--seed 3 -c 500 imp.red dwarf.red";
  ASSERT_EQ(run("--output want.html " + round).status, 0);
  const std::string want = readFile(dir + "/want.html");
  ASSERT_EQ(mkdir((dir + "/pages").c_str(), 0755), 0);
  writeFile(dir + "/pages/real.html", "old page\n");
  ASSERT_EQ(symlink("pages/real.html", (dir + "/link.html").c_str()), 0);
  ShellResult linked = run("--output link.html " + round);
  EXPECT_EQ(linked.status, 0) << linked.output;
  EXPECT_EQ(readFile(dir + "/pages/real.html"), want);
  struct stat st {};
  ASSERT_EQ(lstat((dir + "/link.html").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  ShellResult fifo = runShell(dir, "mkfifo page.fifo && { cat page.fifo > got.html & } && '" + view +
                                       "' --output page.fifo " + round + " && wait && test -p page.fifo");
  EXPECT_EQ(fifo.status, 0) << fifo.output;
  EXPECT_EQ(readFile(dir + "/got.html"), want);

  // A write cut short (the file size limit, SIGXFSZ ignored) leaves the old
  // page and no temporary, and says why.
  writeFile(dir + "/p.html", "old page\n");
  ShellResult cut = runShell(dir, "trap '' XFSZ; ulimit -f 10; '" + view + "' --output p.html " + round);
  EXPECT_EQ(cut.status, 2);
  EXPECT_EQ(cut.output, "korvo-view: cannot write \"p.html\": File too large\n");
  EXPECT_EQ(readFile(dir + "/p.html"), "old page\n");
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().rfind(".p.html", 0), std::string::npos) << entry.path();
}

// Standard output lost (a full device, a closed descriptor, a pipe with no
// reader and SIGPIPE ignored) is no success: korvo's rule, one line and 255.
TEST_F(ViewCli, LostStandardOutputIsNoSuccess) {
  const char* ways[] = {" >/dev/full", " >&-", " >&4"};
  for (const char* way : ways) {
    SCOPED_TRACE(way);
    ShellResult r = runShell(dir, "rm -f gone; mkfifo gone && exec 3<>gone 4>gone 3<&- && trap '' PIPE && '" + view +
                                      "' --output p.html imp.red" + way);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.output, "korvo-view: Output lost: a write to standard output failed\n");
    EXPECT_TRUE(exists("p.html"));
  }
}

// A round too long for the memory there is ends as korvo ends then, and
// leaves no page.
TEST_F(ViewCli, RoundBeyondMemoryEndsAsKorvoDoes) {
  if (sanitized) GTEST_SKIP() << "the sanitizers' shadow memory needs an unlimited address space";
  // The limit is in KiB, about 400 MB, and binds only this shell and what it starts. Two warriors
  // over 100000000 cycles can take up to 200 million turns.
  ShellResult limited =
      runShell(dir, "ulimit -v 400000; '" + view + "' --seed 1 -c 100000000 --output p.html imp.red imp.red");
  EXPECT_EQ(limited.status, 254);
  EXPECT_EQ(limited.output, "Out of memory\n");
  EXPECT_FALSE(exists("p.html"));
}

// Round N's outcome is what korvo's counters after N rounds add to those
// after N - 1: the recorded round is the one korvo plays.
TEST_F(ViewCli, OutcomeIsKorvosRound) {
  if (!view_test::haveHill()) GTEST_SKIP() << "the shared warriors are not at " << view_test::hill;
  const std::string& h = view_test::hill;
  // Counters from separate korvo runs are subtracted below, so each battle's options must make
  // every run play the same rounds.
  const std::string battles[] = {
      "-f '" + h + "asianflu.red' '" + h + "appleseed.red'",
      "-F 3000 '" + h + "coke.red' '" + h + "blanket.red'",
      "-f '" + h + "bomber.red' '" + h + "backimp.red'",
      "-f '" + h + "binarytree.red' '" + h + "bananasplit.red'",
  };
  // Gives korvo's four totals after that many rounds. Zero rounds gives zeros without a run, which
  // makes round 1 the difference from nothing.
  auto counters = [&](const std::string& battle, int rounds) {
    std::vector<int> c(4, 0);
    if (rounds == 0) return c;
    ShellResult r = runShell(dir, "'" + korvo + "' -b -k -r " + std::to_string(rounds) + " " + battle);
    std::sscanf(r.output.c_str(), "%d %d %d %d", &c[0], &c[1], &c[2], &c[3]);
    return c;
  };
  int wins = 0, ties = 0;
  for (const std::string& battle : battles) {
    ShellResult listing = runShell(dir, "'" + korvo + "' -r 0 " + battle);
    std::vector<std::string> names;
    // The 9 skipped characters are those of the search text, quote included: Program "Imp" yields
    // Imp. Names come in the order of the warriors, which the winner lookup relies on.
    for (size_t at = listing.output.find("Program \""); at != std::string::npos;
         at = listing.output.find("Program \"", at + 1))
      names.push_back(listing.output.substr(at + 9, listing.output.find('"', at + 9) - at - 9));
    ASSERT_EQ(names.size(), 2u) << listing.output;
    for (int round = 1; round <= 3; ++round) {
      SCOPED_TRACE(battle + " round " + std::to_string(round));
      const std::vector<int> before = counters(battle, round - 1), after = counters(battle, round);
      // -r stays at 3 because --round may not exceed it.
      ShellResult r = run("-r 3 --round " + std::to_string(round) + " --output p.html " + battle);
      ASSERT_EQ(r.status, 0) << r.output;
      const std::string lead = "Round " + std::to_string(round) + ": ";
      // Counters 0 and 2 rise when the first or second warrior wins. If counter 0 goes from 1 to 2
      // in this round, names[0] must be the winner; if neither moves, it was a tie.
      if (after[0] > before[0] || after[2] > before[2]) {
        const std::string& winner = names[after[0] > before[0] ? 0 : 1];
        EXPECT_EQ(r.output.rfind(lead + winner + " by ", 0), 0u) << r.output;
        EXPECT_NE(r.output.find(" wins after "), std::string::npos) << r.output;
        ++wins;
      } else {
        EXPECT_EQ(r.output.rfind(lead + "a tie, 2 warriors alive after ", 0), 0u) << r.output;
        ++ties;
      }
    }
  }
  // The battles were chosen so that both outcomes are seen.
  EXPECT_GT(wins, 0);
  EXPECT_GT(ties, 0);
}

// A full round of two hill warriors that tie after every cycle stays small.
TEST_F(ViewCli, FullRoundPageIsSmall) {
  if (!view_test::haveHill()) GTEST_SKIP() << "the shared warriors are not at " << view_test::hill;
  ShellResult r = run("--seed 5 --output p.html '" + view_test::hill + "coke.red' '" + view_test::hill +
                      "blanket.red'");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "Round 1: a tie, 2 warriors alive after 80000 cycles\np.html\n");
  // Two warriors over 80000 cycles take 160000 turns, so the limit allows about 62 bytes a turn,
  // the page's fixed parts included.
  EXPECT_LT(readFile(dir + "/p.html").size(), 10u * 1000 * 1000);
}

}  // namespace
