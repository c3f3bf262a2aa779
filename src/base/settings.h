// base/settings.h - the run parameters and option flags of one run. Every
// floor reads them from the value it is handed; nothing keeps a copy of its own
// across runs.
#pragma once
#include <cstdint>
#include <string>

namespace korvo::base {

inline constexpr char DEFAULT_SCORE_FORMULA[] = "(W*W-1)/S";

struct Settings {
  // Run parameters: the names players and the manual use.
  int32_t ROUNDS = 1;
  int32_t CORESIZE = 8000;
  int32_t MAXCYCLES = 80000;
  int32_t MAXPROCESSES = 8000;
  int32_t MAXLENGTH = 100;
  int32_t MINDISTANCE = 0;  // 0: not given; settled to MAXLENGTH by the cross-checks
  int32_t WARRIORS = 0;
  // Option flags and values.
  int32_t enterDebugger = 0;
  int32_t briefMode = 0;
  int32_t verboseAssembly = 0;
  int32_t kothFormat = 0;
  int32_t icws88 = 0;
  int32_t fixedSeries = 0;
  int32_t fixedPosition = 0;
  int32_t sortOutput = 0;
  int32_t extendedDialect = 0;  // the extension is on only without icws88: see extensionOn()
  int32_t PSPACESIZE = 0;       // 0: not given; settled from CORESIZE by the cross-checks
  int32_t roundThreads = 0;     // 0: as many as the machine has
  int32_t queryValue = -1;
  std::string scoreFormula = DEFAULT_SCORE_FORMULA;

  // -x asks for the extended dialect; -8 wins over it, whatever the order.
  bool extensionOn() const { return extendedDialect != 0 && icws88 == 0; }
};

}  // namespace korvo::base
