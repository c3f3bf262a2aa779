// The ranking table, the CSV files, the JSON file and the page, from a small
// hill whose every number is known.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "hill/json.h"
#include "hill/merge.h"
#include "hill/reports.h"
#include "hill/text.h"
#include "hill_fixture.h"

using namespace korvo::hill;

namespace {

// Compares the report writers' output with texts worked out by hand from one hill of three
// warriors. Its outcomes are for the pairs 0-1, 0-2 and 1-2, each as rounds, wins of the first,
// wins of the second and ties. The names hold a comma and quotes, and one author is empty, so
// quoting and blank columns are covered as well. Other tests clear an outcome or put odd bytes or
// markup into a fresh copy, and the JSON is also read back into a hill.
Hill threeWarriors() {
  return hilltest::roundRobin({{"a.red", "Alpha", "Ann"}, {"b,1.red", "Beta \"B\"", "Bob"}, {"c.red", "Gamma by x", ""}},
                              {{10, 6, 1, 3}, {10, 0, 0, 10}, {10, 2, 2, 6}});
}

TEST(HillReports, CsvFieldsAreQuotedOnlyWhereNeeded) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},          {"", ""},
      {"a,b", "\"a,b\""},          {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""}, {"cr\r", "\"cr\r\""},
      {" spaced ", " spaced "},
      // What a spreadsheet would run as a formula is quoted and marked as text.
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""}, {"+1", "\"'+1\""},
      {"-2+3", "\"'-2+3\""},     {"@SUM(A1)", "\"'@SUM(A1)\""},
      {"\tcmd", "\"'\tcmd\""},   {"\rcmd", "\"'\rcmd\""},
      {"a=b", "a=b"},              {"x-1", "x-1"},
  };
  for (const auto& [field, quoted] : cases) EXPECT_EQ(csvField(field), quoted) << field;
}

TEST(HillReports, FormulasAreTextInBothCsvFiles) {
  const Hill hill = hilltest::roundRobin({{"=a.red", "=cmd|' /C calc'!A0", "@me"}, {"-b.red", "+B", "Bob"}},
                                         {{10, 6, 1, 3}});
  EXPECT_EQ(rankingCsv(hill),
            "rank,score,wins,losses,ties,rounds,name,author,file,score_low,score_high\n"
            "1,210.00,6,1,3,10,\"'=cmd|' /C calc'!A0\",\"'@me\",\"'=a.red\",135.80,284.20\n"
            "2,60.00,1,6,3,10,\"'+B\",Bob,\"'-b.red\",0.12,119.88\n");
  EXPECT_EQ(pairsCsv(hill),
            "a,b,rounds,a_wins,b_wins,ties\n"
            "\"'=a.red\",\"'-b.red\",10,6,1,3\n");
}

// What a stranger's warrior names itself reaches the operator's terminal as
// text: no escape sequence, no bell, no carriage return; UTF-8 passes.
TEST(HillReports, TableShowsControlCharactersAsText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},
      {"\x1b]0;owned\x07\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J"},
      {"tab\there\r", "tab\\x09here\\x0d"},
      {"del\x7f", "del\\x7f"},
      {"caf\xc3\xa9 \xe2\x98\x83", "caf\xc3\xa9 \xe2\x98\x83"},  // UTF-8 text
      {"c1 \xc2\x9b" "31m", "c1 \\xc2\\x9b31m"},                     // U+009B, a control
      {"lone \x9b\xff", "lone \\x9b\\xff"},                         // not UTF-8
      {"cut \xe2\x98", "cut \\xe2\\x98"},
  };
  for (const auto& [raw, shown] : cases) EXPECT_EQ(printable(raw), shown) << shown;
  const Hill hill = hilltest::roundRobin(
      {{"a\x1b[1m.red", "\x1b[31mRed", "\x1b]2;title\x07"}, {"b.red", "Beta", "Bob"}}, {{10, 6, 1, 3}});
  const std::string table = rankingTable(hill);
  EXPECT_EQ(table,
            "rank   score   95% interval   %won  %lost  %tied  name         author            file\n"
            "   1  210.00  135.80-284.20  60.00  10.00  30.00  \\x1b[31mRed  \\x1b]2;title\\x07  a\\x1b[1m.red\n"
            "   2   60.00    0.12-119.88  10.00  60.00  30.00  Beta         Bob               b.red\n");
  // The files keep the names as the warriors give them.
  EXPECT_NE(rankingCsv(hill).find("\x1b[31mRed"), std::string::npos);
}

