// A recorded round is the round korvo plays, and replaying its stream gives
// back the engine's core cell for cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "view_fixture.h"

namespace {

using namespace view_test;

struct Battle {
  std::vector<std::string> args;  // korvo's options and the warriors
  int64_t timeSeed;
};

// Papers, stones, imps, vampires and scanners, two and three at a time; then
// two of the extended dialect, one of them switching on what P-space remembers.
std::vector<Battle> battles() {
  return {
      {{"-r", "3", hill + "coke.red", hill + "blanket.red"}, 5},
      {{"-r", "3", hill + "asianflu.red", hill + "appleseed.red"}, 11},
      {{"-r", "2", hill + "bomber.red", hill + "backimp.red"}, 77},
      {{"-r", "2", "-f", hill + "binarytree.red", hill + "bananasplit.red"}, -1},
      {{"-r", "3", hill + "acidrain.red", hill + "alien22.red", hill + "sting2.red"}, 123},
      {{"-r", "2", "-F", "4000", hill + "street.red", hill + "spwum.red"}, -1},
      {{"-r", "2", hill + "acidrain.red", hill + "bomber.red", hill + "backimp.red", hill + "coke.red"}, 3},
      {{"-r", "3", "-x", outside + "anonpaper.red", outside + "firestorm.red"}, 41},
      {{"-r", "3", "-x", outside + "sunset.red", outside + "blacken.red"}, 9},
  };
}

using Scores = std::vector<std::array<int32_t, korvo::sim::SCORE_COUNTERS>>;
class RecordedRound : public ViewTest {
 protected:
  Scores scores();
};

Scores RecordedRound::scores() {
  Scores s;
  for (int i = 0; i < options.WARRIORS; ++i) {
    std::array<int32_t, korvo::sim::SCORE_COUNTERS> row{};
    std::copy(std::begin(simState.warriors[i].score), std::end(simState.warriors[i].score), row.begin());
    s.push_back(row);
  }
  return s;
}

// The quiet loop plays rounds 1..N; the recorder plays 1..N-1 the same way
// and N turn by turn. The counters after round N must agree.
TEST_F(RecordedRound, ScoresAsKorvoPlaysTheSameRounds) {
  if (!haveHill()) GTEST_SKIP() << "the shared warriors are not at " << hill;
  for (const Battle& b : battles()) {
    for (int64_t round : {int64_t(1), int64_t(std::stoi(b.args[1]))}) {
      SCOPED_TRACE(b.args.back() + " round " + std::to_string(round));
      ASSERT_TRUE(setUp(b.args, b.timeSeed));
      options.ROUNDS = int32_t(round);
      korvo::sim::simulate(simState, options);
      const Scores quiet = scores();
      ASSERT_TRUE(setUp(b.args, b.timeSeed));
      korvo::view::Encoder encoder;
      korvo::view::playRecorded(program, round, encoder);
      EXPECT_EQ(scores(), quiet);
      EXPECT_EQ(simState.currentRound, round);
      // Alone in its run, the recorded round ran every instruction the stream holds.
      if (round == 1) {
        EXPECT_EQ(encoder.info().turns, simState.instructionsExecuted);
      }
    }
  }
}

// The replay gives the engine's core, the owners the turns reported and the
// cells executed, at cycles from the load to the end, reached in any order.
TEST_F(RecordedRound, ReplayGivesTheEnginesCore) {
  if (!haveHill()) GTEST_SKIP() << "the shared warriors are not at " << hill;
  for (const Battle& b : battles()) {
    SCOPED_TRACE(b.args.back());
    ASSERT_TRUE(setUp(b.args, b.timeSeed));
    korvo::view::Encoder encoder;
    // Cycles past a round's end are never taken and so never compared.
    Tap tap(simState, options, encoder, {0, 1, 2, 3, 50, 999, 1000, 1001, 4321, 20000, 39999, 79999, 80000}, 30000);
    korvo::view::playRecorded(program, 1, tap);
    EXPECT_EQ(tap.unloggedWrites, 0);
    const korvo::view::StreamInfo info = encoder.info();
    korvo::view::Replay replay;
    ASSERT_TRUE(replay.load(info, encoder.bytes()));
    std::vector<int64_t> order;
    for (const auto& [cycle, snapshot] : tap.snapshots) order.push_back(cycle);
    ASSERT_GE(order.size(), 4u);
    std::reverse(order.begin(), order.end());
    std::rotate(order.begin(), order.begin() + order.size() / 2, order.end());
    for (int64_t cycle : order) {
      SCOPED_TRACE("cycle " + std::to_string(cycle));
      const CoreSnapshot& want = tap.snapshots[cycle];
      const korvo::view::ReplayState& got = replay.seek(cycle);
      ASSERT_EQ(got.cycle, cycle);
      EXPECT_TRUE(got.core == want.core);
      EXPECT_TRUE(got.owner == want.owner);
      EXPECT_EQ(replay.executing(), want.executed);
    }
    // The deaths the stream implies are the ones the engine had.
    const korvo::view::ReplayState& end = replay.seek(info.cycles);
    for (int i = 0; i < info.warriors; ++i) {
      EXPECT_EQ(end.processes[size_t(i)], simState.warriors[i].processCount);
      EXPECT_EQ(encoder.deaths()[size_t(i)] >= 0, simState.warriors[i].processCount == 0);
    }
  }
}

// With the code hidden the stream holds no instruction: every cell, loaded or
// written, replays as the empty cell, while who holds and runs which cell and
// when is the same as in the stream that shows the code; only that page says
// the code is not shown.
TEST_F(RecordedRound, HiddenCodeKeepsTheOwnersAndLosesTheInstructions) {
  if (!haveHill()) GTEST_SKIP() << "the shared warriors are not at " << hill;
  for (const Battle& b : {battles()[0], battles()[4]}) {
    SCOPED_TRACE(b.args.back());
    ASSERT_TRUE(setUp(b.args, b.timeSeed));
    korvo::view::Encoder shown;
    korvo::view::playRecorded(program, 1, shown);
    const korvo::view::PageInput shownPage = korvo::view::pageInput(program, 1, shown);
    ASSERT_TRUE(setUp(b.args, b.timeSeed));
    korvo::view::Encoder hidden(true);
    korvo::view::playRecorded(program, 1, hidden);
    const korvo::view::PageInput hiddenPage = korvo::view::pageInput(program, 1, hidden);
    ASSERT_EQ(hidden.info().turns, shown.info().turns);
    korvo::view::Replay open, closed;
    ASSERT_TRUE(open.load(shown.info(), shown.bytes()));
    ASSERT_TRUE(closed.load(hidden.info(), hidden.bytes()));
    const korvo::Cell fill = hidden.info().fill;
    for (const korvo::view::WarriorLoad& load : closed.loads())
      for (const korvo::Cell& c : load.code) EXPECT_TRUE(c == fill);
    bool codeShown = false;
    for (int64_t cycle : {int64_t(0), int64_t(10), int64_t(1000), hidden.info().cycles}) {
      const korvo::view::ReplayState with = open.seek(cycle);
      const korvo::view::ReplayState& without = closed.seek(cycle);
      EXPECT_TRUE(without.owner == with.owner) << cycle;
      EXPECT_TRUE(without.writtenIn == with.writtenIn) << cycle;
      EXPECT_TRUE(std::all_of(without.core.begin(), without.core.end(), [&](const korvo::Cell& c) { return c == fill; }))
          << cycle;
      codeShown = codeShown || !std::all_of(with.core.begin(), with.core.end(), [&](const korvo::Cell& c) { return c == fill; });
    }
    EXPECT_TRUE(codeShown);
    EXPECT_NE(korvo::view::headerJson(hiddenPage).find("\"codeHidden\":\"(the code is not shown)\""), std::string::npos);
    EXPECT_EQ(korvo::view::headerJson(shownPage).find("codeHidden"), std::string::npos);
  }
}

// A stream cut short, or with bytes to spare, does not replay.
TEST_F(RecordedRound, DamagedStreamIsRefused) {
  if (!haveHill()) GTEST_SKIP() << "the shared warriors are not at " << hill;
  ASSERT_TRUE(setUp({hill + "bomber.red", hill + "backimp.red"}, 1));
  korvo::view::Encoder encoder;
  korvo::view::playRecorded(program, 1, encoder);
  korvo::view::Replay replay;
  std::vector<uint8_t> bytes = encoder.bytes();
  ASSERT_TRUE(replay.load(encoder.info(), bytes));
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
  EXPECT_FALSE(replay.load(encoder.info(), cut));
  std::vector<uint8_t> longer = bytes;
  longer.push_back(0);
  EXPECT_FALSE(replay.load(encoder.info(), longer));
  korvo::view::StreamInfo moreTurns = encoder.info();
  ++moreTurns.turns;
  EXPECT_FALSE(replay.load(moreTurns, bytes));
}

}  // namespace
