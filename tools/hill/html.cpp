// hill/html.cpp - the ranking as one self-contained page: the table, a bar
// chart of the scores and a heatmap of who beats whom, drawn as inline SVG.
// Nothing is fetched: the style and the little script are in the page.
#include <algorithm>
#include <map>

#include "hill/json.h"
#include "hill/reports.h"
#include "hill/standings.h"
#include "hill/text.h"
#include "messages/messages.h"

namespace korvo::hill {

namespace {

namespace text = msg::hill;

// Labels in the charts stay short; the table has the whole name.
std::string shortened(const std::string& s, std::size_t limit) {
  // The mark counts towards the limit: with a limit of 28, a name of 30 characters becomes its
  // first 27 and "~". The limit must be at least 1. Shorten before escaping, or the cut could
  // split an entity.
  return s.size() <= limit ? s : s.substr(0, limit - 1) + "~";
}

std::string number(int64_t n) { return std::to_string(n); }

// From red (the row loses every round) through white to green (it wins every
// round), by wins minus losses per round, in thousandths.
std::string cellColour(int64_t balance) {
  // Balance -500 lies halfway to red: w is 500, the channels become 247 - 16 = 231, 247 - 99 = 148
  // and 247 - 104 = 143, and the result is "#e7948f". A balance of 0 gives plain white, and values
  // beyond 1000 either way are cut to the end colours.
  const int64_t t = std::clamp<int64_t>(balance, -1000, 1000);
  const int white[3] = {247, 247, 247}, red[3] = {215, 48, 39}, green[3] = {26, 152, 80};
  const int* far = t < 0 ? red : green;
  const int64_t w = t < 0 ? -t : t;
  // Room for "#", six digits and the final zero. Each channel lies between two values within 0 to
  // 255, so it takes exactly two digits.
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
    "td.n{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}"
    "tr.hi td{background:#ffe9a8}"
    "svg text{font-size:11px;fill:#222}"
    "rect.cell{stroke:#fff;stroke-width:1}svg.dense rect.cell{stroke:none}rect.self{fill:#999}"
    "rect.unplayed{fill:#ccc}rect.bar{fill:#4575b4}path.ci{stroke:#222;stroke-width:1.5;fill:none}"
    "rect.band{fill:#000;opacity:.15;pointer-events:none}"
    "#square{position:relative}"
    "#tip{position:absolute;background:#fff;border:1px solid #888;padding:.2em .4em;font-size:.85em;"
    "white-space:nowrap;pointer-events:none}"
    ".note{color:#555;font-size:.9em}";

// Names the pair under the pointer, marks its row and column in the square
// and its two warriors in the table; marks the page once it has run, so a
// headless browser can tell the script finished. One listener for the whole
// square: a big hill has many thousands of cells.
constexpr char SCRIPT[] =
    "(function(){"
    "var map=document.getElementById('heatmap');"
    "var names=JSON.parse(document.getElementById('names').textContent);"
    "var rows=document.querySelectorAll('#ranking tbody tr');"
    "var tip=document.getElementById('tip');"
    "var bandRow=document.getElementById('band-row'),bandColumn=document.getElementById('band-column');"
    "function mark(a,b){rows.forEach(function(r){var w=r.getAttribute('data-warrior');"
    "r.classList.toggle('hi',w===a||w===b);});}"
    "function hide(){mark(null,null);tip.hidden=true;"
    "bandRow.setAttribute('visibility','hidden');bandColumn.setAttribute('visibility','hidden');}"
    "map.addEventListener('mouseover',function(e){var c=e.target;"
    "if(!c.classList||!c.classList.contains('cell')){hide();return;}"
    "var a=c.getAttribute('data-a'),b=c.getAttribute('data-b'),o=(c.getAttribute('data-o')||'').split(' ');"
    "mark(a,b);"
    "bandRow.setAttribute('y',c.getAttribute('y'));bandColumn.setAttribute('x',c.getAttribute('x'));"
    "bandRow.setAttribute('visibility','visible');bandColumn.setAttribute('visibility','visible');"
    "tip.textContent=names[a]+' - '+names[b]+(o.length===3?': '+o[0]+' wins, '+o[1]+' losses, '+o[2]+' ties'"
    ":': not played');"
    "tip.style.left=(Number(c.getAttribute('x'))+Number(c.getAttribute('width'))+8)+'px';"
    "tip.style.top=(Number(c.getAttribute('y'))-4)+'px';tip.hidden=false;});"
    "map.addEventListener('mouseleave',hide);"
    "document.documentElement.setAttribute('data-cells',String(map.querySelectorAll('rect.cell').length));"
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
  // Beyond about 60 warriors the bars and their labels are made smaller, so
  // the chart stays a few screens long.
  const bool dense = table.size() > 60;
  const int64_t label = 190, barWidth = 420, barHeight = dense ? 8 : 16, gap = dense ? 2 : 4;
  const int64_t baseline = dense ? 8 : 12, tick = dense ? 1 : 3;
  out += "<h2>";
  out += text::htmlBarsHeading;
  out += "</h2>\n<svg id=\"bars\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(label + barWidth + 60) +
         "\" height=\"" + number(static_cast<int64_t>(table.size()) * (barHeight + gap) + 4) + "\"" +
         (dense ? " style=\"font-size:8px\"" : "") + ">\n";
  const std::string textStart = dense ? "<text style=\"font-size:8px\" " : "<text ";
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Standing& st = table[i];
    const int64_t y = static_cast<int64_t>(i) * (barHeight + gap) + 2;
    const int64_t w = st.score * barWidth / 30000;
    const std::string name = hill.entrants[static_cast<std::size_t>(st.entrant)].name;
    out += textStart + "x=\"" + number(label - 6) + "\" y=\"" + number(y + baseline) + "\" text-anchor=\"end\">" +
           escaped(number(st.rank) + ". " + shortened(name, 28)) + "</text>";
    // The interval as a whisker across the bar's end; the score's figure
    // stands clear of it.
    const int64_t low = label + st.interval.low * barWidth / 30000, high = label + st.interval.high * barWidth / 30000;
    out += "<rect class=\"bar\" x=\"" + number(label) + "\" y=\"" + number(y) + "\" width=\"" + number(w) +
           "\" height=\"" + number(barHeight) + "\"><title>" + escaped(name) + ": " + fixedPoint(st.score, 2) + " (" +
           intervalText(st.interval) + ")</title></rect>";
    out += "<path class=\"ci\" d=\"M" + number(low) + " " + number(y + barHeight / 2) + "H" + number(high) + "M" +
           number(low) + " " + number(y + tick) + "V" + number(y + barHeight - tick) + "M" + number(high) + " " +
           number(y + tick) + "V" + number(y + barHeight - tick) + "\"/>";
    out += textStart + "x=\"" + number(std::max<int64_t>(label + w, high) + 4) + "\" y=\"" + number(y + baseline) +
           "\">" + fixedPoint(st.score, 2) + "</text>\n";
  }
  out += "</svg>\n";
}

// Sizes of the square: full cells and every label up to about 60 warriors;
// beyond, smaller cells, smaller labels and only every `step`-th of them, so
// 366 warriors still make a square that fits a screen or two.
struct SquareSizes {
  int64_t cell, font, step;
};

SquareSizes squareSizes(int64_t n) {
  const int64_t cell = n <= 30 ? 26 : std::max<int64_t>(5, 900 / std::max<int64_t>(n, 1));
  const int64_t font = std::clamp<int64_t>(cell - 1, 8, 11);
  return {cell, font, (font + cell - 1) / cell};
}

// Heatmap: rows are the ranked warriors by rank; columns the same (a round
// robin: the whole square, each pair twice, once from either side) or the
// benchmark set in file order. Cells carry their pair's counters as seen from
// the row, so the script can name them without a title on each of many
// thousands of cells.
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
  const SquareSizes size = squareSizes(n);
  const int64_t cell = size.cell;
  // Titles on every cell would make the page of a big hill many times larger.
  const bool titles = n <= 60;
  const int64_t left = 190, top = 150;
  const int64_t width = left + cell * static_cast<int64_t>(columns.size()) + 20;
  const int64_t height = top + cell * static_cast<int64_t>(rows.size()) + 20;
  out += "<h2>";
  out += text::htmlHeatmapHeading;
  out += "</h2>\n<p class=\"note\">";
  out += text::htmlHeatmapNote;
  if (size.step > 1) out += format(text::htmlHeatmapThinned, static_cast<long long>(size.step));
  // Small cells go without the white lines between them, which would wash
  // out their colours.
  out += "</p>\n<div id=\"square\"><svg id=\"heatmap\" xmlns=\"http://www.w3.org/2000/svg\"" +
         std::string(cell < 10 ? " class=\"dense\"" : "") + " width=\"" + number(width) + "\" height=\"" +
         number(height) + "\" style=\"font-size:" + number(size.font) + "px\">\n";
  // The diagonal, where a warrior would meet itself, marks the way through a
  // big square.
  if (!hill.bench)
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const int64_t at = static_cast<int64_t>(i) * cell;
      out += "<rect class=\"self\" x=\"" + number(left + at) + "\" y=\"" + number(top + at) + "\" width=\"" +
             number(cell) + "\" height=\"" + number(cell) + "\"/>\n";
    }
  const std::string fontStyle = "<text style=\"font-size:" + number(size.font) + "px\" ";
  for (std::size_t i = 0; i < rows.size(); i += static_cast<std::size_t>(size.step)) {
    const std::string& name = hill.entrants[static_cast<std::size_t>(rows[i])].name;
    const std::string shown = size.step > 1 ? std::to_string(i + 1) + ". " + shortened(name, 24) : shortened(name, 28);
    out += fontStyle + "x=\"" + number(left - 4) + "\" y=\"" +
           number(top + static_cast<int64_t>(i) * cell + cell / 2 + size.font * 4 / 11) +
           "\" text-anchor=\"end\">" + escaped(shown) + "</text>\n";
  }
  for (std::size_t j = 0; j < columns.size(); j += static_cast<std::size_t>(size.step)) {
    const std::string& name = hill.entrants[static_cast<std::size_t>(columns[j])].name;
    const std::string shown = size.step > 1 && !hill.bench ? std::to_string(j + 1) + ". " + shortened(name, 18)
                                                           : shortened(name, 22);
    const int64_t x = left + static_cast<int64_t>(j) * cell + cell / 2 + size.font * 4 / 11;
    out += fontStyle + "transform=\"translate(" + number(x) + "," + number(top - 4) + ") rotate(-60)\">" +
           escaped(shown) + "</text>\n";
  }
  const auto put = [&](std::size_t p, bool aOnRow) {
    const Pair& pair = hill.pairs[p];
    const int rowWarrior = aOnRow ? pair.a : pair.b;
    const int columnWarrior = aOnRow ? pair.b : pair.a;
    const int64_t x = left + columnOf[columnWarrior] * cell, y = top + rowOf[rowWarrior] * cell;
    out += "<rect class=\"cell";
    std::string title;
    if (hill.outcomes[p]) {
      const Outcome& o = *hill.outcomes[p];
      const int64_t wins = aOnRow ? o.aWins : o.bWins, losses = aOnRow ? o.bWins : o.aWins;
      const int64_t balance = o.rounds > 0 ? (wins - losses) * 1000 / o.rounds : 0;
      out += "\" fill=\"" + cellColour(balance) + "\" data-o=\"" + number(wins) + " " + number(losses) + " " +
             number(o.ties);
      if (titles) {
        const Entrant& r = hill.entrants[static_cast<std::size_t>(rowWarrior)];
        const Entrant& c = hill.entrants[static_cast<std::size_t>(columnWarrior)];
        title = r.name + " - " + c.name + ": " + number(wins) + " wins, " + number(losses) + " losses, " +
                number(o.ties) + " ties, score " + fixedPoint(pairScore(o, aOnRow), 2);
      }
    } else {
      out += " unplayed";
      if (titles)
        title = hill.entrants[static_cast<std::size_t>(rowWarrior)].name + " - " +
                hill.entrants[static_cast<std::size_t>(columnWarrior)].name;
    }
    out += "\" data-a=\"" + number(rowWarrior) + "\" data-b=\"" + number(columnWarrior) + "\" x=\"" + number(x) +
           "\" y=\"" + number(y) + "\" width=\"" + number(cell) + "\" height=\"" + number(cell) + "\"";
    out += titles ? "><title>" + escaped(title) + "</title></rect>\n" : "/>\n";
  };
  // Row by row, so the page reads (and draws) in the square's order.
  std::vector<std::vector<std::pair<std::size_t, bool>>> byRow(rows.size());
  for (std::size_t p = 0; p < hill.pairs.size(); ++p) {
    const Pair& pair = hill.pairs[p];
    byRow[static_cast<std::size_t>(rowOf[pair.a])].push_back({p, true});
    if (!hill.bench) byRow[static_cast<std::size_t>(rowOf[pair.b])].push_back({p, false});
  }
  for (std::vector<std::pair<std::size_t, bool>>& row : byRow) {
    std::sort(row.begin(), row.end(), [&](const auto& x, const auto& y) {
      const Pair& px = hill.pairs[x.first];
      const Pair& py = hill.pairs[y.first];
      return columnOf[x.second ? px.b : px.a] < columnOf[y.second ? py.b : py.a];
    });
    for (const auto& [p, aOnRow] : row) put(p, aOnRow);
  }
  // The row and column under the pointer, drawn over the cells by the script.
  out += "<rect id=\"band-row\" class=\"band\" x=\"" + number(left) + "\" y=\"0\" width=\"" +
         number(cell * static_cast<int64_t>(columns.size())) + "\" height=\"" + number(cell) +
         "\" visibility=\"hidden\"/>\n<rect id=\"band-column\" class=\"band\" x=\"0\" y=\"" + number(top) +
         "\" width=\"" + number(cell) + "\" height=\"" + number(cell * static_cast<int64_t>(rows.size())) +
         "\" visibility=\"hidden\"/>\n";
  out += "</svg><div id=\"tip\" hidden></div></div>\n";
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
  // Every warrior's name for the script, as data: JSON that no text can end
  // early, since <, > and & only ever stand inside its strings.
  out += "<script type=\"application/json\" id=\"names\">[";
  for (std::size_t i = 0; i < hill.entrants.size(); ++i) {
    out += inertJson(jsonString(hill.entrants[i].name));
    if (i + 1 < hill.entrants.size()) out += ",";
  }
  out += "]</script>\n<script>";
  out += SCRIPT;
  out += "</script>\n</body>\n</html>\n";
  return out;
}

}  // namespace korvo::hill
