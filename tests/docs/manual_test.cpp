// The manual page must render without complaint and describe every option the
// program accepts and every debugger command, with the words that select it.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "shell.h"

namespace {

using namespace korvo::docs;

const std::string manualPath = std::string(KORVO_SOURCE_DIR) + "/docs/korvo.1";

class ManualPage : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = makeScratchDir();
    ASSERT_FALSE(dir.empty());
    // groff first: it can report every warning; man -l renders the same page.
    if (haveProgram("groff")) {
      ShellResult lint = runShell(dir, "groff -man -Tutf8 -ww -z '" + manualPath + "'");
      EXPECT_EQ(lint.status, 0);
      EXPECT_EQ(lint.output, "") << "the page draws warnings";
      rendered = runShell(dir, "groff -man -Tutf8 -P-cbou '" + manualPath + "'").output;
    } else if (haveProgram("man")) {
      rendered = runShell(dir, "MANWIDTH=80 man -l '" + manualPath + "' | col -b").output;
    } else {
      GTEST_SKIP() << "neither groff nor man is installed";
    }
    ASSERT_NE(rendered.find("NAME"), std::string::npos);
  }
  void TearDown() override { removeTree(dir); }

  // The rendered text of a section, from its heading to the next one.
  std::string section(const std::string& name) const {
    size_t from = rendered.find("\n" + name + "\n");
    if (from == std::string::npos) return "";
    std::smatch next;
    std::string rest = rendered.substr(from + name.size() + 2);
    if (std::regex_search(rest, next, std::regex("\n[A-Z]"))) rest.resize(next.position(0) + 1);
    return rest;
  }

  // The paragraph of an entry of the section whose first line starts with
  // head; a paragraph starts after a blank line, so wrapped text never counts.
  std::string entry(const std::string& sectionName, const std::string& head) const {
    std::string text = "\n\n";
    text += section(sectionName);
    std::smatch found;
    if (!std::regex_search(text, found, std::regex("\n\n {5,}" + head))) return "";
    size_t from = found.position(0) + 2;
    size_t to = text.find("\n\n", from);
    return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
  }

  std::string dir;
  std::string rendered;
};

std::string escapeForRegex(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

TEST_F(ManualPage, DescribesEveryOptionWithItsDefault) {
  // The options of the table, and whatever else the usage screen shows, so a
  // new option cannot ship undocumented.
  std::set<char> letters;
  for (char c : std::string("rsbcVpkl8dfFo=eQ@")) letters.insert(c);
  ShellResult usage = runShell(dir, std::string("'") + KORVO_BINARY + "' 2>&1");
  std::map<char, std::string> defaults;  // from "[8000]" in the usage text
  std::regex row(R"(  -(.) [#$ ] ([^\[\n]*?)(\[([^\]]*)\])?\s*(?=  -|\n))");
  for (std::sregex_iterator it(usage.output.begin(), usage.output.end(), row), end; it != end; ++it) {
    char letter = (*it)[1].str()[0];
    letters.insert(letter);
    if ((*it)[4].matched) defaults[letter] = (*it)[4].str();
  }
  for (char letter : letters) {
    SCOPED_TRACE(std::string("option -") + letter);
    std::string text = entry("OPTIONS", escapeForRegex(std::string("-") + letter) + "( |\n)");
    EXPECT_NE(text, "") << "no entry in OPTIONS";
    if (defaults.count(letter)) {
      EXPECT_NE(text.find("default " + defaults[letter]), std::string::npos) << text;
    }
  }
  // The warrior forms of the command line.
  EXPECT_NE(entry("OPTIONS", "-( |\n)"), "");
  EXPECT_NE(entry("OPTIONS", "N-( |\n)"), "");
}

TEST_F(ManualPage, DescribesEveryDebuggerCommandWithTheWordsThatSelectIt) {
  struct Command {
    const char* name;
    std::vector<const char*> words;
  };
  const Command commands[] = {
      {"calc", {"ca", "cal"}},         {"clear", {"cl", "cle", "cls"}},
      {"continue", {"c", "co", "con"}}, {"echo", {"ec", "ech"}},
      {"edit", {"e", "ed", "edi"}},    {"execute", {"ex", "exe", "x", "xe", "xec"}},
      {"fill", {"f", "fi", "fil"}},    {"go", {"g", "go"}},
      {"has", {}},                     {"help", {"h", "he", "hel"}},
      {"if", {}},                      {"list", {"l", "li", "lis"}},
      {"macro", {"m", "ma", "mac"}},   {"moveable", {"mo", "mov"}},
      {"pqueue", {"pq", "pqu"}},       {"progress", {"p", "pr", "pro"}},
      {"quit", {"q", "qu", "qui"}},    {"registers", {"r", "re", "reg"}},
      {"reset", {"res"}},              {"search", {"se", "sea"}},
      {"shell", {"sh", "she"}},        {"skip", {"sk", "ski"}},
      {"step", {"s", "st", "ste"}},    {"thread", {"th", "thr"}},
      {"trace", {"t", "tr", "tra"}},   {"untrace", {"u", "un", "unt"}},
      {"write", {"w", "wr", "wri"}},   {"wqueue", {"wq", "wqu"}},
  };
  for (const Command& command : commands) {
    SCOPED_TRACE(command.name);
    std::string text = entry("DEBUGGER", std::string(command.name) + "( |\n)");
    ASSERT_NE(text, "") << "no entry under Commands";
    std::string firstLine = text.substr(0, text.find('\n'));
    for (const char* word : command.words) {
      std::regex listed(std::string("[(, ]") + word + "[,)]");
      EXPECT_TRUE(std::regex_search(firstLine, listed)) << word << " missing in: " << firstLine;
    }
  }
  // The command language beyond single commands, and the macro file.
  for (const char* topic : {"Ranges", "Views", "Chains and loops", "Macros"}) {
    EXPECT_NE(section("DEBUGGER").find(std::string("\n   ") + topic + "\n"), std::string::npos)
        << topic;
  }
  EXPECT_NE(entry("FILES", "korvo\\.mac"), "") << "korvo.mac missing under FILES";
}

TEST_F(ManualPage, ListsTheExitStatuses) {
  std::string text = "\n";
  text += section("EXIT STATUS");
  for (const char* status : {"0", "2", "3", "4", "255", "254"}) {
    EXPECT_TRUE(std::regex_search(text, std::regex(std::string("\n {7}") + status + " +")))
        << "status " << status;
  }
}

}  // namespace
