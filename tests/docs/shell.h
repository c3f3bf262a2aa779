// tests/docs/shell.h - what the documentation tests share: reading files,
// scratch folders and running a shell script with given input.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/files.h"

namespace korvo::docs {

using support::readFile;
using support::writeFile;

// A fresh folder under the system's temporary folder; empty on failure.
inline std::string makeScratchDir() {
  char name[] = "/tmp/korvo-docs-XXXXXX";
  return mkdtemp(name) ? std::string(name) : std::string();
}

inline void removeTree(const std::string& dir) {
  if (dir.rfind("/tmp/korvo-docs-", 0) == 0) std::system(("rm -rf '" + dir + "'").c_str());
}

struct ShellResult {
  int status = -1;     // the exit status of the script, as a shell sees it
  std::string output;  // standard output, then standard error
};

// Runs script with bash in dir, feeding it input on standard input. Standard
// error is kept apart and appended, so output order never depends on buffering.
inline ShellResult runShell(const std::string& dir, const std::string& script,
                            const std::string& input = "") {
  writeFile(dir + "/.script", script);
  writeFile(dir + "/.stdin", input);
  std::string command = "cd '" + dir + "' && bash .script < .stdin > .stdout 2> .stderr";
  int raw = std::system(command.c_str());
  ShellResult result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.output = readFile(dir + "/.stdout") + readFile(dir + "/.stderr");
  return result;
}

// True when the shell finds the program on the PATH.
inline bool haveProgram(const char* name) {
  std::string command = std::string("command -v ") + name + " > /dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace korvo::docs
