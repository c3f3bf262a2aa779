// tests/cdb/session_support.h - a debugger with its input and screen in
// scratch files, so a test feeds a command script and reads what was shown.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "asm/evaluate.h"
#include "cdb/debugger.h"

namespace korvo::cdb::testing {

inline std::string fileText(std::FILE* file) {
  std::string text;
  std::fflush(file);
  std::rewind(file);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  return text;
}

// The loop counts and ranges go through the shared evaluator.
inline bool evaluatorReady() {
  int32_t value = 0;
  return assembler::evaluate("2+3", value) == 0 && value == 5;
}

class CdbSession : public ::testing::Test {
 public:
  void SetUp() override {
    cdbState = CdbState{};
    screen_ = std::tmpfile();
    ASSERT_NE(screen_, nullptr);
    cdbState.output = screen_;
  }
  void TearDown() override {
    if (cdbState.logFile != nullptr) std::fclose(cdbState.logFile);
    cdbState = CdbState{};
    if (input_ != nullptr) std::fclose(input_);
    std::fclose(screen_);
  }
  // A fresh debugger state; the input and screen files stay.
  void reset() {
    if (cdbState.logFile != nullptr) std::fclose(cdbState.logFile);
    cdbState = CdbState{};
    cdbState.output = screen_;
    cdbState.input = input_;
  }
  void feed(const std::string& script) {
    if (input_ != nullptr) std::fclose(input_);
    input_ = std::tmpfile();
    ASSERT_NE(input_, nullptr);
    std::fputs(script.c_str(), input_);
    std::rewind(input_);
    cdbState.input = input_;
  }
  // Everything shown so far; the screen starts empty again afterwards.
  std::string screen() {
    std::string text = fileText(screen_);
    std::fclose(screen_);
    screen_ = std::tmpfile();
    cdbState.output = screen_;
    return text;
  }
  std::FILE* input_ = nullptr;
  std::FILE* screen_ = nullptr;
};

}  // namespace korvo::cdb::testing
