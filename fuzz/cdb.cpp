// fuzz/cdb.cpp - the debugger's command input and interpreter on a small
// battle: two short warriors, a small core and few cycles, entered before the
// first instruction (-e), with every command read from the input. Each input
// starts in a fresh scratch folder holding the two warriors and a macro file;
// a '/' in the input becomes '_', so every file a command names (log file,
// macro files) lies in that folder. The shell command is disabled in the fuzz
// build, and the number of links one input may run is limited there, since a
// chain loop that reads no input repeats for as long as its user lets it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common.h"
#include "driver/options.h"
#include "driver/run.h"

using namespace korvo;

namespace {

const char imp[] =
    ";name imp\n;assert 1\nstart spl 2\n mov.i 0, 1\n jmp -1, <-5\n dat #0, #0\n end start\n";
const char dwarf[] =
    ";name dwarf\n;assert 1\n;trace\nloop add.ab #4, bomb\n mov.i bomb, @bomb\n"
    ";break\n jmp loop\nbomb dat #0, #0\n";
const char macros[] =
    "step3=s~s~s\nshow = r~pq~wq off\nloop=!!~s~if A~!5\nrec=m rec\n"
    "fill5=f 10,14~dat #1, #2\nlong=echo this line is far too long to be kept whole as the body of a macro\n.\n";

void writeText(const char* name, const char* text) {
  fuzz::writeScratch(name, reinterpret_cast<const uint8_t*>(text), std::char_traits<char>::length(text));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::enterScratch(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A fresh folder: files a previous input wrote (logs) must not change this run.
  for (const auto& entry : std::filesystem::directory_iterator(fuzz::scratchDir()))
    std::filesystem::remove_all(entry.path());
  writeText("imp.red", imp);
  writeText("dwarf.red", dwarf);
  writeText("korvo.mac", macros);
  const std::string commands = fuzz::confined(data, size);
  fuzz::redirectStdin(fuzz::writeScratch(
      "commands", reinterpret_cast<const uint8_t*>(commands.data()), commands.size()));

  const uint32_t hash = fuzz::inputHash(data, size);
  const char* cores[] = {"80", "800", "251", "61"};
  std::vector<std::string> words = {"korvo", "-e", "-r", "2", "-s", cores[hash & 3],
                                    "-c", "100", "-p", "16", "-l", "20", "-d", "20",
                                    "imp.red", "dwarf.red"};
  if ((hash >> 2) & 1) words.push_back("imp.red");  // three warriors: deaths stop too
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  auto run = std::make_unique<driver::Run>();
  driver::OptionParser parser(run->options, run->simState.warriors.data(), run->registers);
  run->runStatus = parser.parseOptions(static_cast<int>(words.size()), argv.data());
  if (run->runStatus != 0) __builtin_trap();  // the settings above are valid
  // A quit, or the link budget of the fuzz build, ends the run with status 4.
  driver::runAll(*run);
  return 0;
}
