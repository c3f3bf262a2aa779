// hill/html.cpp - the ranking as one self-contained page: the table, a bar
// chart of the scores and a heatmap of who beats whom, drawn as inline SVG.
// Nothing is fetched: the style and the little script are in the page.
#include <algorithm>
#include <map>

#include "hill/reports.h"
#include "hill/standings.h"
#include "hill/text.h"
#include "messages/messages.h"

namespace korvo::hill {

namespace {

namespace text = msg::hill;

// Labels in the charts stay short; the table has the whole name.
std::string shortened(const std::string& s, std::size_t limit) {
  return s.size() <= limit ? s : s.substr(0, limit - 1) + "~";
}

std::string number(int64_t n) { return std::to_string(n); }

// From red (the row loses every round) through white to green (it wins every
// round), by wins minus losses per round, in thousandths.
std::string cellColour(int64_t balance) {
  const int64_t t = std::clamp<int64_t>(balance, -1000, 1000);
  const int white[3] = {247, 247, 247}, red[3] = {215, 48, 39}, green[3] = {26, 152, 80};
  const int* far = t < 0 ? red : green;
  const int64_t w = t < 0 ? -t : t;
  char buffer[8];
  int c[3];
  for (int k = 0; k < 3; ++k) c[k] = static_cast<int>(white[k] + (far[k] - white[k]) * w / 1000);
  std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", c[0], c[1], c[2]);
  return buffer;
}

constexpr char STYLE[] =
    "body{font-family:sans-serif;margin:1.5em;color:#222;background:#fff}"
    "h1{font-size:1.4em}h2{font-size:1.15em;margin-top:1.5em}"
    "table{border-collapse:collapse;font-size:.9em}"
    "th,td{padding:.2em .6em;border-bottom:1px solid #ddd;text-align:left}"
    "td.n{text-align:right;font-variant-numeric:tabular-nums}"
    "tr.hi td{background:#ffe9a8}"
    "svg text{font-size:11px;fill:#222}"
    "rect.cell{stroke:#fff;stroke-width:1}rect.cell.dim{opacity:.35}"
    "rect.unplayed{fill:#ccc}rect.bar{fill:#4575b4}path.ci{stroke:#222;stroke-width:1.5;fill:none}"
    ".note{color:#555;font-size:.9em}";

// Highlights a cell's two warriors; marks the page once it has run, so a
// headless browser can tell the script finished.
constexpr char SCRIPT[] =
    "(function(){"
    "var cells=document.querySelectorAll('#heatmap rect.cell');"
    "var rows=document.querySelectorAll('#ranking tbody tr');"
    "function mark(a,b){rows.forEach(function(r){var w=r.getAttribute('data-warrior');"
    "r.classList.toggle('hi',w===a||w===b);});"
    "cells.forEach(function(c){var on=a===null||c.getAttribute('data-a')===a||c.getAttribute('data-b')===a"
    "||c.getAttribute('data-a')===b||c.getAttribute('data-b')===b;c.classList.toggle('dim',!on);});}"
    "cells.forEach(function(c){"
    "c.addEventListener('mouseenter',function(){mark(c.getAttribute('data-a'),c.getAttribute('data-b'));});"
    "c.addEventListener('mouseleave',function(){mark(null,null);});});"
    "document.documentElement.setAttribute('data-cells',String(cells.length));"
    "})();";

// The ranking table.
void rankingTable(const Hill& hill, const std::vector<Standing>& table, std::string& out) {
  out += "<table id=\"ranking\">\n<thead><tr><th>rank</th><th>score</th><th>95% interval</th><th>wins %</th>"
         "<th>losses %</th>"
         "<th>ties %</th><th>name</th><th>author</th><th>file</th></tr></thead>\n<tbody>\n";
  auto percent = [](int64_t part, int64_t whole) { return fixedPoint(hundredths(part * 100, whole), 2); };
  for (const Standing& st : table) {
    const Entrant& e = hill.entrants[static_cast<std::size_t>(st.entrant)];
    out += "<tr data-warrior=\"" + number(st.entrant) + "\"><td class=\"n\">" + number(st.rank) +
           "</td><td class=\"n\">" + fixedPoint(st.score, 2) + "</td><td class=\"n\">" +
           intervalText(st.interval) + "</td><td class=\"n\">" +
           percent(st.wins, st.rounds) + "</td><td class=\"n\">" + percent(st.losses, st.rounds) +
           "</td><td class=\"n\">" + percent(st.ties, st.rounds) + "</td><td>" + escaped(e.name) + "</td><td>" +
           escaped(e.author) + "</td><td>" + escaped(e.file) + "</td></tr>\n";
  }
  out += "</tbody>\n</table>\n";
}

// Bars: scores run from 0 to 300.
void scoreBars(const Hill& hill, const std::vector<Standing>& table, std::string& out) {
  const int label = 190, barWidth = 420, barHeight = 16;
  out += "<h2>";
  out += text::htmlBarsHeading;
  out += "</h2>\n<svg id=\"bars\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         number(label + barWidth + 60) + "\" height=\"" + number(static_cast<int64_t>(table.size()) * (barHeight + 4) + 4) +
         "\">\n";
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Standing& st = table[i];
    const int64_t y = static_cast<int64_t>(i) * (barHeight + 4) + 2;
    const int64_t w = st.score * barWidth / 30000;
    const std::string name = hill.entrants[static_cast<std::size_t>(st.entrant)].name;
    out += "<text x=\"" + number(label - 6) + "\" y=\"" + number(y + 12) + "\" text-anchor=\"end\">" +
           escaped(number(st.rank) + ". " + shortened(name, 28)) + "</text>";
    // The interval as a whisker across the bar's end; the score's figure
    // stands clear of it.
    const int64_t low = label + st.interval.low * barWidth / 30000, high = label + st.interval.high * barWidth / 30000;
    out += "<rect class=\"bar\" x=\"" + number(label) + "\" y=\"" + number(y) + "\" width=\"" + number(w) +
           "\" height=\"" + number(barHeight) + "\"><title>" + escaped(name) + ": " + fixedPoint(st.score, 2) + " (" +
           intervalText(st.interval) + ")</title></rect>";
    out += "<path class=\"ci\" d=\"M" + number(low) + " " + number(y + barHeight / 2) + "H" + number(high) + "M" +
           number(low) + " " + number(y + 3) + "V" + number(y + barHeight - 3) + "M" + number(high) + " " +
           number(y + 3) + "V" + number(y + barHeight - 3) + "\"/>";
    out += "<text x=\"" + number(std::max<int64_t>(label + w, high) + 4) + "\" y=\"" + number(y + 12) + "\">" +
           fixedPoint(st.score, 2) + "</text>\n";
  }
  out += "</svg>\n";
}

// Heatmap: rows are the ranked warriors by rank; columns the same (a round
// robin, one cell per pair above the diagonal, seen from the higher-ranked
// warrior) or the benchmark set in file order.
void heatmap(const Hill& hill, const std::vector<Standing>& table, std::string& out) {
  std::vector<int> rows, columns;
  for (const Standing& st : table) rows.push_back(st.entrant);
  if (hill.bench) {
    for (int e = hill.ranked; e < static_cast<int>(hill.entrants.size()); ++e) columns.push_back(e);
  } else {
    columns = rows;
  }
  std::map<int, int> rowOf, columnOf;
  for (std::size_t i = 0; i < rows.size(); ++i) rowOf[rows[i]] = static_cast<int>(i);
  for (std::size_t i = 0; i < columns.size(); ++i) columnOf[columns[i]] = static_cast<int>(i);
  const int64_t n = static_cast<int64_t>(std::max(rows.size(), columns.size()));
  const int64_t cell = n <= 30 ? 26 : std::max<int64_t>(6, 780 / n);
  const int64_t left = 190, top = 150;
  out += "<h2>";
  out += text::htmlHeatmapHeading;
  out += "</h2>\n<p class=\"note\">";
  out += text::htmlHeatmapNote;
  out += "</p>\n<svg id=\"heatmap\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         number(left + cell * static_cast<int64_t>(columns.size()) + 20) + "\" height=\"" +
         number(top + cell * static_cast<int64_t>(rows.size()) + 20) + "\">\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string& name = hill.entrants[static_cast<std::size_t>(rows[i])].name;
    out += "<text x=\"" + number(left - 6) + "\" y=\"" + number(top + static_cast<int64_t>(i) * cell + cell / 2 + 4) +
           "\" text-anchor=\"end\">" + escaped(shortened(name, 28)) + "</text>\n";
  }
  for (std::size_t j = 0; j < columns.size(); ++j) {
    const std::string& name = hill.entrants[static_cast<std::size_t>(columns[j])].name;
    const int64_t x = left + static_cast<int64_t>(j) * cell + cell / 2 + 4;
    out += "<text transform=\"translate(" + number(x) + "," + number(top - 6) + ") rotate(-60)\">" +
           escaped(shortened(name, 22)) + "</text>\n";
  }
  for (std::size_t p = 0; p < hill.pairs.size(); ++p) {
    const Pair& pair = hill.pairs[p];
    // The row warrior: the first in the table order (the higher-ranked), or in a
    // benchmark run the warrior that was given.
    bool aOnRow = hill.bench || rowOf[pair.a] <= rowOf[pair.b];
    const int rowWarrior = aOnRow ? pair.a : pair.b;
    const int columnWarrior = aOnRow ? pair.b : pair.a;
    const int64_t x = left + columnOf[columnWarrior] * cell, y = top + rowOf[rowWarrior] * cell;
    const Entrant& r = hill.entrants[static_cast<std::size_t>(rowWarrior)];
    const Entrant& c = hill.entrants[static_cast<std::size_t>(columnWarrior)];
    out += "<rect class=\"cell";
    std::string title = r.name + " - " + c.name;
    if (hill.outcomes[p]) {
      const Outcome& o = *hill.outcomes[p];
      const int64_t wins = aOnRow ? o.aWins : o.bWins, losses = aOnRow ? o.bWins : o.aWins;
      const int64_t balance = o.rounds > 0 ? (wins - losses) * 1000 / o.rounds : 0;
      out += "\" style=\"fill:" + cellColour(balance);
      title += ": " + number(wins) + " wins, " + number(losses) + " losses, " + number(o.ties) + " ties, score " +
               fixedPoint(pairScore(o, aOnRow), 2);
    } else {
      out += " unplayed";
    }
    out += "\" data-a=\"" + number(rowWarrior) + "\" data-b=\"" + number(columnWarrior) + "\" x=\"" + number(x) +
           "\" y=\"" + number(y) + "\" width=\"" + number(cell) + "\" height=\"" + number(cell) + "\"><title>" +
           escaped(title) + "</title></rect>\n";
  }
  out += "</svg>\n";
}

}  // namespace

