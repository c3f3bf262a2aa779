// fuzz/merge.cpp - korvo-hill's reading of partials and their merge. The input
// is up to four files, split at the byte 0x1e (which JSON has no use for).
// Whatever a file holds, a file that is read back must write out as a partial
// that reads back to the same bytes, and the merge of the files must either
// name its refusal or give a hill that does the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common.h"
#include "hill/merge.h"
#include "hill/reports.h"

using namespace korvo;

namespace {

// The partial written from a hill that was read reads back to itself.
void checkRoundTrip(const hill::Hill& read) {
  const std::string written = hill::hillJson(read);
  const hill::Loaded again = hill::readPartial(written, "again.json");
  if (!again.error.empty() || hill::hillJson(again.hill) != written) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::enterScratch(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> paths;
  for (size_t start = 0; start <= input.size() && paths.size() < 4;) {
    size_t end = input.find('\x1e', start);
    if (end == std::string::npos) end = input.size();
    const std::string part = input.substr(start, end - start);
    const std::string name = "part" + std::to_string(paths.size()) + ".json";
    paths.push_back(fuzz::writeScratch(name.c_str(), reinterpret_cast<const uint8_t*>(part.data()), part.size()));
    const hill::Loaded loaded = hill::readPartial(part, name);
    if (loaded.error.empty()) checkRoundTrip(loaded.hill);
    else if (loaded.error.find(name) == std::string::npos) __builtin_trap();  // every refusal names its file
    start = end + 1;
  }
  const hill::Loaded merged = hill::mergePartials(paths);
  if (merged.error.empty()) checkRoundTrip(merged.hill);
  return 0;
}
