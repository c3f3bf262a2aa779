// Merging partials: the shares of one hill make the whole run byte for byte;
// every other set of files is refused with the file named.
#include <gtest/gtest.h>

#include "hill/merge.h"
#include "hill/reports.h"
#include "hill_fixture.h"

using namespace korvo::hill;

namespace {

// Builds one small hill in memory, splits it into shares, writes these as JSON and checks what
// mergePartials and readPartial make of them. Five warriors give ten pairs, and their varied
// scores make a misplaced outcome visible in the reports. The success test compares every report
// of the merged hill with that of the undivided one. The refusal tests start from a valid partial
// and spoil it, by editing either the Hill before it is written or the JSON text afterwards.
Hill fiveWarriors() {
  std::vector<Entrant> entrants;
  for (char c = 'a'; c <= 'e'; ++c) entrants.push_back({std::string(1, c) + ".red", std::string("W") + c, "auth"});
  std::vector<Outcome> outcomes;
  // The last three counts add up to the 10 rounds: p = 5 gives 1, 1 and 8. The first two are at
  // most 3 each, so the remainder cannot go negative.
  for (int p = 0; p < 10; ++p) outcomes.push_back({10, p % 4, 3 - p % 3, 10 - p % 4 - (3 - p % 3)});
  return hilltest::roundRobin(entrants, outcomes);
}

// Keeps the full pair list and clears only the outcomes outside share k of n, so each partial
// still describes the whole hill.
Hill share(const Hill& whole, int32_t k, int32_t n) {
  Hill part = whole;
  part.shard = k;
  part.shards = n;
  for (std::size_t p = 0; p < part.outcomes.size(); ++p)
    if (!inShard(p, k, n)) part.outcomes[p].reset();
  return part;
}

TEST(HillMerge, SharesMergeToTheWholeRun) {
  hilltest::Scratch scratch;
  const Hill whole = fiveWarriors();
  // One share is the whole hill marked 1/1. With 12 shares for 10 pairs some partials hold no
  // outcome at all and must still be accepted.
  for (int32_t n : {1, 3, 4, 10, 12}) {
    std::vector<std::string> paths;
    for (int32_t k = n; k >= 1; --k)  // any order
      paths.push_back(scratch.write("part" + std::to_string(k) + ".json", hillJson(share(whole, k, n))));
    const Loaded merged = mergePartials(paths);
    ASSERT_EQ(merged.error, "") << n;
    // Equal JSON also means that the merged hill no longer carries a shard mark, since the whole
    // hill has none.
    EXPECT_EQ(hillJson(merged.hill), hillJson(whole));
    EXPECT_EQ(rankingTable(merged.hill), rankingTable(whole));
    EXPECT_EQ(rankingCsv(merged.hill), rankingCsv(whole));
    EXPECT_EQ(pairsCsv(merged.hill), pairsCsv(whole));
    EXPECT_EQ(hillHtml(merged.hill), hillHtml(whole));
  }
}

TEST(HillMerge, RefusedSetsNameTheFile) {
  hilltest::Scratch scratch;
  const Hill whole = fiveWarriors();
  // Share 1 of 2 takes the pairs at even positions and share 2 the odd ones. So p1 alone lacks
  // five pairs, the first of them at position 1, a.red - c.red.
  const std::string p1 = scratch.write("p1.json", hillJson(share(whole, 1, 2)));
  const std::string p2 = scratch.write("p2.json", hillJson(share(whole, 2, 2)));
  // Each variant is share 2 with one thing changed, so it would complete p1 if not for that
  // change.
  Hill other = share(whole, 2, 2);
  other.settings.MAXCYCLES = 100;
  const std::string mismatch = scratch.write("cycles.json", hillJson(other));
  other = share(whole, 2, 2);
  other.seed = 8;
  const std::string reseeded = scratch.write("seed.json", hillJson(other));
  other = share(whole, 2, 2);
  other.entrants[4].name = "Renamed";
  const std::string renamed = scratch.write("renamed.json", hillJson(other));
  const std::string text = hillJson(share(whole, 2, 2));
  const std::string truncated = scratch.write("cut.json", text.substr(0, text.size() / 2));
  const std::string foreign = scratch.write("foreign.json", "{\"format\": \"something else\", \"pairs\": []}");
  const std::string notJson = scratch.write("notes.txt", "just some text\n");
  std::string impossible = text;
  // The nine characters replaced are the eight of the key with its blank and the one digit after
  // them, so the text stays valid JSON and only the count is wrong.
  impossible.replace(impossible.find("\"ties\": "), 9, "\"ties\": 9");
  const std::string badCounts = scratch.write("counts.json", impossible);
  std::string foreignPair = text;
  // Share 2 begins with pair 0 - 2, which turns into 4 - 2. Both numbers name real entrants, but
  // the schedule holds no such pair in that order.
  foreignPair.replace(foreignPair.find("{\"a\": "), 7, "{\"a\": 4");
  const std::string badPair = scratch.write("pair.json", foreignPair);

  struct Case {
    std::vector<std::string> paths;
    std::string error;
  };
  // Where p2 is given twice, the message names the same path as both the repeater and the earlier
  // source. The foreign file comes first in its row, which shows that the first partial is checked
  // as well and not just taken as the reference.
  const std::vector<Case> cases = {
      {{p1}, "the partials lack 5 of 10 pairs (first: \"a.red\" - \"c.red\"); is a share missing?"},
      {{p1, p2, p2}, "\"" + p2 + "\" plays pair \"a.red\" - \"c.red\" again (also in \"" + p2 + "\")"},
      {{p1, mismatch}, "\"" + mismatch + "\" was played with other settings, seed or warriors than \"" + p1 + "\""},
      {{p1, reseeded}, "\"" + reseeded + "\" was played with other settings, seed or warriors than \"" + p1 + "\""},
      {{p1, renamed}, "\"" + renamed + "\" was played with other settings, seed or warriors than \"" + p1 + "\""},
      {{p1, truncated}, "\"" + truncated + "\" is not whole JSON (truncated or damaged)"},
      {{foreign, p1}, "\"" + foreign + "\" is not a korvo-hill partial"},
      {{p1, notJson}, "\"" + notJson + "\" is not whole JSON (truncated or damaged)"},
      {{p1, badCounts}, "\"" + badCounts + "\" holds an impossible pair or count"},
      {{p1, badPair}, "\"" + badPair + "\" holds an impossible pair or count"},
      {{p1, scratch.path("absent.json")}, "cannot read \"" + scratch.path("absent.json") + "\""},
      {{scratch.dir().string()}, "cannot read \"" + scratch.dir().string() + "\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paths.back());
    EXPECT_EQ(mergePartials(c.paths).error, c.error);
  }
  // The unspoiled shares do merge, in reverse order too, so the refusals above come from the
  // changes.
  EXPECT_EQ(mergePartials({p2, p1}).error, "");
}

TEST(HillMerge, APairTwiceInOneFileIsRefused) {
  const Hill whole = fiveWarriors();
  std::string text = hillJson(whole);
  // The four leading blanks and the indices pick out the line of the first pair. Its copy goes in
  // right after it, and because other pairs follow, the comma it brings along keeps the JSON
  // valid.
  const std::size_t first = text.find("    {\"a\": 0, \"b\": 1");
  const std::size_t end = text.find('\n', first);
  text.insert(end + 1, text.substr(first, end + 1 - first));  // the line ends in a comma
  // readPartial finds the repeat within a single file, before any merging, so both names in the
  // message are the same.
  EXPECT_EQ(readPartial(text, "twice.json").error, "\"twice.json\" plays pair \"a.red\" - \"b.red\" again (also in \"twice.json\")");
}

TEST(HillMerge, EveryFieldIsChecked) {
  const std::string whole = hillJson(fiveWarriors());
  // The unchanged text must be accepted first, otherwise the refusals below would prove nothing
  // about the replaced field.
  ASSERT_EQ(readPartial(whole, "w.json").error, "");
  // Each replacement makes a file that is JSON but not a partial of any hill.
  const std::vector<std::pair<std::string, std::string>> breaks = {
      {"\"round robin\"", "\"league\""},      {"\"rounds\": 10", "\"rounds\": -1"},
      {"\"coresize\": 8000", "\"coresize\": \"8000\""}, {"\"icws88\": false", "\"icws88\": 0"},
      {"\"seed\": 7", "\"seed\": 7.5"},       {"\"pairs_total\": 10", "\"pairs_total\": 11"},
      {"\"ranked\": true", "\"ranked\": false"}, {"\"shard\": null", "\"shard\": \"3/2\""},
      {"\"shard\": null", "\"shard\": 2"},    {"\"file\": \"a.red\"", "\"file\": 1"},
  };
  for (const auto& [from, to] : breaks) {
    std::string text = whole;
    const std::size_t at = text.find(from);
    // If the writer's format changes and a pattern is no longer found, the test stops here with
    // the pattern named, instead of replace throwing on npos.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    EXPECT_EQ(readPartial(text, "w.json").error, "\"w.json\" is not a korvo-hill partial") << to;
  }
}

}  // namespace
