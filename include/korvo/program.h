// korvo/program.h - the korvo program's own run, step by step, for programs
// that take korvo's command line and must print what korvo prints: its
// option parser (usage screen and errors on standard error), one assembler
// for all warriors as korvo's run has (its diagnostics printed as korvo
// prints them), its rounds, its report and the status it ends with. Where
// korvo/korvo.h hands back values, this prints, as the program does.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "korvo/korvo.h"
#include "korvo/options.h"
#include "korvo/record.h"

namespace korvo {

class ProgramRun {
 public:
  ProgramRun();
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // Reads korvo's options and warriors' files from argv (argv[0] names the
  // program, argv[argc] is nullptr), as korvo reads them. Returns 0, or the
  // status after the usage screen and the error were printed (2; -2 when
  // memory ran out).
  int readCommandLine(int argc, char** argv);
  // What it read: the run parameters, and any option by its letter (a flag
  // is 0 or 1; -Q is -1 when not given).
  Settings settings() const;
  int32_t option(char letter) const;

  // Assembles one warrior (0-based) as korvo's run assembles it: an option
  // check's registers and the earlier warriors' assembly are where korvo
  // has them. Returns 0, or the status with the diagnostics printed.
  int assemble(int warrior);
  // Every warrior in order, then korvo's check that a lone warrior fits in
  // the core; the first failure's status.
  int assembleAll();

  // Takes the place of the time of day that seeds the placement series.
  void giveSeed(int32_t seed);
  // korvo's whole run after its options: assembly, listings, rounds, report.
  // Returns the status korvo's run ends with (before -Q).
  int runAll();
  // With every warrior assembled: plays the rounds before `round` as korvo
  // plays them, then that one turn by turn through the observer to its last
  // turn (never cut short by a certain tie), and stops there. Returns 0, or
  // the status with the engine's message printed.
  int record(int64_t round, RoundObserver& observer);
  // After record: the warriors of the battle.
  const std::string& name(int warrior) const;
  const std::string& author(int warrior) const;
  int32_t processes(int warrior) const;

  // The status korvo ends with for `code`: with -Q the query's status.
  int queryStatus(int code) const;
  // Ends the process as korvo ends: output that was lost turns a success
  // into a failure, then -Q's status takes the place of code.
  [[noreturn]] void finish(int code);

  // The program's run behind it, for the program's own code and its tests.
  struct Run;
  Run& run() { return *run_; }

 private:
  std::unique_ptr<Run> run_;
};

}  // namespace korvo
