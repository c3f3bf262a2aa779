// hill/merge.cpp - reading partials and merging them.
#include "hill/merge.h"

#include <map>
#include <utility>

#include "hill/files.h"
#include "hill/json.h"
#include "hill/reports.h"
#include "hill/text.h"
#include "messages/messages.h"

namespace korvo::hill {

namespace {

namespace text = msg::hill;

// Rebuilds a hill from its JSON and joins several such files into one. readPartial parses a file,
// readHeader fills in settings, warriors and the recomputed schedule, and the outcomes are then
// put in their schedule slots. mergePartials does this for each path, compares identities with the
// first file and copies the outcomes over, refusing overlaps and gaps. The small readers return
// false for a null pointer, so a missing key fails like a wrong type. The first problem ends the
// work, with its message in Loaded::error.
bool readInt(const Json* value, int64_t low, int64_t high, int32_t& out) {
  if (value == nullptr || !value->isInteger() || value->number < low || value->number > high) return false;
  out = static_cast<int32_t>(value->number);
  return true;
}

bool readFlag(const Json* value, int32_t& out) {
  if (value == nullptr || value->kind != Json::BOOL) return false;
  out = value->flag ? 1 : 0;
  return true;
}

bool readText(const Json* value, std::string& out) {
  if (value == nullptr || value->kind != Json::STRING) return false;
  out = value->text;
  return true;
}

// Stops at the first bad field, leaving s partly filled. The keys must match those hillIdentity
// writes.
bool readSettings(const Json* object, Settings& s) {
  if (object == nullptr || object->kind != Json::OBJECT) return false;
  constexpr int64_t MAX = INT32_MAX;
  return readInt(object->get("rounds"), 0, MAX, s.ROUNDS) && readInt(object->get("coresize"), 1, MAX, s.CORESIZE) &&
         readInt(object->get("cycles"), 1, MAX, s.MAXCYCLES) &&
         readInt(object->get("processes"), 1, MAX, s.MAXPROCESSES) &&
         readInt(object->get("length"), 1, MAX, s.MAXLENGTH) && readInt(object->get("distance"), 1, MAX, s.MINDISTANCE) &&
         readInt(object->get("pspace"), 1, MAX, s.PSPACESIZE) && readFlag(object->get("icws88"), s.icws88) &&
         readFlag(object->get("extended"), s.extendedDialect) && readFlag(object->get("fixed_series"), s.fixedSeries) &&
         readInt(object->get("fixed_position"), 0, MAX, s.fixedPosition);
}

// Fills everything but the outcomes; false when a field is missing or odd.
bool readHeader(const Json& doc, Hill& hill) {
  std::string mode;
  if (!readText(doc.get("mode"), mode) || (mode != "bench" && mode != "round robin")) return false;
  hill.bench = mode == "bench";
  if (!readSettings(doc.get("settings"), hill.settings)) return false;
  // Not part of the JSON, so it is set here: a pair is two warriors.
  hill.settings.WARRIORS = 2;
  const Json* seed = doc.get("seed");
  if (seed == nullptr) return false;
  // The key must be present, but null is a valid value and leaves the seed unset.
  if (seed->kind != Json::NUL) {
    int32_t value = 0;
    if (!readInt(seed, 0, INT32_MAX, value)) return false;
    hill.seed = value;
  }
  const Json* warriors = doc.get("warriors");
  if (warriors == nullptr || warriors->kind != Json::ARRAY) return false;
  for (const Json& w : warriors->items) {
    Entrant e;
    int32_t ranked = 0;
    if (!readText(w.get("file"), e.file) || !readText(w.get("name"), e.name) ||
        !readText(w.get("author"), e.author) || !readFlag(w.get("ranked"), ranked))
      return false;
    // The ranked warriors come first.
    if (ranked != 0 && hill.ranked != static_cast<int>(hill.entrants.size())) return false;
    // ranked is 0 or 1, so this counts the ranked warriors. Flags true, false, true are refused at
    // the third, where one is ranked but two are already stored.
    hill.ranked += ranked;
    hill.entrants.push_back(std::move(e));
  }
  const int count = static_cast<int>(hill.entrants.size());
  // A round robin needs at least two warriors, all ranked; a bench needs at least one ranked and
  // one unranked.
  if (hill.ranked == 0 || (!hill.bench && count < 2) || (!hill.bench && hill.ranked != count) || (hill.bench && hill.ranked == count)) return false;
  // The schedule is worked out anew, not read, and the file's total must agree: four warriors in a
  // round robin make 6 pairs, and a bench with 2 of 4 ranked makes 4.
  hill.pairs = schedule(count, hill.ranked, hill.bench);
  int32_t total = 0;
  if (!readInt(doc.get("pairs_total"), 0, INT32_MAX, total) || total != static_cast<int32_t>(hill.pairs.size()))
    return false;
  const Json* shard = doc.get("shard");
  if (shard == nullptr) return false;
  if (shard->kind != Json::NUL) {
    std::string share;
    if (!readText(shard, share)) return false;
    const std::size_t slash = share.find('/');
    if (slash == std::string::npos) return false;
    // stoi throws when there is no number or it is too large. "3/8" gives share 3 of 8; with null
    // both fields stay 0.
    try {
      hill.shard = std::stoi(share.substr(0, slash));
      hill.shards = std::stoi(share.substr(slash + 1));
    } catch (const std::exception&) {
      return false;
    }
    if (hill.shard < 1 || hill.shard > hill.shards) return false;
  }
  return true;
}

// p must be a valid index into hill.pairs. Within a single file, file and other are the same name.
std::string pairName(const Hill& hill, std::size_t p, const char* message, const std::string& file,
                     const std::string& other) {
  return format(message, file.c_str(), hill.entrants[static_cast<std::size_t>(hill.pairs[p].a)].file.c_str(),
                hill.entrants[static_cast<std::size_t>(hill.pairs[p].b)].file.c_str(), other.c_str());
}

}  // namespace

Loaded readPartial(const std::string& content, const std::string& name) {
  Loaded loaded;
  const std::optional<Json> doc = parseJson(content);
  if (!doc) {
    loaded.error = format(text::notWhole, name.c_str());
    return loaded;
  }
  std::string formatName;
  if (!readText(doc->get("format"), formatName) || formatName != text::jsonFormat) {
    loaded.error = format(text::foreign, name.c_str());
    return loaded;
  }
  Hill& hill = loaded.hill;
  const Json* pairs = doc->get("pairs");
  if (!readHeader(*doc, hill) || pairs == nullptr || pairs->kind != Json::ARRAY) {
    loaded.error = format(text::foreign, name.c_str());
    return loaded;
  }
  // Finds the schedule slot from the two warrior indices, so the order of pairs in the file
  // doesn't matter. In a round robin {1, 0} is not found, because the schedule holds only {0, 1}.
  std::map<std::pair<int, int>, std::size_t> index;
  for (std::size_t p = 0; p < hill.pairs.size(); ++p) index[{hill.pairs[p].a, hill.pairs[p].b}] = p;
  hill.outcomes.assign(hill.pairs.size(), std::nullopt);
  const int64_t rounds = hill.settings.ROUNDS;
  for (const Json& item : pairs->items) {
    int32_t a = 0, b = 0;
    Outcome o;
    // Low and high are the same for rounds, so it must equal the setting exactly.
    const bool read = readInt(item.get("a"), 0, INT32_MAX, a) && readInt(item.get("b"), 0, INT32_MAX, b) &&
                      readInt(item.get("rounds"), rounds, rounds, o.rounds) &&
                      readInt(item.get("a_wins"), 0, rounds, o.aWins) &&
                      readInt(item.get("b_wins"), 0, rounds, o.bWins) && readInt(item.get("ties"), 0, rounds, o.ties);
    const auto found = index.find({a, b});
    // The sum is taken in 64 bits because three counters near INT32_MAX would overflow 32. With
    // 100 rounds, 40 + 35 + 25 passes.
    if (!read || found == index.end() || int64_t{o.aWins} + o.bWins + o.ties != rounds) {
      loaded.error = format(text::badContent, name.c_str());
      return loaded;
    }
    // The same pair listed twice in one file is an error even if the counters agree.
    if (hill.outcomes[found->second]) {
      loaded.error = pairName(hill, found->second, text::overlapping, name, name);
      return loaded;
    }
    hill.outcomes[found->second] = o;
  }
  return loaded;
}

Loaded mergePartials(const std::vector<std::string>& paths) {
  Loaded merged;
  std::string identity, firstName;
  std::vector<std::string> playedIn;  // per pair: the file that played it
  for (const std::string& path : paths) {
    std::string content;
    if (!readWhole(path, content)) {
      merged.error = format(text::cannotRead, path.c_str());
      return merged;
    }
    Loaded part = readPartial(content, path);
    if (!part.error.empty()) return part;
    const std::string id = hillIdentity(part.hill);
    // An empty firstName marks the first file, whose identity the later ones must match.
    if (firstName.empty()) {
      firstName = path;
      identity = id;
      merged.hill = part.hill;
      // The merged hill is no longer a share, so hillJson writes null for it.
      merged.hill.shard = merged.hill.shards = 0;
      // The first file's outcomes are cleared and then added by the loop below like the others;
      // left in place, they would be reported as overlapping with themselves.
      merged.hill.outcomes.assign(merged.hill.pairs.size(), std::nullopt);
      playedIn.assign(merged.hill.pairs.size(), "");
    } else if (id != identity) {
      merged.error = format(text::mismatched, path.c_str(), firstName.c_str());
      return merged;
    }
    // Equal identities mean equal mode, warrior count and ranked count, hence the same schedule,
    // so index p is the same pair in both hills.
    for (std::size_t p = 0; p < part.hill.outcomes.size(); ++p) {
      if (!part.hill.outcomes[p]) continue;
      if (merged.hill.outcomes[p]) {
        merged.error = pairName(merged.hill, p, text::overlapping, path, playedIn[p]);
        return merged;
      }
      merged.hill.outcomes[p] = part.hill.outcomes[p];
      playedIn[p] = path;
    }
  }
  const Hill& hill = merged.hill;
  // The first gap ends the merge: the message gives the number missing (6 pairs with 4 played
  // gives 2) and names the first missing pair.
  for (std::size_t p = 0; p < hill.pairs.size(); ++p) {
    if (hill.outcomes[p]) continue;
    const long long missing = static_cast<long long>(hill.pairs.size()) - playedPairs(hill);
    merged.error = format(text::missingPairs, missing, static_cast<long long>(hill.pairs.size()),
                          hill.entrants[static_cast<std::size_t>(hill.pairs[p].a)].file.c_str(),
                          hill.entrants[static_cast<std::size_t>(hill.pairs[p].b)].file.c_str());
    return merged;
  }
  return merged;
}

}  // namespace korvo::hill
