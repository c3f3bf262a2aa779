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

// The range is tested on the 64-bit value before the cast, so nothing is cut off as long as the
// caller's bounds fit in 32 bits. On failure out keeps its old value.
bool readInt(const Json* value, int64_t low, int64_t high, int32_t& out) {
  const std::optional<int64_t> n = integer(value);
  if (!n || *n < low || *n > high) return false;
  out = static_cast<int32_t>(*n);
  return true;
}

// Takes only JSON true or false; a number 1 is refused. The result is an int32_t because the flags
// in Settings are integers.
bool readFlag(const Json* value, int32_t& out) {
  if (value == nullptr || !value->is_boolean()) return false;
  out = value->get<bool>() ? 1 : 0;
  return true;
}

bool readText(const Json* value, std::string& out) {
  if (value == nullptr || !value->is_string()) return false;
  out = value->get<std::string>();
  return true;
}

// The chain stops at the first bad field and leaves s half filled, so a false result means the
// settings must not be used. The keys are those hillIdentity writes; a key renamed in one place
// must be renamed in the other.
bool readSettings(const Json* object, Settings& s) {
  if (object == nullptr || !object->is_object()) return false;
  constexpr int64_t MAX = INT32_MAX;
  // Rounds and fixed_position may be 0; the other numbers start at 1. Each field is checked alone,
  // not against the others.
  return readInt(member(object, "rounds"), 0, MAX, s.ROUNDS) && readInt(member(object, "coresize"), 1, MAX, s.CORESIZE) &&
         readInt(member(object, "cycles"), 1, MAX, s.MAXCYCLES) &&
         readInt(member(object, "processes"), 1, MAX, s.MAXPROCESSES) &&
         readInt(member(object, "length"), 1, MAX, s.MAXLENGTH) && readInt(member(object, "distance"), 1, MAX, s.MINDISTANCE) &&
         readInt(member(object, "pspace"), 1, MAX, s.PSPACESIZE) && readFlag(member(object, "icws88"), s.icws88) &&
         readFlag(member(object, "extended"), s.extendedDialect) && readFlag(member(object, "fixed_series"), s.fixedSeries) &&
         readInt(member(object, "fixed_position"), 0, MAX, s.fixedPosition);
}

