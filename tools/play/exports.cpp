// play/exports.cpp - what the page's worker calls: korvo's own run, on korvo's
// own argument words, with its two streams caught in files for the page.
//
// Every call takes the words of a korvo command line (the worker writes the
// warriors' sources as files beside them), so options, diagnostics and
// results are korvo's byte for byte: the same parser, assembler, engine and
// report, reached through korvo's own run (korvo/program.h). What korvo would print
// on standard output lands in /out/stdout, standard error in /out/stderr.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "korvo/program.h"
#include "messages/messages.h"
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
  } catch (const std::bad_alloc&) {
    std::fputs(msg::sim::outOfMemory, stderr);
    return settle(STATUS_NO_MEMORY);
  } catch (const std::length_error&) {
    std::fputs(msg::sim::outOfMemory, stderr);
    return settle(STATUS_NO_MEMORY);
  }
}

void giveSeed(ProgramRun& run, int64_t seed) {
  if (seed >= 0) run.giveSeed(int32_t(seed));
}

}  // namespace

extern "C" {

// The options, then the one warrior `warrior` (0-based) assembled as korvo
// assembles it in that run: what the editor shows under that warrior's text.
int korvo_play_check(int argc, char** argv, int warrior) {
  return guarded([&] {
    ProgramRun run;
    if (const int status = run.readCommandLine(argc, argv); status != 0) return status;
    if (warrior < 0 || warrior >= run.settings().WARRIORS) return 0;
    return run.assemble(warrior);
  });
}

// korvo's whole run: listings, the rounds, the report. seed (-1: none) takes
// the place of the time of day, which korvo would read otherwise.
int korvo_play_run(int argc, char** argv, double seed) {
  return guarded([&] {
    ProgramRun run;
    if (const int status = run.readCommandLine(argc, argv); status != 0) return status;
    giveSeed(run, int64_t(seed));
    return run.runAll();
  });
}

// korvo-view's recording of round `round` of the same run: /out/header.json
// and /out/stream.b64 are what its page embeds, /out/stdout its outcome line.
int korvo_play_record(int argc, char** argv, int round, double seed) {
  return guarded([&] {
    ProgramRun run;
    if (const int status = run.readCommandLine(argc, argv); status != 0) return status;
    const int32_t rounds = run.settings().ROUNDS;
    if (round < 1 || round > rounds) {
      std::fprintf(stderr, msg::view::roundBeyond, static_cast<long long>(round), rounds);
      return int(STATUS_SETTINGS);
    }
    if (const int status = run.assembleAll(); status != 0) return status;
    giveSeed(run, int64_t(seed));
    view::Encoder encoder;
    if (const int status = view::playRecorded(run, round, encoder); status != 0) return status;
    const view::PageInput input = view::pageInput(run, round, encoder);
    if (!writeFile("/out/header.json", view::headerJson(input)) ||
        !writeFile("/out/stream.b64", view::base64(encoder.bytes())))
      throw std::bad_alloc();
    std::printf("%s\n", input.outcome.c_str());
    return 0;
  });
}

}  // extern "C"
