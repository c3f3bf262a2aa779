// Running out of memory while the options are read. This program replaces the
// global operator new so that a test can refuse every allocation from a given
// size on: the failure then comes at a chosen place, not by chance.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include "asm/evaluate.h"
#include "base/status.h"
#include "driver/options.h"
#include "sim/simulate.h"

namespace {

std::atomic<std::size_t> refusedFrom{std::numeric_limits<std::size_t>::max()};

void* allocate(std::size_t size) {
  if (size >= refusedFrom.load(std::memory_order_relaxed)) throw std::bad_alloc();
  void* p = std::malloc(size != 0 ? size : 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace korvo;
namespace fs = std::filesystem;

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A word longer than any allocation allowed, on the command line or in a
// parameter file: the usage screen, "Out of memory", and the status of every
// other place memory runs out (-2, which the process ends with as 254).
TEST(OptionsOutOfMemory, LongWordThatCannotBeHeld) {
  const fs::path dir = fs::temp_directory_path() / ("korvo-options-memory-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string word(200000, 'w');
  const std::string file = (dir / "long.par").string();
  std::ofstream(file) << "-r 3\n" << word << ".red\n";
  const std::string outer = (dir / "outer.par").string();
  std::ofstream(outer) << "-@ " << file << "\n";
  const std::vector<std::vector<std::string>> cases = {
      {"-r", "3", word + ".red"},
      {"-@", file},
      {"-@", outer},
  };
  for (const auto& given : cases) {
    SCOPED_TRACE(given[1]);
    std::vector<std::string> args = {"korvo"};
    args.insert(args.end(), given.begin(), given.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    driver::Options options;
    auto simState = std::make_unique<sim::SimState>();
    assembler::Registers registers;
    driver::OptionParser parser(options, simState->warriors.data(), registers);
    testing::internal::CaptureStderr();
    refusedFrom = 100000;
    const int status = parser.parseOptions(static_cast<int>(args.size()), argv.data());
    refusedFrom = std::numeric_limits<std::size_t>::max();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, base::STATUS_NO_MEMORY);
    EXPECT_TRUE(err.starts_with(msg::driver::credits)) << err;
    EXPECT_TRUE(endsWith(err, std::string(msg::driver::usageParameterFile) + msg::driver::outOfMemory)) << err;
    EXPECT_EQ(err.find("located"), std::string::npos) << err;
  }
  fs::remove_all(dir);
}

}  // namespace
