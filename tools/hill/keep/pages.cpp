// hill/keep/pages.cpp - a kept hill's pages and answers.
#include "hill/keep/pages.h"

#include <ctime>

#include "hill/reports.h"
#include "hill/text.h"
#include "messages/messages.h"

namespace korvo::hill::keep {

namespace text = msg::keep;

// Builds the HTML pages and JSON answers for a hill and returns them as values, keeping no state
// between calls. An HTML page begins with pageHead, which leaves body open, so the caller must add
// the closing tags; rankingPage instead takes the finished page from hillHtml and inserts its
// links. Stored text passes through escaped on its way into HTML, while JSON values go in raw
// because the JSON library quotes them. Functions given a Store read it afresh on each call; the
// others work only from their arguments.
std::string pageHead(const std::string& title) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + escaped(title) +
         "</title><style>body{font-family:sans-serif;margin:1.5em}table{border-collapse:collapse}"
         "th,td{padding:.2em .6em;border-bottom:1px solid #ddd;text-align:left}</style></head><body>\n<h1>" +
         escaped(title) + "</h1>\n";
}

std::string historyPage(const HillInfo& h, const std::vector<Event>& events, const std::string& ranking) {
  // The key goes in unescaped because pageHead escapes the whole title; escaping it here too would
  // show an & as &amp;.
  std::string out = pageHead(format(text::historyTitle, h.key.c_str()));
  out += "<p><a href=\"" + escaped(ranking) + "\">ranking</a></p>\n<table><thead><tr><th>time</th><th>what</th><th>warrior</th>"
         "<th>other</th><th>note</th></tr></thead><tbody>\n";
  // Rows follow the order of `events`; an empty list leaves just the header row.
  for (const Event& e : events)
    out += "<tr><td>" + escaped(e.time) + "</td><td>" + escaped(e.kind) + "</td><td>" + escaped(e.warrior) +
           "</td><td>" + escaped(e.other) + "</td><td>" + escaped(e.note) + "</td></tr>\n";
  return out + "</tbody></table>\n</body></html>\n";
}

// `me` is expected to be a row of `table`; the other rows are its possible opponents, each costing
// one pair lookup in the store.
std::string warriorPage(Store& store, const HillInfo& h, const Ranked& me, const std::vector<Ranked>& table,
                        bool replays, const std::string& ranking) {
  std::string out = pageHead(format(text::warriorTitle, me.warrior.name.c_str(), h.key.c_str()));
  // Scores are whole hundredths, so two decimals are shown: 14250 reads as 142.50.
  out += "<p>by " + escaped(me.warrior.author) + ", rank " + std::to_string(me.rank) + ", score " +
         fixedPoint(me.score, 2) + " (95% interval " + intervalText(me.interval) + "), age " +
         std::to_string(me.warrior.age) + ", submitted " + escaped(me.warrior.submitted) +
         ". <a href=\"" + escaped(ranking) + "\">ranking</a></p>\n<table><thead><tr><th>against</th><th>wins</th><th>losses</th>"
         "<th>ties</th><th>seed</th>" +
         std::string(replays ? "<th>replay</th>" : "") + "</tr></thead><tbody>\n";
  for (const Ranked& other : table) {
    if (other.warrior.id == me.warrior.id) continue;
    const std::optional<StoredPair> p = store.pair(h, me.warrior.hash, other.warrior.hash);
    // A pair with no stored result gets no row, so it can't be mistaken for one that ended with
    // zero wins on both sides.
    if (!p) continue;
    // A pair is stored once, in its own order, so the sides may need swapping. With aWins 60 and
    // bWins 30, a warrior that is not the pair's first shows 30 wins and 60 losses. Ties read the
    // same from both sides.
    const bool first = p->first == me.warrior.hash;
    const Outcome& o = p->outcome;
    out += "<tr><td>" + escaped(other.warrior.name) + "</td><td>" + std::to_string(first ? o.aWins : o.bWins) +
           "</td><td>" + std::to_string(first ? o.bWins : o.aWins) + "</td><td>" + std::to_string(o.ties) +
           "</td><td>" + (p->seed ? std::to_string(*p->seed) : std::string("-")) + "</td>";
    // This cell and the replay heading above hang on the same flag, which keeps the columns
    // aligned. The link puts this page's warrior first, whichever order the pair is stored in.
    if (replays)
      out += "<td><a class=\"replay\" href=\"/hill/" + escaped(h.key) + "/replay/" + std::to_string(me.warrior.seq) +
             "/" + std::to_string(other.warrior.seq) + "\">round 1</a></td>";
    out += "</tr>\n";
  }
  out += "</tbody></table>\n";
  if (h.open) out += "<h2>Source</h2>\n<pre>" + escaped(me.warrior.source) + "</pre>\n";
  return out + "</body></html>\n";
}