// Columns line up for names in any script: padding counts characters, and a
// byte that is not UTF-8 counts as one (the table shows it as \xNN anyway).
TEST(HillReports, TablePadsNamesByCharacters) {
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {"", 0},         {"plain", 5},          {"\xc3\x89lan", 4},       {"\xe6\x97\xa5\xe6\x9c\xac", 2},
      {"\xf0\x9f\x98\x80", 1}, {"\xff\xfe", 2},           {"cut \xe2\x98", 6},      {"\xc0\xaf", 2},  // overlong
  };
  for (const auto& [text, count] : cases) EXPECT_EQ(characters(text), count) << printable(text);
  const Hill hill = hilltest::roundRobin(
      {{"e.red", "\xc3\x89lan vital", "Zo\xc3\xab"}, {"j.red", "\xe6\x97\xa5\xe6\x9c\xac", "Bob"}}, {{10, 6, 1, 3}});
  EXPECT_EQ(rankingTable(hill),
            "rank   score   95% interval   %won  %lost  %tied  name        author  file\n"
            "   1  210.00  135.80-284.20  60.00  10.00  30.00  \xc3\x89lan vital  Zo\xc3\xab     e.red\n"
            "   2   60.00    0.12-119.88  10.00  60.00  30.00  \xe6\x97\xa5\xe6\x9c\xac          Bob     j.red\n");
  // The files hold the names as they are, with no padding.
  EXPECT_EQ(rankingCsv(hill),
            "rank,score,wins,losses,ties,rounds,name,author,file,score_low,score_high\n"
            "1,210.00,6,1,3,10,\xc3\x89lan vital,Zo\xc3\xab,e.red,135.80,284.20\n"
            "2,60.00,1,6,3,10,\xe6\x97\xa5\xe6\x9c\xac,Bob,j.red,0.12,119.88\n");
  EXPECT_NE(hillJson(hill).find("\"name\": \"\xe6\x97\xa5\xe6\x9c\xac\""), std::string::npos) << hillJson(hill);
}

TEST(HillReports, RankingCsv) {
  EXPECT_EQ(rankingCsv(threeWarriors()),
            "rank,score,wins,losses,ties,rounds,name,author,file,score_low,score_high\n"
            "1,155.00,6,1,13,20,Alpha,Ann,a.red,117.90,192.10\n"
            "2,110.00,2,2,16,20,Gamma by x,,c.red,77.99,142.01\n"
            "3,90.00,3,8,9,20,\"Beta \"\"B\"\"\",Bob,\"b,1.red\",46.17,133.83\n");
}

// The interval reaches the JSON file and the page as it reaches the table
// (its numbers are worked out by hand in the standings' tests).
TEST(HillReports, JsonAndPageCarryTheScoresIntervals) {
  const std::optional<Json> doc = parseJson(hillJson(threeWarriors()));
  ASSERT_TRUE(doc.has_value());
  const Json& first = (*member(&*doc, "ranking"))[0];
  EXPECT_EQ(first.at("score").get<double>(), 155.0);
  EXPECT_EQ(first.at("score_low").get<double>(), 117.9);
  EXPECT_EQ(first.at("score_high").get<double>(), 192.1);
  const std::string page = hillHtml(threeWarriors());
  EXPECT_NE(page.find("<th>score</th><th>95% interval</th>"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"n\">155.00</td><td class=\"n\">117.90-192.10</td>"), std::string::npos);
  // The bar chart draws it as a whisker, and names it in the bar's title.
  EXPECT_NE(page.find("Alpha: 155.00 (117.90-192.10)"), std::string::npos);
  EXPECT_NE(page.find("<path class=\"ci\""), std::string::npos);
}

TEST(HillReports, PairsCsvHasTheFirstWarriorFirst) {
  EXPECT_EQ(pairsCsv(threeWarriors()),
            "a,b,rounds,a_wins,b_wins,ties\n"
            "a.red,\"b,1.red\",10,6,1,3\n"
            "a.red,c.red,10,0,0,10\n"
            "\"b,1.red\",c.red,10,2,2,6\n");
}

