// Every terminal session shown in the README and the tutorial is run again and
// must print exactly what the document shows.
//
// A session is a ```console block: a line "$ command" (continued by lines
// starting with "> ") followed by its output; a console block that does not
// begin with a command goes on with the session before it, so a document may
// explain a debugger session between its commands. Commands run with bash in a
// scratch folder holding a copy of examples/, with ./build/korvo standing for
// the program under test. In a debugger session the text typed after each
// prompt is fed to standard input, and the terminal's echo of it is put back
// after each prompt of the real output before the comparison.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "shell.h"

namespace {

using namespace korvo::docs;

struct Session {
  std::string command;
  std::string output;  // as the document shows it, echo of typed lines included
};

std::vector<Session> sessionsOf(const std::string& markdown) {
  std::vector<Session> sessions;
  std::istringstream lines(markdown);
  std::string line;
  bool inBlock = false, continuing = false;
  while (std::getline(lines, line)) {
    if (!inBlock) {
      inBlock = line == "```console";
      continue;
    }
    if (line.rfind("```", 0) == 0) {
      inBlock = false;
    } else if (line.rfind("$ ", 0) == 0) {
      sessions.push_back({line.substr(2), ""});
      continuing = true;
    } else if (continuing && line.rfind("> ", 0) == 0) {
      sessions.back().command += "\n" + line.substr(2);
    } else if (!sessions.empty()) {
      continuing = false;
      sessions.back().output += line + "\n";
    }
  }
  return sessions;
}

// The prompts after which the debugger reads a line from the keyboard.
const char* const prompts[] = {"(cdb) ", " RET for more, q to quit, a for all "};

// Finds the next prompt at or after from; returns its end, or npos.
size_t nextPrompt(const std::string& text, size_t from) {
  size_t best = std::string::npos, end = std::string::npos;
  for (const char* prompt : prompts) {
    size_t at = text.find(prompt, from);
    if (at < best) best = at, end = at + std::string(prompt).size();
  }
  return end;
}

std::vector<std::string> typedLines(const std::string& shown) {
  std::vector<std::string> typed;
  for (size_t at = nextPrompt(shown, 0); at != std::string::npos; at = nextPrompt(shown, at)) {
    size_t eol = shown.find('\n', at);
    typed.push_back(shown.substr(at, eol - at));
    at = eol;
  }
  return typed;
}

std::string withEcho(const std::string& output, const std::vector<std::string>& typed) {
  std::string shown;
  size_t from = 0, next = 0;
  for (size_t at = nextPrompt(output, 0); at != std::string::npos && next < typed.size();
       at = nextPrompt(output, at)) {
    shown += output.substr(from, at - from) + typed[next++] + "\n";
    from = at;
  }
  return shown + output.substr(from);
}

void checkSessions(const std::string& document) {
  std::vector<Session> sessions = sessionsOf(readFile(std::string(KORVO_SOURCE_DIR) + "/" + document));
  ASSERT_FALSE(sessions.empty()) << document << " shows no console session";
  const std::regex program(R"((\.\./|\./)build/korvo)");
  // One folder for the whole document, so a later session sees the files an
  // earlier one wrote, as it would in the reader's shell.
  std::string dir = makeScratchDir();
  ASSERT_FALSE(dir.empty());
  ASSERT_EQ(std::system(("cp -R '" KORVO_SOURCE_DIR "/examples' '" + dir + "/'").c_str()), 0);
  for (const Session& session : sessions) {
    SCOPED_TRACE(document + ": $ " + session.command);
    std::vector<std::string> typed = typedLines(session.output);
    std::string input;
    for (const std::string& line : typed) input += line + "\n";
    std::string script = std::regex_replace(session.command, program, KORVO_BINARY) + "\n";
    ShellResult result = runShell(dir, script, input);
    EXPECT_EQ(withEcho(result.output, typed), session.output);
  }
  removeTree(dir);
}

TEST(Transcripts, ReadmeSessionsPrintWhatTheyShow) { checkSessions("README.md"); }

TEST(Transcripts, TutorialSessionPrintsWhatItShows) { checkSessions("docs/tutorial.md"); }

}  // namespace
