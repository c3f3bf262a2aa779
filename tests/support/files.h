// tests/support/files.h - whole files in and out, as the tests compare them.
#pragma once
#include <fstream>
#include <sstream>
#include <string>

namespace korvo::support {

// The bytes of the file; "" when it cannot be read.
inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace korvo::support