// Members keep the order of `table`, and ordered_json keeps the keys in the order they are added
// here.
nlohmann::ordered_json statusJson(const HillInfo& h, const std::vector<Ranked>& table) {
  const Settings& s = h.settings;
  nlohmann::ordered_json members = nlohmann::ordered_json::array();
  for (const Ranked& r : table) {
    // Scores and interval ends are divided as doubles, since integer division would drop the
    // hundredths: 14250 becomes 142.5. The "id" given out is the seq that warrior page addresses
    // use, not the row's id.
    nlohmann::ordered_json m = {{"rank", r.rank},     {"name", r.warrior.name},   {"author", r.warrior.author},
                        {"score", static_cast<double>(r.score) / 100},
                        {"score_low", static_cast<double>(r.interval.low) / 100},
                        {"score_high", static_cast<double>(r.interval.high) / 100},    {"wins", r.wins},
                        {"losses", r.losses}, {"ties", r.ties},           {"rounds", r.rounds},
                        {"age", r.warrior.age}, {"submitted", r.warrior.submitted}, {"id", r.warrior.seq}};
    // On a hill that is not open the key is left out altogether, not sent empty.
    if (h.open) m["source"] = r.warrior.source;
    members.push_back(m);
  }
  // The two dialect settings are numbers, compared with 0 so that they come out as JSON true or
  // false.
  nlohmann::ordered_json settings = {{"rounds", s.ROUNDS},          {"coresize", s.CORESIZE},   {"cycles", s.MAXCYCLES},
                             {"processes", s.MAXPROCESSES}, {"length", s.MAXLENGTH},    {"distance", s.MINDISTANCE},
                             {"icws88", s.icws88 != 0},     {"extended", s.extendedDialect != 0}};
  nlohmann::ordered_json out = {{"hill", h.key},      {"size", h.size}, {"public", h.open},
                        {"settings", settings}, {"members", members}};
  // Without a seed there is no key, so a reader can tell that from a seed of 0.
  if (h.seed) out["seed"] = *h.seed;
  return out;
}


std::string warriorPageBySeq(Store& store, const HillInfo& h, int64_t seq, bool replays) {
  // The ranking is read once and the same table is handed on, so the warrior's own row and its
  // opponents come from one reading.
  const std::vector<Ranked> table = store.ranking(h);
  for (const Ranked& r : table)
    if (r.warrior.seq == seq) return warriorPage(store, h, r, table, replays, "/hill/" + h.key);
  // A built page always has its head, so an empty string can only mean that no member matched.
  return "";
}

std::string rankingPage(Store& store, const HillInfo& h) {
  const std::vector<Ranked> table = store.ranking(h);
  std::string page = hillHtml(asHill(store, h, table));
  const std::time_t t = std::time(nullptr);
  // gmtime_r fills this local struct instead of a buffer shared between threads, and gives UTC,
  // which the format below states as fixed text.
  std::tm tm{};
  gmtime_r(&t, &tm);
  // The text takes 20 characters and a terminator, so 32 bytes are enough for four-digit years.
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", &tm);
  std::string nav = "<p><b>" + escaped(h.key) + "</b> &middot; <a href=\"/hill/" + escaped(h.key) +
                    "/submit\">submit a warrior</a> &middot; <a href=\"/hill/" + escaped(h.key) +
                    "/history\">history</a> &middot; <a href=\"/\">all hills</a> &middot; " + date +
                    " &middot; korvo-hill " + version() + "</p>\n<p>";
  for (const Ranked& r : table)
    nav += "<a href=\"/hill/" + escaped(h.key) + "/warrior/" + std::to_string(r.warrior.seq) + "\">" +
           escaped(r.warrior.name) + "</a> ";
  nav += "</p>\n";
  // The links go right after the opening tag; 7 is the length of the searched text, its newline
  // included. If hillHtml stops writing exactly this text, the page still comes back, but without
  // the links.
  const std::size_t body = page.find("<body>\n");
  if (body != std::string::npos) page.insert(body + 7, nav);
  return page;
}

std::string hillsPage(Store& store, bool play) {
  std::string out = pageHead(text::hillsTitle);
  out += "<table><thead><tr><th>hill</th><th>members</th><th>size</th><th>rounds</th></tr></thead><tbody>\n";
  // The member count comes from a full ranking of each hill, so the cost of this page grows with
  // the number of hills. A size of 0 means no limit and is shown in words.
  for (const HillInfo& h : store.hills())
    out += "<tr><td><a href=\"/hill/" + escaped(h.key) + "\">" + escaped(h.key) + "</a></td><td>" +
           std::to_string(store.ranking(h).size()) + "</td><td>" +
           (h.size == 0 ? std::string("unlimited") : std::to_string(h.size)) + "</td><td>" +
           std::to_string(h.settings.ROUNDS) + "</td></tr>\n";
  out += "</tbody></table>\n";
  if (play) out += "<p><a id=\"play\" href=\"/play/\">play a battle in the browser</a></p>\n";
  return out + "</body></html>\n";
}

