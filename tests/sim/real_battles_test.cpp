/*
 * Plays players' warriors, assembled from the shared warrior folders, through both simulate() and
 * the plain reference model, and requires equal results. Each file is assembled alone into slot 0
 * and its code and offset are copied out, so that battles can later be set up from any two copies.
 * One test compares the final counters of pairs; the other compares counters and P-space after
 * every round. A test is skipped when its folder can't be read.
 */
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "../shared_warriors.h"
#include "asm/assemble.h"
#include "helpers.h"
#include "reference.h"
#include "sim/simulate.h"

using namespace korvo::sim;

namespace {

struct Assembled {
  std::string name;
  std::vector<Instruction> code;
  int32_t offset;
};

// Both helpers use simState and options as their workspace, so a test must set up its battle again
// after calling them.
class RealBattles : public testing_sim::SimTest {
 protected:
  // Players' warriors of every kind: imps and rings, stones, papers, scanners,
  // vampires, clears.
  std::vector<Assembled> assembleSome();
  // The named files of a folder under warriors/, assembled with these settings.
  std::vector<Assembled> assembleNamed(const char* folder, const std::vector<const char*>& names);
};

std::vector<Assembled> RealBattles::assembleNamed(const char* folder, const std::vector<const char*>& names) {
  std::vector<Assembled> found;
  // Copied before the loop, because options is put back from it after each resetAll; the caller's
  // dialect and P-space size thus apply to every file.
  const korvo::base::Settings settings = options;
  for (const char* name : names) {
    const std::string path = std::string(KORVO_SHARED_DIR) + "/warriors/" + folder + "/" + name;
    // A file that can't be read is left out, as is one that fails to assemble below, so the result
    // can be shorter than names, or empty.
    if (access(path.c_str(), R_OK) != 0) continue;
    resetAll();
    options = settings;
    options.WARRIORS = 1;
    ::testing::internal::CaptureStderr();
    const int status = assemble(path, 0);
    ::testing::internal::GetCapturedStderr();
    // Checked only after the capture has ended: gtest allows one stderr capture at a time, and
    // leaving the loop body earlier would break the next file's.
    if (status != 0) continue;
    const Warrior& w = simState.warriors[0];
    found.push_back({name, w.instructions, w.offset});
  }
  return found;
}

std::vector<Assembled> RealBattles::assembleSome() {
  static const char* const names[] = {
      "imp.red",      "impring.red",     "dwarf.red",   "stone88.red",    "mice.red",
      "flashpaper.red", "blur88.red",    "vampire.red", "quickfreeze.red", "emerald.red",
      "tiedie.red",   "juggernaut.red",
  };
  std::vector<Assembled> found;
  const std::string folder = std::string(KORVO_SHARED_DIR) + "/warriors/hill88/";
  for (const char* name : names) {
    const std::string path = folder + name;
    if (access(path.c_str(), R_OK) != 0) continue;
    // Unlike assembleNamed, nothing of the caller's options is carried over.
    resetAll();
    options.WARRIORS = 1;
    ::testing::internal::CaptureStderr();  // warnings about missing ;assert and the like
    const int status = assemble(path, 0);
    ::testing::internal::GetCapturedStderr();
    if (status != 0) continue;
    const Warrior& w = simState.warriors[0];
    found.push_back({name, w.instructions, w.offset});
  }
  return found;
}

// Real warriors in pairs: the engine's counters against the plain model's.
TEST_F(RealBattles, EngineAgreesWithPlainModel) {
  const std::string folder = std::string(KORVO_SHARED_DIR) + "/warriors/hill88";
  if (access(folder.c_str(), R_OK) != 0)
    GTEST_SKIP() << korvo::testing_shared::warriorsAbsent << folder << " is absent";
  const std::vector<Assembled> warriors = assembleSome();
  ASSERT_GE(warriors.size(), 2u) << "too few of the listed warriors assemble from " << folder;
  for (size_t i = 0; i < warriors.size(); ++i) {
    // Steps of three thin out the pairs: with all twelve warriors, 26 of the 66 are played.
    for (size_t j = i + 1; j < warriors.size(); j += 3) {
      SCOPED_TRACE(warriors[i].name + " against " + warriors[j].name);
      resetAll();
      options.fixedSeries = 1;
      options.ROUNDS = 2;
      options.MAXCYCLES = 20000;
      setWarrior(0, warriors[i].code, warriors[i].offset);
      setWarrior(1, warriors[j].code, warriors[j].offset);
      // The model takes its battle from the same simState, so it plays before simulate changes the
      // counters there.
      const std::vector<std::vector<int32_t>> want = reference::battle(simState, options);
      simulate(simState, options);
      for (int k = 0; k < 2; ++k)
        EXPECT_EQ(std::vector<int32_t>(simState.warriors[k].score, simState.warriors[k].score + SCORE_COUNTERS),
                  want[k]);
    }
  }
}

// Players' P-space warriors against each other and against base warriors,
// round by round against the plain model: the counters after every round,
// every warrior's cell 0, and the P-space left at the end.
TEST_F(RealBattles, PspaceWarriorsAgreeWithPlainModelRoundByRound) {
  const std::string folder = std::string(KORVO_SHARED_DIR) + "/warriors/outside-dialect";
  if (access(folder.c_str(), R_OK) != 0)
    GTEST_SKIP() << korvo::testing_shared::warriorsAbsent << folder << " is absent";
  resetAll();
  // Set before assembling, since assembleNamed hands these options on to each file.
  options.extendedDialect = 1;
  options.PSPACESIZE = 500;
  std::vector<Assembled> players = assembleNamed(
      "outside-dialect", {"pattelsvirus.red", "recycledbits.red", "sunset.red", "yggdrasil.red",
                          "bluecandle.red", "impish02.red", "oliviapsp.red"});
  ASSERT_GE(players.size(), 2u) << "too few P-space warriors assemble from " << folder;
  const std::vector<Assembled> plain = assembleNamed("hill88", {"dwarf.red", "imp.red", "mice.red"});
  const int rounds = 6;
  for (size_t i = 0; i < players.size(); ++i) {
    // The next player in the list, wrapping round: the last of seven meets the first.
    std::vector<const Assembled*> opponents = {&players[(i + 1) % players.size()]};
    if (!plain.empty()) opponents.push_back(&plain[i % plain.size()]);
    for (const Assembled* other : opponents) {
      SCOPED_TRACE(players[i].name + " against " + other->name);
      // Builds the same battle from scratch each time; only the round count differs.
      auto setUp = [&](int32_t roundCount) {
        resetAll();
        options.extendedDialect = 1;
        options.PSPACESIZE = 500;
        options.fixedSeries = 1;
        options.MAXCYCLES = 20000;
        options.ROUNDS = roundCount;
        setWarrior(0, players[i].code, players[i].offset);
        setWarrior(1, other->code, other->offset);
      };
      setUp(rounds);
      const reference::BattleResult want = reference::play(simState, options);
      // The model recorded every round in one play, but simulate shows only its end state, so the
      // engine replays rounds 1 to r each time: 21 rounds in all for r up to 6.
      for (int r = 1; r <= rounds; ++r) {
        SCOPED_TRACE(::testing::Message() << "after round " << r);
        setUp(r);
        simulate(simState, options);
        for (int k = 0; k < 2; ++k) {
          const Warrior& w = simState.warriors[k];
          ASSERT_EQ(std::vector<int32_t>(w.score, w.score + SCORE_COUNTERS), want.scoreAfterRound[r - 1][k]);
          // Holds for a base warrior too: P-space is taken for both as soon as either one's code
          // has LDP or STP.
          ASSERT_NE(w.pspace, nullptr);
          ASSERT_EQ(w.lastResult, want.lastResults[r - 1][k]);
          if (r == rounds) {
            // Starts at cell 1, because cell 0 is compared through lastResult above.
            ASSERT_EQ(std::vector<int32_t>(w.pspace + 1, w.pspace + options.PSPACESIZE),
                      std::vector<int32_t>(want.pspaces[k].begin() + 1, want.pspaces[k].end()));
          }
        }
      }
    }
  }
}

}  // namespace