// Fills everything but the outcomes; false when a field is missing or odd.
bool readHeader(const Json& doc, Hill& hill) {
  std::string mode;
  if (!readText(member(&doc, "mode"), mode) || (mode != "bench" && mode != "round robin")) return false;
  hill.bench = mode == "bench";
  if (!readSettings(member(&doc, "settings"), hill.settings)) return false;
  // Not stored in the JSON: a hill's battles are between the two warriors of a pair.
  hill.settings.WARRIORS = 2;
  // The key must be there even without a seed: null says the hill has none, while a missing key
  // refuses the file.
  const Json* seed = member(&doc, "seed");
  if (seed == nullptr) return false;
  if (!seed->is_null()) {
    int32_t value = 0;
    if (!readInt(seed, 0, INT32_MAX, value)) return false;
    hill.seed = value;
  }
  const Json* warriors = member(&doc, "warriors");
  if (warriors == nullptr || !warriors->is_array()) return false;
  for (const Json& w : *warriors) {
    Entrant e;
    int32_t ranked = 0;
    if (!readText(member(&w, "file"), e.file) || !readText(member(&w, "name"), e.name) ||
        !readText(member(&w, "author"), e.author) || !readFlag(member(&w, "ranked"), ranked))
      return false;
    // The ranked warriors come first.
    if (ranked != 0 && hill.ranked != static_cast<int>(hill.entrants.size())) return false;
    // Flags true, false, true fail above at the third warrior, where ranked is 1 but two entrants
    // are stored. So the count alone is enough to mark the ranked warriors as [0, ranked).
    hill.ranked += ranked;
    hill.entrants.push_back(std::move(e));
  }
  const int count = static_cast<int>(hill.entrants.size());
  // A round robin needs two warriors or more, all ranked; a bench needs at least one ranked and
  // one unranked. Either way the schedule has at least one pair.
  if (hill.ranked == 0 || (!hill.bench && count < 2) || (!hill.bench && hill.ranked != count) || (hill.bench && hill.ranked == count)) return false;
  // The schedule is rebuilt from the counts, not read, so a pair has the same index in every
  // partial of a hill. Three warriors in a round robin give (0,1), (0,2), (1,2), and pairs_total
  // must then be 3.
  hill.pairs = schedule(count, hill.ranked, hill.bench);
  int32_t total = 0;
  if (!readInt(member(&doc, "pairs_total"), 0, INT32_MAX, total) || total != static_cast<int32_t>(hill.pairs.size()))
    return false;
  const Json* shard = member(&doc, "shard");
  if (shard == nullptr) return false;
  // Null stands for a whole run and leaves 0/0; otherwise the text is share/shares, as in "2/3".
  if (!shard->is_null()) {
    std::string share;
    if (!readText(shard, share)) return false;
    const std::size_t slash = share.find('/');
    if (slash == std::string::npos) return false;
    // std::stoi throws when there is no number or it does not fit an int; both exceptions derive
    // from std::exception and become a plain refusal.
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

// The message must take four strings in this order: the file, the pair's first and second warrior,
// the other file.
std::string pairName(const Hill& hill, std::size_t p, const char* message, const std::string& file,
                     const std::string& other) {
  return format(message, file.c_str(), hill.entrants[static_cast<std::size_t>(hill.pairs[p].a)].file.c_str(),
                hill.entrants[static_cast<std::size_t>(hill.pairs[p].b)].file.c_str(), other.c_str());
}

}  // namespace

// Checks go from coarse to fine: whole JSON, the format name, the header, then each pair. The hill
// may be half filled when error is set, so callers look at error first.
Loaded readPartial(const std::string& content, const std::string& name) {
  Loaded loaded;
  const std::optional<Json> doc = parseJson(content);
  if (!doc) {
    loaded.error = format(text::notWhole, name.c_str());
    return loaded;
  }
  std::string formatName;
  if (!readText(member(&*doc, "format"), formatName) || formatName != text::jsonFormat) {
    loaded.error = format(text::foreign, name.c_str());
    return loaded;
  }
  Hill& hill = loaded.hill;
  const Json* pairs = member(&*doc, "pairs");
  if (!readHeader(*doc, hill) || pairs == nullptr || !pairs->is_array()) {
    loaded.error = format(text::foreign, name.c_str());
    return loaded;
  }
  // Finds a pair's schedule index from its two entrants, so the file may list pairs in any order.
  // The key is ordered: a pair written as (1,0) is not found where the schedule has (0,1).
  std::map<std::pair<int, int>, std::size_t> index;
  for (std::size_t p = 0; p < hill.pairs.size(); ++p) index[{hill.pairs[p].a, hill.pairs[p].b}] = p;
  hill.outcomes.assign(hill.pairs.size(), std::nullopt);
  const int64_t rounds = hill.settings.ROUNDS;
  for (const Json& item : *pairs) {
    int32_t a = 0, b = 0;
    Outcome o;
    // Equal low and high bounds make the pair's rounds match the settings exactly.
    const bool read = readInt(member(&item, "a"), 0, INT32_MAX, a) && readInt(member(&item, "b"), 0, INT32_MAX, b) &&
                      readInt(member(&item, "rounds"), rounds, rounds, o.rounds) &&
                      readInt(member(&item, "a_wins"), 0, rounds, o.aWins) &&
                      readInt(member(&item, "b_wins"), 0, rounds, o.bWins) && readInt(member(&item, "ties"), 0, rounds, o.ties);
    const auto found = index.find({a, b});
    // The sum is taken in 64 bits because three counters near INT32_MAX would overflow 32. With
    // 250 rounds, 100 + 90 + 60 passes and 100 + 90 + 50 is refused.
    if (!read || found == index.end() || int64_t{o.aWins} + o.bWins + o.ties != rounds) {
      loaded.error = format(text::badContent, name.c_str());
      return loaded;
    }
    // The same pair twice within one file; the file is therefore named on both sides of the
    // message.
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
    // The error already names the file, so it is passed on as it is.
    if (!part.error.empty()) return part;
    // The identity covers format, mode, settings, seed and the warriors in order, but not the
    // shard, so shares of one hill compare equal. Equal identities also mean equal schedules,
    // which lets the loop below match outcomes by index alone.
    const std::string id = hillIdentity(part.hill);
    if (firstName.empty()) {
      firstName = path;
      identity = id;
      merged.hill = part.hill;
      merged.hill.shard = merged.hill.shards = 0;
      // Emptied so that the first file's outcomes go through the same loop as the others and are
      // noted in playedIn; kept, they would clash with themselves.
      merged.hill.outcomes.assign(merged.hill.pairs.size(), std::nullopt);
      playedIn.assign(merged.hill.pairs.size(), "");
    } else if (id != identity) {
      merged.error = format(text::mismatched, path.c_str(), firstName.c_str());
      return merged;
    }
    for (std::size_t p = 0; p < part.hill.outcomes.size(); ++p) {
      if (!part.hill.outcomes[p]) continue;
      // A pair played in two files is refused even when the counters agree.
      if (merged.hill.outcomes[p]) {
        merged.error = pairName(merged.hill, p, text::overlapping, path, playedIn[p]);
        return merged;
      }
      merged.hill.outcomes[p] = part.hill.outcomes[p];
      playedIn[p] = path;
    }
  }
  const Hill& hill = merged.hill;
  // Stops at the first gap and reports that pair with the number missing: 4 played of 6 gives 2.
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
