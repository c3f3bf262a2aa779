// tests/lib/run_korvo.h - runs the korvo program, so that the library's values
// can be held against what the program prints for the same warriors.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../docs/shell.h"

namespace korvo::testing_lib {

struct Run {
  int status = -1;
  std::string out, err;
};

// A fresh folder of its own; removed by the destructor.
class Scratch {
 public:
  Scratch() {
    char name[] = "/tmp/korvo-lib-XXXXXX";
    if (mkdtemp(name) != nullptr) dir_ = name;
  }
  ~Scratch() {
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::string& dir() const { return dir_; }
  std::string file(const std::string& name, const std::string& text) const {
    const std::string path = dir_ + "/" + name;
    docs::writeFile(path, text);
    return path;
  }

 private:
  std::string dir_;
};

// The program with these arguments, standard input empty.
inline Run runKorvo(const Scratch& scratch, const std::vector<std::string>& args) {
  Run run;
  const std::string out = scratch.dir() + "/.out", err = scratch.dir() + "/.err";
  const pid_t child = fork();
  if (child == 0) {
    if (!std::freopen("/dev/null", "rb", stdin) || !std::freopen(out.c_str(), "wb", stdout) ||
        !std::freopen(err.c_str(), "wb", stderr))
      _exit(125);
    std::vector<char*> argv = {const_cast<char*>(KORVO_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(KORVO_BINARY, argv.data());
    _exit(124);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = docs::readFile(out);
  run.err = docs::readFile(err);
  return run;
}

// What follows the usage screen in the program's standard error.
inline std::string afterUsage(const std::string& err) {
  const std::string end = "  -@ $ Read options from file $\n";
  const size_t at = err.find(end);
  return at == std::string::npos ? err : err.substr(at + end.size());
}

}  // namespace korvo::testing_lib
