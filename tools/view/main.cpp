// view/main.cpp - korvo-view: korvo's options and warriors, one round
// recorded, one page written.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/output_file.h"
#include "korvo/program.h"
#include "messages/messages.h"
#include "view/page.h"
#include "view/recorder.h"

namespace {

using namespace korvo;

int refuse(const char* text) {
  std::fputs(text, stderr);
  return STATUS_SETTINGS;
}

int cannotWrite(const std::string& path, int error) {
  std::fprintf(stderr, msg::view::cannotWrite, path.c_str(), std::strerror(error));
  return STATUS_SETTINGS;
}

// Our own words: taken out before korvo's parser sees the rest.
struct ViewArguments {
  std::string output;
  bool haveOutput = false;
  int64_t round = 1;
  bool haveRound = false;
  int64_t seed = -1;
  bool haveSeed = false;
  bool hideCode = false;
  // Points into argv and copies nothing. The program name comes first, and run adds the closing
  // null pointer.
  std::vector<char*> korvoArgs;
};

// Only digits pass, so signs and spaces are refused. The limit of ten digits keeps std::stoll from
// throwing, and 9999999999 then fails the range check.
bool readCount(const char* text, int64_t min, int64_t& value) {
  const std::size_t n = std::strlen(text);
  if (n == 0 || n > 10 || std::strspn(text, "0123456789") != n) return false;
  value = std::stoll(text);
  return value >= min && value <= 2147483647;
}

int splitArguments(int argc, char** argv, ViewArguments& args) {
  args.korvoArgs.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--hide-code") {
      args.hideCode = true;
      continue;
    }
    if (word != "--output" && word != "--round" && word != "--seed") {
      args.korvoArgs.push_back(argv[i]);
      continue;
    }
    char text[600];
    if (i + 1 == argc) {
      std::snprintf(text, sizeof text, msg::view::missingValue, word.c_str());
      return refuse(text);
    }
    const char* value = argv[++i];
    bool& given = word == "--output" ? args.haveOutput : word == "--round" ? args.haveRound : args.haveSeed;
    if (given) {
      std::snprintf(text, sizeof text, msg::view::givenTwice, word.c_str());
      return refuse(text);
    }
    given = true;
    if (word == "--output") {
      args.output = value;
      if (args.output.empty()) {
        std::snprintf(text, sizeof text, msg::view::missingValue, word.c_str());
        return refuse(text);
      }
      continue;
    }
    const int64_t min = word == "--round" ? 1 : 0;
    int64_t& target = word == "--round" ? args.round : args.seed;
    if (!readCount(value, min, target)) {
      std::snprintf(text, sizeof text, msg::view::badNumber, word.c_str(), static_cast<long long>(min),
                    2147483647LL, std::string(value).substr(0, 40).c_str());
      return refuse(text);
    }
  }
  return 0;
}

int run(int argc, char** argv) {
  switch (soleArgument(argc, argv)) {
    case SOLE_HELP:
      std::fputs(msg::view::help, stdout);
      return 0;
    case SOLE_VERSION:
      printVersion("korvo-view");
      return 0;
    default:
      break;
  }
  ViewArguments args;
  if (const int status = splitArguments(argc, argv, args); status != 0) return status;
  args.korvoArgs.push_back(nullptr);
  // The run this program sets up and plays, as korvo's own.
  ProgramRun run;
  // As korvo: a -Q read before the error still chooses the status.
  if (const int status = run.readCommandLine(int(args.korvoArgs.size()) - 1, args.korvoArgs.data());
      status != 0) {
    std::fflush(nullptr);
    return run.queryStatus(status);
  }
  const Settings o = run.settings();
  if (run.option('o') != 0) return refuse(msg::view::sortRefused);
  if (run.option('e') != 0) return refuse(msg::view::debuggerRefused);
  if (!args.haveOutput) return refuse(msg::view::noOutput);
  if (args.round > o.ROUNDS) {
    char text[200];
    std::snprintf(text, sizeof text, msg::view::roundBeyond, static_cast<long long>(args.round), o.ROUNDS);
    return refuse(text);
  }
  // Refused before the round is played, not after.
  if (const int error = tools::checkOutput(args.output); error != 0) return cannotWrite(args.output, error);

  if (const int status = run.assembleAll(); status != 0) run.finish(status);
  if (args.haveSeed) run.giveSeed(int32_t(args.seed));
  view::Encoder encoder(args.hideCode);
  if (const int status = view::playRecorded(run, args.round, encoder); status != 0) run.finish(status);
  const view::PageInput input = view::pageInput(run, args.round, encoder);
  const std::string text = view::buildPage(input);
  // The old page stays until the new one is whole; a Ctrl-C meanwhile waits
  // for the rename, so no temporary is left behind either.
  sigset_t interrupt, before;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigprocmask(SIG_BLOCK, &interrupt, &before);
  const int error = tools::writeOutput(args.output, text);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (error != 0) return cannotWrite(args.output, error);
  std::printf("%s\n", input.outcome.c_str());
  std::printf(msg::view::pagePath, args.output.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A long round of many warriors makes a long stream; running out of room
  // for it ends as korvo ends when memory runs out.
  korvo::tools::holdClosedStreams();
  int status;
  try {
    status = run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs(korvo::msg::sim::outOfMemory, stderr);
    status = korvo::STATUS_NO_MEMORY;
  } catch (const std::length_error&) {
    std::fputs(korvo::msg::sim::outOfMemory, stderr);
    status = korvo::STATUS_NO_MEMORY;
  }
  // As korvo: a page whose outcome and path never reached the reader is no success.
  if (korvo::tools::outputLost(korvo::msg::view::lead) && status == 0) status = korvo::tools::LOST_OUTPUT_STATUS;
  return status;
}
