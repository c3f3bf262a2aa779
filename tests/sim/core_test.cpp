/*
 * Checks the random number step, the placing of warriors and the filling of the core against exact
 * numbers and spacing rules. The placement tests share the fixture's options and battle state:
 * they put warriors in, settle a seed, place, then read the positions back. The seed lives in the
 * battle state and moves on as positions are drawn, so the order of seeding and placing decides
 * the expected numbers. The fill tests first put recognisable leftovers in the core, so that a
 * cell the fill misses shows up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "helpers.h"

using namespace korvo::sim;
using testing_sim::cell;

namespace {

TEST(NextRandom, KnownValuesOfTheMinimalStandardGenerator) {
  EXPECT_EQ(nextRandom(1), 16807);
  EXPECT_EQ(nextRandom(16807), 282475249);
  // Zero maps to itself, so a series seeded with 0 never moves;
  // FixedPositionAtTheDistanceStaysThereEveryRound rests on this.
  EXPECT_EQ(nextRandom(0), 0);
  EXPECT_EQ(nextRandom(2147483646), 2147466840);  // -1 mod (2^31 - 1)
  int32_t x = 1;
  for (int i = 0; i < 10000; ++i) x = nextRandom(x);
  EXPECT_EQ(x, 1043618065);
  EXPECT_GE(nextRandom(-5), 0);  // a checksum may be negative
}

class Placement : public testing_sim::SimTest {
 protected:
  void SetUp() override { resetAll(); }
  std::vector<int32_t> positions() {
    std::vector<int32_t> p;
    for (int i = 0; i < options.WARRIORS; ++i) p.push_back(simState.warriors[i].position);
    return p;
  }
  // Every warrior inside MD..CS-MD (warrior 0 at 0) and MD apart from the others.
  void expectSpaced() {
    std::vector<int32_t> p = positions();
    ASSERT_EQ(p[0], 0);
    // Once sorted, only neighbours need comparing. The core is a ring, so the upper bound below
    // also keeps the last warrior MINDISTANCE away from warrior 0 across the wrap.
    std::sort(p.begin(), p.end());
    for (size_t i = 1; i < p.size(); ++i) {
      EXPECT_GE(p[i] - p[i - 1], options.MINDISTANCE) << "at " << p[i];
      EXPECT_LE(p[i], options.CORESIZE - options.MINDISTANCE);
    }
  }
};

TEST_F(Placement, ChecksumRunsOnAcrossWarriorsAndIgnoresTraceMarks) {
  setWarrior(0, {cell("DAT.F $0, $0")});
  setWarrior(1, {cell("MOV.I $0, $1")});
  // 100+0+3+3+4 for the first cell (k = 0), 3+7+6+8+8 for the second (k = 5).
  EXPECT_EQ(warriorChecksum(simState, options), 142);
  simState.warriors[1].instructions[0].flags = 1;
  EXPECT_EQ(warriorChecksum(simState, options), 142);
  // An operand does count, which shows that the equality above comes from leaving out the flags
  // and not from skipping the cell.
  simState.warriors[1].instructions[0].bValue = 2;
  EXPECT_NE(warriorChecksum(simState, options), 142);
}

TEST_F(Placement, FixedPositionStartsTheSeriesThere) {
  setWarrior(0, {cell("DAT.F $0, $0")});
  setWarrior(1, {cell("DAT.F $0, $0")});
  options.fixedPosition = 4000;
  seedPositions(simState, options);
  // The seed is the wanted position less MINDISTANCE, 4000 - 100, so that the first placement
  // gives 3900 % 7801 + 100 = 4000.
  EXPECT_EQ(simState.seed, 3900);
  placeWarriors(simState, options);
  EXPECT_EQ(simState.warriors[1].position, 4000);
  placeWarriors(simState, options);
  // With two warriors the seed is used first and advanced afterwards, so nextRandom(3900) shows
  // only in the second round. 7801 is 8000 - 2 * 100 + 1, the number of positions from 100 to
  // 7900.
  EXPECT_EQ(simState.warriors[1].position, nextRandom(3900) % 7801 + 100);
}

TEST_F(Placement, FixedPositionAtTheDistanceStaysThereEveryRound) {
  setWarrior(0, {cell("DAT.F $0, $0")});
  setWarrior(1, {cell("DAT.F $0, $0")});
  // This makes the seed 100 - 100 = 0, and each round then gives 0 % 7801 + 100 = 100.
  options.fixedPosition = options.MINDISTANCE;
  seedPositions(simState, options);
  for (int round = 0; round < 5; ++round) {
    placeWarriors(simState, options);
    EXPECT_EQ(simState.warriors[1].position, options.MINDISTANCE);
  }
}

TEST_F(Placement, FixedSeriesSeedsFromTheChecksum) {
  setWarrior(0, {cell("DAT.F $0, $0")});
  setWarrior(1, {cell("MOV.I $0, $1")});
  options.fixedSeries = 1;
  seedPositions(simState, options);
  // 142 is the checksum of these same two warriors, worked out in the checksum test.
  EXPECT_EQ(simState.seed, nextRandom(142));
  std::vector<int32_t> first;
  for (int round = 0; round < 20; ++round) {
    placeWarriors(simState, options);
    first.push_back(simState.warriors[1].position);
  }
  // Seeding again from unchanged warriors must restart the series, whatever was placed in between.
  seedPositions(simState, options);
  for (int round = 0; round < 20; ++round) {
    placeWarriors(simState, options);
    EXPECT_EQ(simState.warriors[1].position, first[round]);
  }
}

TEST_F(Placement, TwoWarriorsStayInsideTheDistanceBounds) {
  // This leaves 250 - 2 * 100 + 1 = 51 positions, 100 to 150, few enough for 2000 rounds to reach
  // both ends.
  options.CORESIZE = 250;
  options.MINDISTANCE = 100;
  setWarrior(0, {cell("DAT.F $0, $0")});
  setWarrior(1, {cell("DAT.F $0, $0")});
  simState.seed = 12345;
  bool low = false, high = false;
  for (int round = 0; round < 2000; ++round) {
    placeWarriors(simState, options);
    const int32_t p = simState.warriors[1].position;
    ASSERT_GE(p, 100);
    ASSERT_LE(p, 150);
    low |= p == 100;
    high |= p == 150;
  }
  EXPECT_TRUE(low && high);  // both ends are reachable
}

TEST_F(Placement, ManyWarriorsAreSpacedWhicheverWayTheyArePlaced) {
  struct Case { int32_t coreSize, distance; int warriors; };
  // The cases run from roomy to full: 10 * 100 fills a core of 1000 with nothing spare, 1001
  // leaves one cell and 3700 leaves 100 for 36 warriors.
  const Case cases[] = {{8000, 100, 3}, {8000, 100, 10}, {8000, 100, 36}, {8000, 200, 39 - 3},
                        {1000, 100, 10}, {1001, 100, 10}, {3700, 100, 36}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.coreSize << "/" << c.distance << "/" << c.warriors);
    // setWarrior only raises WARRIORS, so without this reset the 10 warriors after a case of 36
    // would still count as 36.
    resetAll();
    options.CORESIZE = c.coreSize;
    options.MINDISTANCE = c.distance;
    for (int i = 0; i < c.warriors; ++i) setWarrior(i, {cell("DAT.F $0, $0")});
    simState.seed = 777;
    for (int round = 0; round < 50; ++round) {
      placeWarriors(simState, options);
      expectSpaced();
    }
  }
}

TEST_F(Placement, SpreadPlacementFillsATightCoreExactly) {
  options.CORESIZE = 1000;
  options.MINDISTANCE = 100;
  for (int i = 0; i < 10; ++i) setWarrior(i, {cell("DAT.F $0, $0")});
  simState.seed = 99;
  // Ten warriors 100 apart need all 1000 cells, so random draws would have to hit the exact
  // multiples of 100; the random way gives up and reports false.
  EXPECT_FALSE(placeRandomly(simState, options));
  placeSpread(simState, options);
  std::vector<int32_t> p = positions();
  std::sort(p.begin(), p.end());
  EXPECT_EQ(p, (std::vector<int32_t>{0, 100, 200, 300, 400, 500, 600, 700, 800, 900}));
}

TEST_F(Placement, RandomPlacementRedrawsAConflict) {
  for (int i = 0; i < 4; ++i) setWarrior(i, {cell("DAT.F $0, $0")});
  // From 4242 the draws give 2055, 1294, 2064 (9 from the first: redrawn), 4242.
  simState.seed = 4242;
  // Here the seed advances before use: nextRandom(4242) is 71295294, and 71295294 % 7801 + 100 =
  // 2055.
  EXPECT_TRUE(placeRandomly(simState, options));
  EXPECT_EQ(positions(), (std::vector<int32_t>{0, 2055, 1294, 4242}));
  // 1275303821 % 7801 + 100 = 4242, the last position, so nothing is drawn after the last warrior
  // is placed.
  EXPECT_EQ(simState.seed, 1275303821);
}

TEST_F(Placement, FillAndLoadLeaveEveryCellDefined) {
  options.CORESIZE = 300;
  setWarrior(0, {cell("MOV.I $0, $1", 300), cell("DAT.F #1, #2 T", 300)});
  setWarrior(1, {cell("SPL.B $0, $0", 300)});
  simState.core.assign(300, cell("JMP.A $7, $7", 300));  // leftovers of an earlier round
  simState.warriors[1].position = 150;
  // The fill starts behind warrior 0's two cells, which its load writes. It must come before
  // warrior 1 is loaded, or it would wipe cell 150.
  fillCore(simState, options, simState.warriors[0].codeLength);
  loadWarrior(simState, simState.warriors[0]);
  loadWarrior(simState, simState.warriors[1]);
  for (int32_t i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    if (i == 0) EXPECT_EQ(simState.core[i], cell("MOV.I $0, $1", 300));
    else if (i == 1) EXPECT_EQ(simState.core[i], cell("DAT.F #1, #2 T", 300));
    else if (i == 150) EXPECT_EQ(simState.core[i], cell("SPL.B $0, $0", 300));
    else EXPECT_EQ(simState.core[i], fillInstruction);
  }
}

// The fill goes in blocks: sizes around a block's edge, with and without cells kept in front.
TEST_F(Placement, FillReachesEveryCellFromTheFirstWhateverTheCoreSize) {
  // Flags and both values differ from the fill's, so a cell written only in part still counts as
  // wrong.
  const Instruction leftover = {8, 1, 2, 3, 77, 88};
  for (const int32_t size : {1, 2, 255, 256, 257, 258, 511, 512, 513, 1000, 8000}) {
    for (const int32_t first : {0, 1, 5, 256}) {
      // A first equal to the size stays in, as with 256 and 256: nothing is to be filled and every
      // leftover must survive.
      if (first > size) continue;
      SCOPED_TRACE(::testing::Message() << "size " << size << ", first " << first);
      options.CORESIZE = size;
      simState.core.assign(size_t(size), leftover);
      fillCore(simState, options, first);
      // Counting gives one failure for each size and first, not up to 8000.
      int32_t wrong = 0;
      for (int32_t i = 0; i < size; ++i)
        if (!(simState.core[size_t(i)] == (i < first ? leftover : fillInstruction))) ++wrong;
      EXPECT_EQ(wrong, 0);
    }
  }
}

TEST(FillInstruction, TraceMarkMakesACellDifferent) {
  Instruction traced = fillInstruction;
  traced.flags = 1;
  // Equality takes in the flags, so the cell comparisons in the fill tests also catch a lost or
  // stray trace mark.
  EXPECT_FALSE(traced == fillInstruction);
  EXPECT_EQ(fillInstruction, cell("DAT.F $0, $0"));
}

}  // namespace
