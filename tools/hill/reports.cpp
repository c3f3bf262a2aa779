// hill/reports.cpp - the ranking table, the CSV files and the JSON file.
#include "hill/reports.h"

#include <algorithm>
#include <string_view>

#include "hill/json.h"
#include "hill/standings.h"
#include "hill/text.h"
#include "messages/messages.h"

namespace korvo::hill {

namespace {

namespace text = msg::hill;

// The part is scaled by 100 before hundredths sees it, so the share comes out as a percentage,
// printed with two decimals.
std::string percent(int64_t part, int64_t whole) { return fixedPoint(hundredths(part * 100, whole), 2); }

const Entrant& entrantOf(const Hill& hill, int index) { return hill.entrants[static_cast<std::size_t>(index)]; }

// Gives the bare JSON literal, which readFlag takes back as a boolean; any value but 0 is true.
std::string flag(int32_t value) { return value != 0 ? "true" : "false"; }

}  // namespace

// A plain field comes back unchanged. One with a comma, quote or line break is wrapped in quotes,
// so a,b becomes "a,b"; one that starts like a formula also gets an apostrophe inside them, so
// =1+1 becomes "'=1+1".
std::string csvField(const std::string& field) {
  // A spreadsheet takes a cell that starts so for a formula and runs it; the
  // quote mark makes it text there and is plain to see anywhere else.
  const bool formula = !field.empty() && std::string_view("=+-@\t\r").find(field[0]) != std::string_view::npos;
  if (!formula && field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string out = formula ? "\"'" : "\"";
  for (char c : field) {
    // Within a quoted CSV field a quote is written twice, or it would end the field.
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  return out + "\"";
}

std::string rankingTable(const Hill& hill) {
  const std::vector<Standing> table = standings(hill);
  // The table goes to a terminal as often as not: what a stranger wrote is
  // shown, never obeyed.
  std::vector<Entrant> shown(hill.entrants.size());
  // The copy keeps the order of hill.entrants, so a standing's entrant index works on both. Widths
  // and rows below both use the copy, since printable may change a text's length.
  for (std::size_t i = 0; i < shown.size(); ++i)
    shown[i] = {printable(hill.entrants[i].file), printable(hill.entrants[i].name), printable(hill.entrants[i].author)};
  const auto shownOf = [&](int index) -> const Entrant& { return shown[static_cast<std::size_t>(index)]; };
  // The headings set the smallest widths, so short names cannot push the columns out of line.
  std::size_t nameWidth = characters(text::nameHeading);
  std::size_t authorWidth = characters(text::authorHeading);
  for (const Standing& s : table) {
    nameWidth = std::max(nameWidth, characters(shownOf(s.entrant).name));
    authorWidth = std::max(authorWidth, characters(shownOf(s.entrant).author));
  }
  std::string out;
  if (isPartial(hill))
    out += format(text::partialHeading, static_cast<long long>(playedPairs(hill)),
                  static_cast<long long>(hill.pairs.size()));
  out += text::tableHeading;
  out += padded(text::nameHeading, nameWidth) + "  " + padded(text::authorHeading, authorWidth) + "  " +
         text::fileHeading + "\n";
  for (const Standing& s : table) {
    const Entrant& e = shownOf(s.entrant);
    out += format(text::tableRow, s.rank, fixedPoint(s.score, 2).c_str(), intervalText(s.interval).c_str(),
                  percent(s.wins, s.rounds).c_str(), percent(s.losses, s.rounds).c_str(),
                  percent(s.ties, s.rounds).c_str());
    // The file comes last and unpadded: nothing follows that would need aligning.
    out += padded(e.name, nameWidth) + "  " + padded(e.author, authorWidth) + "  " + e.file + "\n";
  }
  return out;
}

// Names are written as given, without printable, and only csvField guards them. The column order
// must stay in step with text::csvHeader.
std::string rankingCsv(const Hill& hill) {
  std::string out = text::csvHeader;
  for (const Standing& s : standings(hill)) {
    const Entrant& e = entrantOf(hill, s.entrant);
    out += std::to_string(s.rank) + "," + fixedPoint(s.score, 2) + "," + std::to_string(s.wins) + "," +
           std::to_string(s.losses) + "," + std::to_string(s.ties) + "," + std::to_string(s.rounds) + "," +
           csvField(e.name) + "," + csvField(e.author) + "," + csvField(e.file) + "," +
           fixedPoint(s.interval.low, 2) + "," + fixedPoint(s.interval.high, 2) + "\n";
  }
  return out;
}

// Unplayed pairs are left out, so a partial hill gives fewer rows, still in schedule order. The
// first file is the warrior that plays first, and a_wins counts its wins.
std::string pairsCsv(const Hill& hill) {
  std::string out = text::pairsCsvHeader;
  for (std::size_t p = 0; p < hill.pairs.size(); ++p) {
    if (!hill.outcomes[p]) continue;
    const Outcome& o = *hill.outcomes[p];
    out += csvField(entrantOf(hill, hill.pairs[p].a).file) + "," + csvField(entrantOf(hill, hill.pairs[p].b).file) +
           "," + std::to_string(o.rounds) + "," + std::to_string(o.aWins) + "," + std::to_string(o.bWins) + "," +
           std::to_string(o.ties) + "\n";
  }
  return out;
}

// This text is both the head of the JSON file and the key by which mergePartials decides that two
// files belong to one hill. Anything added here must be equal in all shares of a hill; what
// differs between them, such as the shard, belongs in hillJson. It is a fragment, with no braces
// and a trailing comma.
std::string hillIdentity(const Hill& hill) {
  const Settings& s = hill.settings;
  std::string out;
  out += "  \"format\": " + jsonString(text::jsonFormat) + ",\n";
  out += std::string("  \"mode\": ") + (hill.bench ? "\"bench\"" : "\"round robin\"") + ",\n";
  out += "  \"settings\": {\"rounds\": " + std::to_string(s.ROUNDS) + ", \"coresize\": " + std::to_string(s.CORESIZE) +
         ", \"cycles\": " + std::to_string(s.MAXCYCLES) + ", \"processes\": " + std::to_string(s.MAXPROCESSES) +
         ", \"length\": " + std::to_string(s.MAXLENGTH) + ", \"distance\": " + std::to_string(s.MINDISTANCE) +
         ", \"pspace\": " + std::to_string(s.PSPACESIZE) + ", \"icws88\": " + flag(s.icws88) +
         ", \"extended\": " + flag(s.extendedDialect) + ", \"fixed_series\": " + flag(s.fixedSeries) +
         ", \"fixed_position\": " + std::to_string(s.fixedPosition) + "},\n";
  out += "  \"seed\": " + (hill.seed ? std::to_string(*hill.seed) : std::string("null")) + ",\n";
  out += "  \"warriors\": [";
  for (std::size_t i = 0; i < hill.entrants.size(); ++i) {
    const Entrant& e = hill.entrants[i];
    // The ranked flag comes from the position: with 2 ranked of 3 the flags are true, true, false,
    // the order readHeader insists on.
    out += std::string(i == 0 ? "\n" : ",\n") + "    {\"file\": " + jsonString(e.file) +
           ", \"name\": " + jsonString(e.name) + ", \"author\": " + jsonString(e.author) +
           ", \"ranked\": " + flag(static_cast<int>(i) < hill.ranked ? 1 : 0) + "}";
  }
  out += hill.entrants.empty() ? "],\n" : "\n  ],\n";
  return out;
}

// The identity ends in a comma, so at least one more key must follow it.
std::string hillJson(const Hill& hill) {
  std::string out = "{\n" + hillIdentity(hill);
  out += "  \"shard\": " +
         (hill.shards > 0 ? jsonString(std::to_string(hill.shard) + "/" + std::to_string(hill.shards))
                          : std::string("null")) +
         ",\n";
  // This flag, pairs_played and the ranking are worked out from the outcomes for other readers;
  // readPartial does not use them.
  out += "  \"partial\": " + flag(isPartial(hill) ? 1 : 0) + ",\n";
  out += "  \"pairs_total\": " + std::to_string(hill.pairs.size()) + ",\n";
  out += "  \"pairs_played\": " + std::to_string(playedPairs(hill)) + ",\n";
  out += "  \"pairs\": [";
  // Pairs may be skipped, so the comma depends on what has been written and not on p: if pair 0 is
  // unplayed, testing p would put a comma before the first item.
  bool first = true;
  for (std::size_t p = 0; p < hill.pairs.size(); ++p) {
    if (!hill.outcomes[p]) continue;
    const Outcome& o = *hill.outcomes[p];
    out += std::string(first ? "\n" : ",\n") + "    {\"a\": " + std::to_string(hill.pairs[p].a) +
           ", \"b\": " + std::to_string(hill.pairs[p].b) + ", \"rounds\": " + std::to_string(o.rounds) +
           ", \"a_wins\": " + std::to_string(o.aWins) + ", \"b_wins\": " + std::to_string(o.bWins) +
           ", \"ties\": " + std::to_string(o.ties) + "}";
    first = false;
  }
  // With nothing written the list closes on its own line as an empty array.
  out += first ? "],\n" : "\n  ],\n";
  out += "  \"ranking\": [";
  first = true;
  // The warrior number is the index into the warriors array above, counted from 0, while the score
  // and its bounds are written as bare numbers with two decimals.
  for (const Standing& s : standings(hill)) {
    out += std::string(first ? "\n" : ",\n") + "    {\"rank\": " + std::to_string(s.rank) +
           ", \"warrior\": " + std::to_string(s.entrant) + ", \"score\": " + fixedPoint(s.score, 2) +
           ", \"score_low\": " + fixedPoint(s.interval.low, 2) + ", \"score_high\": " + fixedPoint(s.interval.high, 2) +
           ", \"wins\": " + std::to_string(s.wins) + ", \"losses\": " + std::to_string(s.losses) +
           ", \"ties\": " + std::to_string(s.ties) + ", \"rounds\": " + std::to_string(s.rounds) + "}";
    first = false;
  }
  out += first ? "]\n" : "\n  ]\n";
  return out + "}\n";
}

}  // namespace korvo::hill