TEST(HillReports, TableShowsPercentagesAndWholeNames) {
  EXPECT_EQ(rankingTable(threeWarriors()),
            "rank   score   95% interval   %won  %lost  %tied  name        author  file\n"
            "   1  155.00  117.90-192.10  30.00   5.00  65.00  Alpha       Ann     a.red\n"
            "   2  110.00   77.99-142.01  10.00  10.00  80.00  Gamma by x          c.red\n"
            "   3   90.00   46.17-133.83  15.00  40.00  45.00  Beta \"B\"    Bob     b,1.red\n");
}

TEST(HillReports, PartialRunsSaySoFirst) {
  Hill hill = threeWarriors();
  // The pair stays in the schedule without an outcome, hence 2 of 3.
  hill.outcomes[1].reset();
  const std::string table = rankingTable(hill);
  EXPECT_EQ(table.substr(0, table.find('\n') + 1), "Partial ranking: 2 of 3 pairs played\n");
  EXPECT_NE(hillJson(hill).find("\"partial\": true"), std::string::npos);
  EXPECT_NE(hillJson(threeWarriors()).find("\"partial\": false"), std::string::npos);
}

TEST(HillReports, JsonIsValidAndReadsBackToTheSameHill) {
  Hill hill = threeWarriors();
  // Names as assembled may hold anything a line can: quotes, backslashes, tabs,
  // UTF-8 and bytes that are not UTF-8.
  hill.entrants[0].name = "q\"b\\s\tt \xc3\xa9 \xe9\xff end";
  hill.entrants[2].author = "\x7f\x01";
  const std::string json = hillJson(hill);
  const std::optional<Json> doc = parseJson(json);
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(integer(member(&*doc, "seed")), 7);
  EXPECT_EQ(member(&*doc, "pairs")->size(), 3u);
  EXPECT_EQ(member(&*doc, "ranking")->size(), 3u);
  EXPECT_EQ(json.find('\t'), std::string::npos);
  const Loaded back = readPartial(json, "x.json");
  ASSERT_EQ(back.error, "");
  EXPECT_EQ(back.hill.entrants[0].name, hill.entrants[0].name);
  EXPECT_EQ(back.hill.entrants[2].author, hill.entrants[2].author);
  EXPECT_EQ(hillJson(back.hill), json);
  EXPECT_EQ(rankingTable(back.hill), rankingTable(hill));
}

