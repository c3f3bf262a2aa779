// play/exports.cpp - what the page's worker calls: korvo's own run, on korvo's
// own argument words, with its two streams caught in files for the page.
//
// Every call takes the words of a korvo command line (the worker writes the
// warriors' sources as files beside them), so options, diagnostics and
// results are korvo's byte for byte: the same parser, assembler, engine and
// report, reached as the korvo program reaches them. What korvo would print
// on standard output lands in /out/stdout, standard error in /out/stderr.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "asm/assemble.h"
#include "base/status.h"
#include "driver/options.h"
#include "driver/run.h"
#include "messages/messages.h"
#include "sim/simulate.h"
#include "view/page.h"
#include "view/recorder.h"

namespace {

using namespace korvo;

// The streams are emptied at the start of every call, so each call's files
// hold that call's output alone.
void catchStreams() {
  std::fflush(nullptr);
  if (std::freopen("/out/stdout", "w", stdout) == nullptr || std::freopen("/out/stderr", "w", stderr) == nullptr)
    std::abort();
}

// The end of a call as finish ends korvo's run, short of ending the process:
// the page goes on to the next call.
int settle(int status) {
  std::fflush(nullptr);
  return status;
}

bool writeFile(const char* path, const std::string& text) {
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && written;
}

template <typename Body>
int guarded(Body body) {
  catchStreams();
  try {
    return settle(body());
  } catch (const base::Abort& end) {
    return settle(end.status);
  } catch (const std::bad_alloc&) {
    std::fputs(msg::sim::outOfMemory, stderr);
    return settle(driver::EXIT_NO_MEMORY);
  } catch (const std::length_error&) {
    std::fputs(msg::sim::outOfMemory, stderr);
    return settle(driver::EXIT_NO_MEMORY);
  }
}

// Options parsed into a fresh run; with -Q read before an error the query
// chooses the status, as in korvo.
int parse(driver::Run& run, int argc, char** argv) {
  driver::OptionParser parser(run.options, run.simState.warriors.data(), run.registers);
  return parser.parseOptions(argc, argv);
}

void giveSeed(driver::Run& run, int64_t seed) {
  if (seed < 0) return;
  run.simState.seedGiven = true;
  run.simState.givenSeed = int32_t(seed);
}

}  // namespace

extern "C" {

// The options, then the one warrior `warrior` (0-based) assembled as korvo
// assembles it in that run: what the editor shows under that warrior's text.
int korvo_play_check(int argc, char** argv, int warrior) {
  return guarded([&] {
    auto run = std::make_unique<driver::Run>();
    if (const int status = parse(*run, argc, argv); status != 0) return status;
    if (warrior < 0 || warrior >= run->options.WARRIORS) return 0;
    assembler::Assembler assembler(run->options, run->registers, run->simState.warriors.data(),
                                   &run->simState.moveable);
    return assembler.assembleFile(run->simState.warriors[warrior].sourceName.c_str(), warrior);
  });
}

// korvo's whole run: listings, the rounds, the report. seed (-1: none) takes
// the place of the time of day, which korvo would read otherwise.
int korvo_play_run(int argc, char** argv, double seed) {
  return guarded([&] {
    auto run = std::make_unique<driver::Run>();
    if (const int status = parse(*run, argc, argv); status != 0) return status;
    giveSeed(*run, int64_t(seed));
    driver::runAll(*run);
    return run->runStatus;
  });
}

// korvo-view's recording of round `round` of the same run: /out/header.json
// and /out/stream.b64 are what its page embeds, /out/stdout its outcome line.
int korvo_play_record(int argc, char** argv, int round, double seed) {
  return guarded([&] {
    auto run = std::make_unique<driver::Run>();
    if (const int status = parse(*run, argc, argv); status != 0) return status;
    const driver::Options& o = run->options;
    sim::SimState& simState = run->simState;
    if (round < 1 || round > o.ROUNDS) {
      std::fprintf(stderr, msg::view::roundBeyond, static_cast<long long>(round), o.ROUNDS);
      return int(driver::EXIT_OPTIONS);
    }
    assembler::Assembler assembler(o, run->registers, simState.warriors.data(), &simState.moveable);
    for (int i = 0; i < o.WARRIORS; ++i)
      if (const int status = assembler.assembleFile(simState.warriors[i].sourceName.c_str(), i); status != 0)
        return status;
    if (o.WARRIORS == 1 && simState.warriors[0].codeLength > o.CORESIZE) {
      std::fputs(msg::driver::coreTooSmall, stderr);
      return int(driver::EXIT_OPTIONS);
    }
    giveSeed(*run, int64_t(seed));
    view::Encoder encoder(simState, o);
    if (const int status = view::playRecorded(simState, o, round, encoder); status != 0) return status;
    const view::PageInput input = view::pageInput(simState, o, round, encoder);
    if (!writeFile("/out/header.json", view::headerJson(input)) ||
        !writeFile("/out/stream.b64", view::base64(encoder.bytes())))
      throw std::bad_alloc();
    std::printf("%s\n", input.outcome.c_str());
    return 0;
  });
}

}  // extern "C"
