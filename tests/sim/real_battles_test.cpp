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

class RealBattles : public testing_sim::SimTest {
 protected:
  // Players' warriors of every kind: imps and rings, stones, papers, scanners,
  // vampires, clears.
  std::vector<Assembled> assembleSome();
};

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
    for (size_t j = i + 1; j < warriors.size(); j += 3) {
      SCOPED_TRACE(warriors[i].name + " against " + warriors[j].name);
      resetAll();
      options.fixedSeries = 1;
      options.ROUNDS = 2;
      options.MAXCYCLES = 20000;
      setWarrior(0, warriors[i].code, warriors[i].offset);
      setWarrior(1, warriors[j].code, warriors[j].offset);
      const std::vector<std::vector<int32_t>> want = reference::battle(simState, options);
      simulate(simState, options);
      for (int k = 0; k < 2; ++k)
        EXPECT_EQ(std::vector<int32_t>(simState.warriors[k].score, simState.warriors[k].score + SCORE_COUNTERS),
                  want[k]);
    }
  }
}

}  // namespace
