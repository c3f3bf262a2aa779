// The turn stream has two decoders, the C++ replay and the page's own script.
// The page's script runs in node on recorded rounds, and at chosen cycles
// every cell's owner and instruction and the cells executed must be what the
// C++ replay gives.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "docs/shell.h"
#include "sim/listing.h"
#include "support/process.h"
#include "support/scratch.h"
#include "view/page.h"
#include "view/recorder.h"
#include "view_fixture.h"

namespace {

using namespace view_test;

const char* const NODE = "/usr/bin/node";

struct Round {
  std::vector<std::string> args;  // korvo's options and the warriors
  int64_t timeSeed;
  std::vector<int64_t> cycles;    // beyond the round's end they stop at it
};

class PageDecoder : public ViewTest {
 protected:
  void compare(const Round& round);
};

void PageDecoder::compare(const Round& round) {
  ASSERT_TRUE(setUp(round.args, round.timeSeed));
  korvo::view::Encoder encoder;
  korvo::view::playRecorded(program, 1, encoder);
  const korvo::view::PageInput input = korvo::view::pageInput(program, 1, encoder);
  korvo::view::Replay replay;
  ASSERT_TRUE(replay.load(input.info, encoder.bytes()));

  const korvo::support::Scratch scratch;
  ASSERT_TRUE(scratch.ready());
  korvo::support::Launch launch;
  launch.program = NODE;
  launch.args = {std::string(KORVO_SOURCE_DIR) + "/tests/view/page_in_node.js",
                 scratch.write("page.html", korvo::view::buildPage(input))};
  for (int64_t cycle : round.cycles) launch.args.push_back(std::to_string(cycle));
  const korvo::support::Outcome page = korvo::support::run(launch, scratch.dir());
  ASSERT_EQ(page.status, 0) << page.err;

  std::istringstream lines(page.out);
  std::string line;
  for (int64_t wanted : round.cycles) {
    const korvo::view::ReplayState& s = replay.seek(wanted);
    SCOPED_TRACE("cycle " + std::to_string(s.cycle));
    ASSERT_TRUE(std::getline(lines, line));
    ASSERT_EQ(line, "C " + std::to_string(s.cycle));
    std::string executed = "E";
    for (int32_t cell : replay.executing()) executed += " " + std::to_string(cell);
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, executed);
    int differences = 0;
    for (size_t i = 0; i < s.core.size(); ++i) {
      char text[korvo::sim::TEXT_BUFFER];
      korvo::sim::instructionText(engineCell(s.core[i]), text, true, options);
      ASSERT_TRUE(std::getline(lines, line));
      const std::string want = std::to_string(s.owner[i]) + " " + text;
      if (line != want && ++differences <= 5) ADD_FAILURE() << "cell " << i << ": page \"" << line << "\", C++ \"" << want << "\"";
    }
    EXPECT_EQ(differences, 0);
  }
  EXPECT_FALSE(std::getline(lines, line)) << line;
}

TEST_F(PageDecoder, DecodesRecordedRoundsAsTheReplayDoes) {
  if (!korvo::docs::haveProgram(NODE)) GTEST_SKIP() << "node (Debian package nodejs) is not installed";
  const std::string examples = std::string(KORVO_SOURCE_DIR) + "/examples/";
  std::vector<Round> rounds = {
      {{"-F", "4000", examples + "imp.red", examples + "dwarf.red"}, -1, {0, 1, 2, 3, 500, 80000}},
  };
  if (haveHill()) {
    // Two to the end of the cycles; four, dying one by one; '88 listing; the
    // extended dialect with P-space.
    rounds.push_back({{hill + "coke.red", hill + "blanket.red"}, 5, {1, 1000, 40000, 79999, 80000}});
    rounds.push_back({{hill + "acidrain.red", hill + "bomber.red", hill + "backimp.red", hill + "coke.red"},
                      3, {764, 765, 766, 6186, 6187, 9849}});
    rounds.push_back({{"-8", "-s", "4000", hill + "asianflu.red", hill + "appleseed.red"}, 11, {7, 2500, 40000}});
    rounds.push_back({{"-x", outside + "sunset.red", outside + "blacken.red"}, 9, {3, 3000, 30000, 80000}});
  }
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.args.back());
    compare(round);
  }
}

}  // namespace