std::string formPage(const HillInfo& h) {
  std::string out = pageHead(format(text::formTitle, h.key.c_str()));
  // Multipart encoding is what makes a browser send the chosen file's contents; the default
  // encoding would send only its name.
  out += "<form method=\"post\" enctype=\"multipart/form-data\" action=\"/hill/" + escaped(h.key) +
         "/submit\">\n<p><label for=\"source\">Source</label><br><textarea id=\"source\" name=\"source\" "
         "rows=\"20\" cols=\"80\"></textarea></p>\n<p><label for=\"file\">or a file</label> "
         "<input type=\"file\" id=\"file\" name=\"file\"></p>\n<p><label for=\"token\">Token (to replace "
         "your warrior)</label> <input type=\"text\" id=\"token\" name=\"token\" size=\"70\"></p>\n"
         "<p><button type=\"submit\" id=\"send\">Submit</button></p>\n</form>\n"
         "<p><a href=\"/hill/" + escaped(h.key) + "\">ranking</a></p>\n</body></html>\n";
  return out;
}

std::string acceptedPage(const HillInfo& h, const Submitted& s) {
  std::string out = pageHead(format(text::acceptedTitle, h.key.c_str()));
  // The page shows the token so the submitter can keep it, as the form asks for it when a warrior
  // is to be replaced. The number shown is also the one in the state link.
  out += "<p id=\"accepted\">" + escaped(s.name) + " is queued (submission " + std::to_string(s.warrior) +
         "). Keep its token to submit a new version: <code id=\"token\">" + escaped(s.token) + "</code></p>\n" +
         "<p><a href=\"/hill/" + escaped(h.key) + "\">ranking</a> &middot; <a href=\"/api/submission/" +
         std::to_string(s.warrior) + "\">its state</a></p>\n</body></html>\n";
  return out;
}

std::string refusedPage(const HillInfo& h, const std::string& error, const std::string& diagnostics) {
  std::string out = pageHead(format(text::refusedTitle, h.key.c_str()));
  // The pre element keeps the line breaks and spacing of the diagnostics.
  out += "<p id=\"refused\">" + escaped(error) + "</p>\n<pre>" + escaped(diagnostics) + "</pre>\n<p><a href=\"/hill/" +
         escaped(h.key) + "/submit\">back</a></p>\n</body></html>\n";
  return out;
}

// The status number alone serves as both title and heading.
std::string errorPage(int status, const std::string& message) {
  return pageHead(std::to_string(status)) + "<p>" + escaped(message) + "</p>\n</body></html>\n";
}

nlohmann::ordered_json historyJson(const HillInfo& h, const std::vector<Event>& events) {
  // Made as an array from the start, so a hill without events answers [] and not null.
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const Event& e : events)
    out.push_back({{"time", e.time}, {"kind", e.kind}, {"warrior", e.warrior}, {"other", e.other}, {"note", e.note}});
  return {{"hill", h.key}, {"events", out}};
}

// Looks a submission up by its row id, whatever its state; nullopt means there is no such row.
std::optional<nlohmann::ordered_json> submissionJson(Store& store, int64_t warrior) {
  const std::optional<WarriorRow> w = store.warrior(warrior);
  if (!w) return std::nullopt;
  nlohmann::ordered_json out = {{"submission", w->id}, {"name", w->name}, {"author", w->author},
                                {"state", w->state},   {"submitted", w->submitted}};
  // The hill may be absent; the answer then carries just the submission's own fields.
  const std::optional<HillInfo> h = store.hillOf(*w);
  if (h) {
    out["hill"] = h->key;
    // Rank, score and age are worked out from the ranking, so they are added just for a current
    // member, found there by row id. The scores are turned from hundredths as in statusJson.
    if (w->state == "member")
      for (const Ranked& r : store.ranking(*h))
        if (r.warrior.id == w->id) {
          out["rank"] = r.rank;
          out["score"] = static_cast<double>(r.score) / 100;
          out["score_low"] = static_cast<double>(r.interval.low) / 100;
          out["score_high"] = static_cast<double>(r.interval.high) / 100;
          out["age"] = r.warrior.age;
        }
  }
  // Present only when something is recorded, so readers must allow for the key being absent.
  if (!w->offBy.empty()) out["off_by"] = w->offBy;
  return out;
}

}  // namespace korvo::hill::keep
