// fuzz/common.cpp - scratch folder and redirection for the targets.
#include "common.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>


namespace korvo::fuzz {

namespace {

// Empty until scratchDir succeeds, so it also marks whether the folder exists.
std::string folder;

void removeFolder() {
  std::error_code ignored;
  if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

}  // namespace

const std::string& scratchDir() {
  if (!folder.empty()) return folder;
  // mkdtemp overwrites the X's in place, so this must be a writable array.
  char name[] = "/tmp/korvo-fuzz-XXXXXX";
  if (mkdtemp(name) == nullptr || chdir(name) != 0) {
    std::perror("scratch folder");
    std::abort();
  }
  // Set before writeScratch runs, because that calls scratchDir again and would otherwise create
  // folder after folder.
  folder = name;
  std::atexit(removeFolder);
  redirectStdin(writeScratch("empty-input", nullptr, 0));
  return folder;
}

void enterScratch(int* argc, char*** argv) {
  static std::vector<std::string> kept;  // argv keeps pointing into these
  // At most argc - 1 strings are added, so the vector never reallocates and the pointers stored in
  // argv stay valid.
  kept.reserve(static_cast<size_t>(*argc));
  // Read before scratchDir changes the working directory.
  const std::string here = std::filesystem::current_path().string() + "/";
  const char* pathFlags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict="};
  for (int i = 1; i < *argc; ++i) {
    std::string arg = (*argv)[i];
    size_t at = std::string::npos;
    if (arg[0] != '-') at = 0;
    for (const char* flag : pathFlags) {
      if (arg.rfind(flag, 0) == 0) at = std::strlen(flag);
    }
    // From /work, "-dict=a.txt" has at = 6 and becomes "-dict=/work/a.txt"; "-runs=5" keeps npos
    // and is left alone.
    if (at == std::string::npos || at >= arg.size() || arg[at] == '/') continue;
    kept.push_back(arg.insert(at, here));
    (*argv)[i] = kept.back().data();
  }
  scratchDir();
}

std::string writeScratch(const char* name, const uint8_t* data, size_t size) {
  std::string path = scratchDir() + "/" + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  // With size 0 fwrite is skipped, so data may be null; fclose is checked because buffered bytes
  // may fail only there.
  if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size) ||
      std::fclose(file) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
  return path;
}

void redirectStdin(const std::string& path) {
  // Reopening also clears the end-of-file state left by an earlier input.
  if (std::freopen(path.c_str(), "rb", stdin) == nullptr) {
    std::perror(path.c_str());
    std::abort();
  }
}

std::string confined(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (char& c : text) {
    if (c == '/') c = '_';
  }
  return text;
}

uint32_t inputHash(const uint8_t* data, size_t size) {
  uint32_t hash = 2166136261u;
  // Unsigned arithmetic wraps modulo 2^32; an empty input returns the starting value, whose low
  // two bits are 1.
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  return hash;
}

}  // namespace korvo::fuzz