std::string hillHtml(const Hill& hill) {
  const std::vector<Standing> table = standings(hill);
  const Settings& s = hill.settings;
  std::string out;
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  out += text::htmlTitle;
  out += "</title>\n<style>";
  out += STYLE;
  out += "</style>\n</head>\n<body>\n<h1>";
  out += text::htmlTitle;
  out += "</h1>\n<p class=\"note\">";
  out += escaped(format(text::htmlSettings, s.ROUNDS, s.CORESIZE, s.MAXCYCLES, s.MAXPROCESSES, s.MAXLENGTH,
                        s.MINDISTANCE, s.icws88 != 0 ? ", ICWS'88 rules" : "",
                        s.fixedSeries != 0 ? ", fixed series"
                        : hill.seed      ? (", seed " + std::to_string(*hill.seed)).c_str()
                                         : ""));
  out += "</p>\n";
  if (isPartial(hill))
    out += "<p><strong>" +
           format(text::htmlPartial, static_cast<long long>(playedPairs(hill)),
                  static_cast<long long>(hill.pairs.size())) +
           "</strong></p>\n";

  rankingTable(hill, table, out);
  scoreBars(hill, table, out);
  heatmap(hill, table, out);
  out += "<script>";
  out += SCRIPT;
  out += "</script>\n</body>\n</html>\n";
  return out;
}

}  // namespace korvo::hill
