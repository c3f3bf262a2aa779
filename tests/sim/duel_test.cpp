// The two-warrior loop against the handler tables: the same battles played
// round by round both ways must leave everything the same after every round.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../shared_warriors.h"
#include "both_ways.h"
#include "sim/duel.h"
#include "sim/simulate.h"

using namespace korvo::sim;
using testing_sim::cell;
using testing_sim::Side;

namespace {

class DuelLoop : public testing_sim::BothWaysTest {};

// Real pairs, and the same pairs where a queue of 64 or a core of 800 000 cells changes the battle.
TEST_F(DuelLoop, RealPairsAgreeWithHandlerTablesRoundByRound) {
  const std::string folder = std::string(KORVO_SHARED_DIR) + "/warriors/hill88";
  if (access(folder.c_str(), R_OK) != 0)
    GTEST_SKIP() << korvo::testing_shared::warriorsAbsent << folder << " is absent";
  static const char* const pairs[][2] = {
      {"acme", "acidrain"},     {"88test4", "agonykiller"}, {"alien22", "acme"},  {"bscanlive", "bubbles"},
      {"bridge", "bravo"},      {"breadman", "brazen"},     {"bombfinder", "boring2"}, {"bpp", "bownarrow"},
      {"mice", "vampire"},      {"impring", "stone88"},
  };
  struct Variant {
    const char* label;
    int32_t coreSize, maxProcesses, maxCycles;
    int rounds;
  };
  const Variant variants[] = {
      {"standard", 8000, 8000, 80000, 6},
      {"64 processes", 8000, 64, 80000, 6},
      {"5 processes, short rounds", 8000, 5, 3000, 6},
      {"core 800000", 800000, 8000, 40000, 1},
  };
  int played = 0;
  for (const Variant& v : variants) {
    for (const auto& pair : pairs) {
      korvo::base::Settings settings;
      settings.MINDISTANCE = settings.MAXLENGTH;
      settings.CORESIZE = v.coreSize;
      settings.MAXPROCESSES = v.maxProcesses;
      settings.MAXCYCLES = v.maxCycles;
      settings.fixedSeries = 1;
      settings.WARRIORS = 2;
      const Side a = assembleShared(std::string("hill88/") + pair[0] + ".red", settings);
      const Side b = assembleShared(std::string("hill88/") + pair[1] + ".red", settings);
      if (a.code.empty() || b.code.empty()) continue;  // some assert a core of 8000
      const std::string label = std::string(v.label) + ": " + a.name + " against " + b.name;
      playBothWays(label, {a, b}, settings, v.rounds);
      ++played;
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_GE(played, 30) << "too few of the listed pairs assemble from " << folder;
}

// Small fixtures that reach what real pairs seldom do: the split limit
// at every turn in a tiny queue that wraps all the time, a skip and a
// zero divisor, P-space, an imp of two steps, and a cell that cannot execute.
TEST_F(DuelLoop, EdgesAgreeWithHandlerTables) {
  korvo::base::Settings tiny;
  tiny.CORESIZE = 97;
  tiny.MAXLENGTH = 20;
  tiny.MINDISTANCE = 20;
  tiny.MAXPROCESSES = 3;
  tiny.MAXCYCLES = 3000;
  tiny.fixedSeries = 1;
  tiny.WARRIORS = 2;
  auto at = [](const char* text) { return cell(text, 97); };
  const Side splitter{"splitter", {at("SPL.B $0, $0"), at("MOV.I $-1, }1"), at("DJN.B $-2, #40")}, 0};
  // Bombs every fifth cell until its pointer reaches 30, then divides by zero.
  const Side bomber{"bomber",
                    {at("ADD.AB #5, $3"), at("MOV.I $4, @2"), at("SNE.B #30, $1"), at("DIV.F #0, $1"),
                     at("JMP.B $-4, $0"), at("DAT.F #0, #0")},
                    0};
  playBothWays("splitter against bomber, 3 processes", {splitter, bomber}, tiny, 12);
  korvo::base::Settings roomy = tiny;
  roomy.MAXPROCESSES = 40;
  playBothWays("splitter against bomber, 40 processes", {splitter, bomber}, roomy, 12);

  korvo::base::Settings extended = tiny;
  extended.extendedDialect = 1;
  extended.PSPACESIZE = 8;
  const Side remembers{"remembers",
                       {at("LDP.AB #0, $3"), at("STP.B $2, #1"), at("MOV.I {1, <2"), at("JMP.B $-1, $0")},
                       0};
  playBothWays("P-space against splitter", {remembers, splitter}, extended, 8);

  // MOV.I $,$ at every turn of both lanes: the same numbers every time for
  // the imp, changing ones for the loop, until the imp runs it over.
  const Side twoStep{"two-step imp", {at("MOV.I $0, $2"), at("MOV.I $0, $2")}, 0};
  const Side alternating{"alternating", {at("MOV.I $2, $3"), at("MOV.I $-1, $5"), at("JMP.B $-2, $0")}, 0};
  playBothWays("two-step imp against alternating moves", {twoStep, alternating}, tiny, 12);

  // Opcode 14 * 8 (ORG) takes no cell: whoever reaches it ends the battle.
  Side broken = bomber;
  broken.code[4] = Instruction{uint8_t(OP_ORG * 8), 0, 1, 1, 0, 0};
  expectFatalBothWays({broken, splitter}, tiny);
}

}  // namespace