// The square is whole: each pair of a round robin has a cell on either side
// of the diagonal.
TEST(HillReports, PageHoldsTwoHeatmapCellsPerPairAndFetchesNothing) {
  Hill hill = threeWarriors();
  hill.entrants[1].name = "<script>alert(1)</script>";
  const std::string page = hillHtml(hill);
  std::size_t cells = 0;
  for (std::size_t at = page.find("<rect class=\"cell"); at != std::string::npos;
       at = page.find("<rect class=\"cell", at + 1))
    ++cells;
  EXPECT_EQ(cells, 2 * hill.pairs.size());
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
  // The names the script shows are data that no name can end early.
  EXPECT_NE(page.find("\"\\u003cscript\\u003ealert(1)\\u003c/script\\u003e\""), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  for (const char* fetch : {" src=", "<link", "url(", "@import", "href=\"http"})
    EXPECT_EQ(page.find(fetch), std::string::npos) << fetch;
  // Unplayed pairs keep their cell, greyed.
  hill.outcomes[0].reset();
  const std::string partial = hillHtml(hill);
  EXPECT_NE(partial.find("class=\"cell unplayed\""), std::string::npos);
}

// What a tag says an attribute is ("" when it has none).
std::string attribute(const std::string& tag, const std::string& name) {
  const std::size_t at = tag.find(" " + name + "=\"");
  if (at == std::string::npos) return "";
  const std::size_t from = at + name.size() + 3;
  return tag.substr(from, tag.find('"', from) - from);
}

// Every tag of the page that starts so.
std::vector<std::string> tags(const std::string& page, const std::string& start) {
  std::vector<std::string> out;
  for (std::size_t at = page.find(start); at != std::string::npos; at = page.find(start, at + 1))
    out.push_back(page.substr(at, page.find('>', at) - at + 1));
  return out;
}

// At a hill's size (the whole hill88 set has 366 warriors) the page keeps
// every warrior's row in the table and both halves of the square, cell for
// cell from each side's view, while the labels beside it are thinned and the
// cells lose their titles; below about 60 every label stays.
TEST(HillReports, PageOfManyWarriorsKeepsEveryRowAndTheWholeSquare) {
  for (const int n : {12, 366}) {
    std::vector<Entrant> entrants;
    for (int i = 0; i < n; ++i) entrants.push_back({"w" + std::to_string(i) + ".red", "W" + std::to_string(i), ""});
    std::vector<Outcome> outcomes;
    // Pair p: the first warrior wins p mod 5 rounds, loses 1 and ties the rest.
    for (int p = 0; p < n * (n - 1) / 2; ++p) outcomes.push_back({10, p % 5, 1, 9 - p % 5});
    const Hill hill = hilltest::roundRobin(entrants, outcomes);
    const std::string page = hillHtml(hill);
    SCOPED_TRACE(std::to_string(n) + " warriors");

    std::set<std::string> rows;
    for (const std::string& tag : tags(page, "<tr data-warrior=")) rows.insert(attribute(tag, "data-warrior"));
    EXPECT_EQ(rows.size(), static_cast<std::size_t>(n));

    std::map<std::pair<int, int>, std::string> cells;
    for (const std::string& tag : tags(page, "<rect class=\"cell")) {
      const std::pair<int, int> key{std::stoi(attribute(tag, "data-a")), std::stoi(attribute(tag, "data-b"))};
      EXPECT_TRUE(cells.emplace(key, attribute(tag, "data-o")).second) << "twice: " << tag;
    }
    EXPECT_EQ(cells.size(), static_cast<std::size_t>(n) * static_cast<std::size_t>(n - 1));
    for (std::size_t p = 0; p < hill.pairs.size(); ++p) {
      const Pair& pair = hill.pairs[p];
      const Outcome& o = *hill.outcomes[p];
      const std::string a = std::to_string(o.aWins) + " " + std::to_string(o.bWins) + " " + std::to_string(o.ties);
      const std::string b = std::to_string(o.bWins) + " " + std::to_string(o.aWins) + " " + std::to_string(o.ties);
      ASSERT_EQ(cells[std::make_pair(pair.a, pair.b)], a) << pair.a << " - " << pair.b;
      ASSERT_EQ(cells[std::make_pair(pair.b, pair.a)], b) << pair.b << " - " << pair.a;
    }
    EXPECT_EQ(tags(page, "<rect class=\"self\"").size(), static_cast<std::size_t>(n));

    const std::size_t square = page.find("<svg id=\"heatmap\"");
    const std::string heatmap = page.substr(square, page.find("</svg>", square) - square);
    const std::size_t labels = tags(heatmap, "<text").size();
    const std::size_t titles = tags(heatmap, "<title").size();
    if (n <= 60) {
      EXPECT_EQ(labels, 2u * static_cast<std::size_t>(n));
      EXPECT_EQ(titles, cells.size());
    } else {
      EXPECT_GT(labels, 0u);
      EXPECT_LT(labels, 2u * static_cast<std::size_t>(n));
      EXPECT_EQ(titles, 0u);
      EXPECT_NE(page.find("one warrior in"), std::string::npos);
      // A screen or two wide, not one cell per pixel nor tens of screens.
      const int width = std::stoi(attribute(tags(page, "<svg id=\"heatmap\"")[0], "width"));
      EXPECT_GE(width, 1000);
      EXPECT_LE(width, 4000);
    }
  }
}

TEST(HillReports, BenchPageHasACellPerPairAgainstTheSet) {
  Hill hill;
  hill.settings.ROUNDS = 1;
  hill.bench = true;
  hill.entrants = {{"a.red", "A", ""}, {"b.red", "B", ""}, {"s1.red", "S1", ""}, {"s2.red", "S2", ""}, {"s3.red", "S3", ""}};
  // The first two entrants are the given warriors, the last three the set.
  hill.ranked = 2;
  hill.pairs = schedule(5, 2, true);
  hill.outcomes.assign(hill.pairs.size(), Outcome{1, 1, 0, 0});
  const std::string page = hillHtml(hill);
  std::size_t cells = 0;
  for (std::size_t at = page.find("<rect class=\"cell"); at != std::string::npos;
       at = page.find("<rect class=\"cell", at + 1))
    ++cells;
  // 2 x 3 cells, where a round robin of five would have 10.
  EXPECT_EQ(cells, 6u);
}

}  // namespace
