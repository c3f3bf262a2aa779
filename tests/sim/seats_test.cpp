// The loop for three warriors or more against the handler tables: the same
// melees played round by round both ways must leave everything the same after
// every round.
#include <gtest/gtest.h>
#include <unistd.h>

#include <iterator>
#include <string>
#include <vector>

#include "../shared_warriors.h"
#include "both_ways.h"
#include "sim/simulate.h"

using namespace korvo::sim;
using testing_sim::cell;
using testing_sim::Side;

namespace {

class SeatLoop : public testing_sim::BothWaysTest {};

// Real melees of the 88 hill: all 36 at once, and smaller circles, in the
// standard setting, under a limit of 64 and of 5 processes (whose queues wrap
// in the buffer again and again) and in a core of 800 000 cells.
TEST_F(SeatLoop, RealMeleesAgreeWithHandlerTablesRoundByRound) {
  const std::string folder = std::string(KORVO_SHARED_DIR) + "/warriors/hill88";
  if (access(folder.c_str(), R_OK) != 0)
    GTEST_SKIP() << korvo::testing_shared::warriorsAbsent << folder << " is absent";
  static const char* const names[] = {
      "88test4", "acidrain", "acme", "agonykiller", "alien22", "alpha", "amoeba", "annoying", "antigate",
      "antivamp", "appleseed", "artagel", "asianflu", "asir", "auto", "b2", "backfire", "backimp",
      "bacteria", "bananasplit", "banzai2", "bibombs", "bigraidar", "binarybomb", "blanket", "blur88",
      "bodysnatch", "bomber", "bombfinder", "boring2", "bownarrow", "bpp", "bravo", "brazen", "breadman",
      "bridge", "mice", "vampire", "impring", "stone88", "dwarf", "imp"};
  struct Variant {
    const char* label;
    int32_t coreSize, maxProcesses, maxCycles;
    int warriors, stride, rounds;  // warriors taken every stride-th from the list, round the list
  };
  const Variant variants[] = {
      {"36 warriors", 8000, 8000, 80000, 36, 1, 6},
      {"36 warriors, 64 processes", 8000, 64, 80000, 36, 1, 3},
      {"36 warriors, 5 processes, short rounds", 8000, 5, 3000, 36, 1, 6},
      {"3 warriors", 8000, 8000, 80000, 3, 7, 12},
      {"5 warriors, 64 processes", 8000, 64, 80000, 5, 5, 10},
      {"9 warriors", 8000, 8000, 80000, 9, 4, 6},
      {"4 warriors, core 800000", 800000, 8000, 40000, 4, 11, 2},
  };
  const int listed = int(std::size(names));
  int played = 0;
  for (const Variant& v : variants) {
    korvo::base::Settings settings;
    settings.MINDISTANCE = settings.MAXLENGTH;
    settings.CORESIZE = v.coreSize;
    settings.MAXPROCESSES = v.maxProcesses;
    settings.MAXCYCLES = v.maxCycles;
    settings.fixedSeries = 1;
    std::vector<Side> sides;
    for (int k = 0; int(sides.size()) < v.warriors && k < listed; ++k) {
      Side s = assembleShared("hill88/" + std::string(names[(k * v.stride) % listed]) + ".red", settings);
      if (!s.code.empty()) sides.push_back(s);  // some assert a core of 8000
    }
    if (int(sides.size()) < v.warriors) continue;
    playBothWays(v.label, sides, settings, v.rounds);
    ++played;
    if (HasFatalFailure()) return;
  }
  EXPECT_GE(played, 6) << "too few of the listed warriors assemble from " << folder;
}

// Small fixtures that reach what real melees seldom do: the split limit at
// every turn in a tiny queue that wraps all the time, deaths of one warrior
// after another, P-space, and a cell that cannot execute.
TEST_F(SeatLoop, EdgesAgreeWithHandlerTables) {
  korvo::base::Settings tiny;
  tiny.CORESIZE = 197;
  tiny.MAXLENGTH = 20;
  tiny.MINDISTANCE = 20;
  tiny.MAXPROCESSES = 3;
  tiny.MAXCYCLES = 3000;
  tiny.fixedSeries = 1;
  auto at = [](const char* text) { return cell(text, 197); };
  const Side splitter{"splitter", {at("SPL.B $0, $0"), at("MOV.I $-1, }1"), at("DJN.B $-2, #40")}, 0};
  // Bombs every fifth cell until its pointer reaches 30, then divides by zero.
  const Side bomber{"bomber",
                    {at("ADD.AB #5, $3"), at("MOV.I $4, @2"), at("SNE.B #30, $1"), at("DIV.F #0, $1"),
                     at("JMP.B $-4, $0"), at("DAT.F #0, #0")},
                    0};
  const Side imp{"imp", {at("MOV.I $0, $1")}, 0};
  const Side dies{"dies", {at("JMP.B $2, $0"), at("DAT.F #0, #0"), at("DJN.B $0, #30"), at("DAT.F #0, #0")}, 0};
  const std::vector<Side> circle = {splitter, bomber, imp, dies, splitter, bomber};
  playBothWays("six warriors, 3 processes", circle, tiny, 12);
  korvo::base::Settings roomy = tiny;
  roomy.MAXPROCESSES = 40;
  playBothWays("six warriors, 40 processes", circle, roomy, 12);
  playBothWays("three warriors, 40 processes", {bomber, splitter, dies}, roomy, 12);

  korvo::base::Settings extended = tiny;
  extended.extendedDialect = 1;
  extended.PSPACESIZE = 8;
  const Side remembers{"remembers",
                       {at("LDP.AB #0, $3"), at("STP.B $2, #1"), at("MOV.I {1, <2"), at("JMP.B $-1, $0")},
                       0};
  playBothWays("P-space in a circle of four", {remembers, splitter, remembers, bomber}, extended, 8);

  // Opcode 14 * 8 (ORG) takes no cell: whoever reaches it ends the battle.
  Side broken = bomber;
  broken.code[4] = Instruction{uint8_t(OP_ORG * 8), 0, 1, 1, 0, 0};
  expectFatalBothWays({splitter, imp, broken}, tiny);
}

}  // namespace
