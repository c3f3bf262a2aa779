// fuzz/options.cpp - option parsing from a parameter file or from command-line
// arguments. The first byte chooses: even, the rest is the parameter file "p"
// read through -@ p; odd, the rest is the argument list, one argument a line
// (and also the file "p", so -@ p inside it reads the same text). Standard
// input holds the same text for -@ -.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common.h"
#include "driver/options.h"
#include "driver/run.h"

using namespace korvo;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::enterScratch(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  bool fromArguments = data[0] & 1;
  std::string text = fuzz::confined(data + 1, size - 1);
  std::string path = fuzz::writeScratch("p", reinterpret_cast<const uint8_t*>(text.data()),
                                        text.size());
  fuzz::redirectStdin(path);

  std::vector<std::string> words = {"korvo"};
  if (fromArguments) {
    size_t start = 0;
    while (start < text.size() && words.size() < 64) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      words.push_back(text.substr(start, end - start));
      start = end + 1;
    }
  } else {
    words.insert(words.end(), {"-@", "p"});
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  auto run = std::make_unique<driver::Run>();
  driver::OptionParser parser(run->options, run->simState.warriors.data(), run->registers);
  int result = parser.parseOptions(static_cast<int>(words.size()), argv.data());
  if (result != 0 && result != 2) __builtin_trap();
  return 0;
}
