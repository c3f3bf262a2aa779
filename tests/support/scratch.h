// tests/support/scratch.h - a fresh folder for one test, removed with it.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "support/files.h"

namespace korvo::support {

// Owns one folder from construction to destruction and resolves bare names inside it. When the
// folder cannot be made, dir_ stays empty, so ready() must hold before a path is used.
class Scratch {
 public:
  Scratch() {
    char name[] = "/tmp/korvo-test-XXXXXX";
    // mkdtemp fills in the X's in place, so name must be a writable array.
    if (mkdtemp(name) != nullptr) dir_ = name;
  }
  ~Scratch() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  bool ready() const { return !dir_.empty(); }
  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // Writes the file and gives its path.
  std::string write(const std::string& name, const std::string& text) const {
    writeFile(path(name), text);
    return path(name);
  }
  std::string read(const std::string& name) const { return readFile(path(name)); }
  bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

 private:
  std::string dir_;
};

}  // namespace korvo::support
