// tests/asm/asm_fixture.h - assembling sources from temporary files with
// fresh state, capturing what the assembler prints, and showing the code as
// text so that expectations read like Redcode.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <unistd.h>
#include <vector>

#include "asm/assemble.h"
#include "asm/evaluate.h"
#include "asm/state.h"
#include "base/settings.h"
#include "base/status.h"
#include "sim/core.h"
#include "sim/simulate.h"

namespace korvo::assembler::testing {

// "MOV.I $0, $1" with the stored (normalized) numbers.
inline std::string cellText(const sim::Instruction& c) {
  std::string s = sim::opcodeName(c.opcode / 8);
  s += ".";
  s += sim::modifierNames[c.opcode % 8];
  s += " ";
  s += sim::extModeChars[c.aMode];
  s += std::to_string(c.aValue) + ", ";
  s += sim::extModeChars[c.bMode];
  s += std::to_string(c.bValue);
  return s;
}

inline std::vector<std::string> codeOf(const sim::Warrior& w) {
  std::vector<std::string> code;
  for (int32_t i = 0; i < w.codeLength && i < int32_t(w.instructions.size()); ++i)
    code.push_back(cellText(w.instructions[i]));
  return code;
}


inline std::string writeTemp(const std::string& contents) {
  char path[] = "/tmp/korvo-asm-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return {};
  size_t done = 0;
  while (done < contents.size()) {
    ssize_t n = write(fd, contents.data() + done, contents.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  close(fd);
  return path;
}

struct Result {
  int status = 0;
  std::string err;
  std::string out;
  const sim::Warrior* warrior = nullptr;
  std::vector<std::string> code() const { return codeOf(*warrior); }
};

// What one assembly works on: the settings, the registers and the warriors
// (with the battle fields the directives set).
struct AsmValues {
  base::Settings options;
  Registers registers;
  sim::SimState simState;
};

// A fresh assembler on fresh values for every test; the test body calls its
// members as the assembler's own code does.
class AsmTest : public ::testing::Test, protected AsmValues, protected Assembler {
 protected:
  AsmTest()
      : Assembler(AsmValues::options, AsmValues::registers, AsmValues::simState.warriors.data(),
                  &AsmValues::simState.moveable) {}
  using AsmValues::options;
  using AsmValues::registers;

  void SetUp() override { resetAll(); }
  void TearDown() override {
    for (const std::string& p : files) unlink(p.c_str());
    asmState = AsmState{};
  }

  void resetAll() {
    asmState = AsmState{};
    simState = sim::SimState{};
    options = base::Settings{};
    options.WARRIORS = 1;
    options.MINDISTANCE = 100;
    runStatus = 0;
    clearRegisters();
    definePredefined();
  }

  // Assembles source as warrior index from a temporary file.
  Result assemble(const std::string& source, int index = 0) {
    std::string path = writeTemp(source);
    files.push_back(path);
    return assembleNamed(path, index);
  }

  Result assembleNamed(const std::string& name, int index = 0) {
    Result r;
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    r.status = assembleFile(name.c_str(), index);
    r.out = ::testing::internal::GetCapturedStdout();
    r.err = ::testing::internal::GetCapturedStderr();
    r.warrior = &simState.warriors[index];
    return r;
  }

  // Runs body and returns the status an abort left it with (0: none) and what
  // it printed on standard error.
  template <class F>
  std::pair<int, std::string> aborted(F&& body) {
    int status = 0;
    ::testing::internal::CaptureStderr();
    try {
      body();
    } catch (const base::Abort& end) {
      status = end.status;
    }
    return {status, ::testing::internal::GetCapturedStderr()};
  }

  // Sets standard input to the given text for warriors read from it.
  void setStdin(const std::string& text) {
    std::string path = writeTemp(text);
    files.push_back(path);
    ASSERT_NE(std::freopen(path.c_str(), "rb", stdin), nullptr);
  }

  std::vector<std::string> files;
};

}  // namespace korvo::assembler::testing
