// driver/program.cpp - korvo's run on the public face. It lives beside the
// run it hands out, which is the program's own: the library's floor (src/lib)
// reaches nothing of the program.
#include "korvo/program.h"

#include <cstdio>
#include <memory>

#include "asm/assemble.h"
#include "base/status.h"
#include "driver/console.h"
#include "driver/program_run.h"
#include "lib/record_link.h"
#include "lib/settings_link.h"
#include "messages/messages.h"
#include "report/results.h"

namespace korvo {

namespace {

// The engine's and assembler's failures end their step with its status, as
// in korvo; here the caller gets the status instead of the process ending.
template <class Body>
int caught(Body body) {
  // Only base::Abort becomes a status; any other exception, std::bad_alloc for one, passes on to
  // the caller.
  try {
    return body();
  } catch (const base::Abort& end) {
    return end.status;
  }
}

}  // namespace

SoleArgument soleArgument(int argc, char** argv) {
  switch (driver::soleArgument(argc, argv)) {
    case driver::SOLE_HELP: return SOLE_HELP;
    case driver::SOLE_VERSION: return SOLE_VERSION;
    default: return SOLE_NONE;
  }
}

void printVersion(const char* program) { driver::printVersion(program); }

ProgramRun::ProgramRun() : run_(std::make_unique<Run>()) {}
// Defaulted here, where Run is a complete type, because unique_ptr cannot delete an incomplete
// one.
ProgramRun::~ProgramRun() = default;

int ProgramRun::readCommandLine(int argc, char** argv) {
  return caught([&] {
    // The parser lives for this call only; what it reads stays in run_, which it fills through
    // references.
    driver::OptionParser parser(run_->options, run_->simState.warriors.data(), run_->registers);
    return parser.parseOptions(argc, argv);
  });
}

Settings ProgramRun::settings() const {
  Settings s;
  // Each row pairs a member of the public Settings with its inner counterpart; a setting without a
  // row keeps its default, apart from the formula copied below.
  for (const lib::Carried& c : lib::CARRIED) s.*c.outer = run_->options.*c.inner;
  s.scoreFormula = run_->options.scoreFormula;
  return s;
}

int32_t ProgramRun::option(char letter) const {
  const base::Field* f = base::fieldByLetter(letter);
  // A result of 0 can be the option's value, an unknown letter or an option that holds no number.
  return f != nullptr && f->number != nullptr ? run_->options.*f->number : 0;
}

int ProgramRun::assemble(int warrior) {
  return caught([&] {
    sim::SimState& simState = run_->simState;
    if (run_->assembler == nullptr)
      run_->assembler = std::make_unique<assembler::Assembler>(run_->options, run_->registers,
                                                               simState.warriors.data(), &simState.moveable);
    // The index is not checked here, and the source name must already have been set by
    // readCommandLine.
    return run_->assembler->assembleFile(simState.warriors[size_t(warrior)].sourceName.c_str(), warrior);
  });
}

int ProgramRun::assembleAll() {
  const base::Settings& o = run_->options;
  int status = 0;
  // The first failure ends the loop, so later warriors stay unassembled.
  for (int i = 0; i < o.WARRIORS && status == 0; ++i) status = assemble(i);
  // A length equal to CORESIZE passes: with a core of 80, 80 instructions fit and 81 give
  // EXIT_OPTIONS.
  if (status == 0 && o.WARRIORS == 1 && run_->simState.warriors[0].codeLength > o.CORESIZE) {
    std::fputs(msg::driver::coreTooSmall, stderr);
    status = driver::EXIT_OPTIONS;
  }
  return status;
}

void ProgramRun::giveSeed(int32_t seed) {
  run_->simState.seedGiven = true;
  run_->simState.givenSeed = seed;
}

int ProgramRun::runAll() {
  return caught([&] {
    // This assembles the warriors itself with an assembler of its own, so assembleAll need not
    // come first. A nonzero runStatus from an earlier call makes it return at once with that
    // status.
    driver::runAll(*run_);
    return run_->runStatus;
  });
}

int ProgramRun::record(int64_t round, RoundObserver& observer) {
  return caught([&] { return lib::playRecorded(run_->simState, run_->options, round, observer); });
}

const std::string& ProgramRun::name(int warrior) const { return run_->simState.warriors[size_t(warrior)].name; }
const std::string& ProgramRun::author(int warrior) const {
  return run_->simState.warriors[size_t(warrior)].author;
}
int32_t ProgramRun::processes(int warrior) const {
  return run_->simState.warriors[size_t(warrior)].processCount;
}

int ProgramRun::queryStatus(int code) const {
  // A negative queryValue means no query was asked for, so the code stands.
  if (run_->options.queryValue < 0) return code;
  return report::Report(run_->options, run_->registers, run_->simState.warriors.data()).queryStatus();
}

// Does not return: std::exit ends the process without destroying this object if it is a local of
// the caller.
void ProgramRun::finish(int code) { driver::finish(*run_, code); }

}  // namespace korvo
