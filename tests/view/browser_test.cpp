// The page in a real browser: seeking to cycles, the colours the canvas shows
// for chosen cells against the owners the C++ replay gives, the instruction
// texts against korvo's, and no errors logged. Also leaves a screenshot of a
// real battle at mid-round in the build tree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "docs/shell.h"
#include "sim/listing.h"
#include "view/page.h"
#include "view_fixture.h"

namespace {

using namespace korvo::docs;
using namespace view_test;

// Checks the page's replay in JavaScript against the C++ Replay of the same recorded round.
// checkPage plays the round, picks cycles and cells, and adds a script that seeks the page to them
// and writes what it finds into a pre element. Chromium dumps the finished DOM, and the test
// parses that element line by line, seeking its own Replay to the cycle of each cell line. The
// strings the script emits and the parser below are one format and must change together.
const char* const chromiumFlags =
    " --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking"
    " --disable-component-update --disable-sync --hide-scrollbars";

// Bounded: a browser that hangs is stopped and the test fails on its output.
std::string chromium(const std::string& dir, const std::string& what, const std::string& url) {
  // timeout sends TERM after 120 seconds and KILL 5 seconds later. The paths stand in single
  // quotes for the shell, so dir, what and url must not break that quoting.
  return "timeout -k 5 120 chromium" + std::string(chromiumFlags) + " --user-data-dir='" + dir +
         "/profile' --virtual-time-budget=10000 " + what + " '" + url + "' 2> '" + dir + "/browser.log'";
}

struct Rgb {
  double r, g, b;
};
// Shifts bind tighter than &, so 0x102030 gives 16, 32, 48.
Rgb rgbOf(uint32_t c) { return {double(c >> 16 & 255), double(c >> 8 & 255), double(c & 255)}; }

// How far the pixel lies from the colours a cell of that warrior takes as it
// fades (the line from the fill colour to the warrior's).
double distanceToFade(const Rgb& p, uint32_t colour) {
  const Rgb f = rgbOf(korvo::view::FILL_COLOUR), c = rgbOf(colour);
  const Rgb d{c.r - f.r, c.g - f.g, c.b - f.b};
  // t is the pixel's projection onto the line, 0 at the fill colour and 1 at the warrior's. With
  // fill (0,0,0), warrior (200,0,0) and pixel (100,10,0), t is 0.5 and the distance 10.
  double t = ((p.r - f.r) * d.r + (p.g - f.g) * d.g + (p.b - f.b) * d.b) / (d.r * d.r + d.g * d.g + d.b * d.b);
  // Below 0.3 a fade counts as too faint: in the same example pixel (20,0,0) has t 0.1, is
  // measured from (60,0,0) instead, and lies 40 away.
  t = std::fmin(1.0, std::fmax(0.3, t));
  return std::hypot(p.r - (f.r + t * d.r), p.g - (f.g + t * d.g), p.b - (f.b + t * d.b));
}

std::string unescapeHtml(std::string s) {
  // &amp; comes last, so that "&amp;lt;" ends as the text "&lt;" and is not decoded twice into
  // "<".
  const std::pair<const char*, const char*> entities[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
  for (const auto& [entity, text] : entities)
    for (size_t at = s.find(entity); at != std::string::npos; at = s.find(entity, at + 1))
      s.replace(at, std::char_traits<char>::length(entity), text);
  return s;
}

struct PageCase {
  std::vector<std::string> warriors;
  int64_t seed;
  int64_t cycles;  // the round's
  std::vector<int64_t> looks;
  bool screenshot;  // of mid-round, for the README
};

class ViewBrowser : public ViewTest {
 protected:
  void checkPage(const PageCase& pc);
};

void ViewBrowser::checkPage(const PageCase& pc) {
  ASSERT_TRUE(setUp(pc.warriors, pc.seed));
  korvo::view::Encoder encoder;
  korvo::view::playRecorded(program, 1, encoder);
  const korvo::view::PageInput input = korvo::view::pageInput(program, 1, encoder);
  // The looks were chosen for a round of exactly this length, so a round that ends elsewhere stops
  // the check here.
  ASSERT_EQ(input.info.cycles, pc.cycles);
  korvo::view::Replay replay;
  ASSERT_TRUE(replay.load(input.info, encoder.bytes()));

  // Cells to look at per cycle: those executed in it and every 53rd cell.
  struct Check {
    int64_t cycle;
    std::vector<int32_t> cells;
  };
  std::vector<Check> checks;
  for (int64_t cycle : pc.looks) {
    replay.seek(cycle);
    // executing() describes the cycle just sought, so the seek comes first. The list is copied,
    // and later seeks leave it alone.
    Check c{cycle, replay.executing()};
    // An executed cell that is also a multiple of 53 is listed twice. It is then reported and
    // counted twice, so the totals at the end still agree.
    for (int32_t i = 0; i < input.info.coreSize; i += 53) c.cells.push_back(i);
    checks.push_back(c);
  }
  std::string driver = "<script>(function(){var out=[];try{var v=window.korvoView;var checks=[";
  for (const Check& c : checks) {
    driver += "[" + std::to_string(c.cycle) + ",[";
    // The comma after the last element is harmless: JavaScript adds no empty element for it.
    for (int32_t i : c.cells) driver += std::to_string(i) + ",";
    driver += "]],";
  }
  // Each result line starts with a letter: P for a cell's pixel and owner, T for its text, K for
  // the cycle after a key or control, E for an error, and DONE. An exception jumps past DONE and
  // comes out as an E line, so a broken page still yields a readable result.
  driver +=
      "];checks.forEach(function(c){var at=v.seek(c[0]);c[1].forEach(function(i){var p=v.pixel(i);"
      "out.push(['P',at,i,p[0],p[1],p[2],v.owner(i)].join(' '));out.push('T '+at+' '+i+' '+v.text(i));});});"
      "function key(k,shift){document.dispatchEvent(new KeyboardEvent('keydown',{key:k,shiftKey:!!shift,bubbles:true}));"
      "out.push('K '+k+(shift?'+shift':'')+' '+v.cycle());}"
      "v.seek(100);key('ArrowRight');key('ArrowRight',true);key('ArrowLeft');"
      "document.getElementById('back').click();out.push('K back '+v.cycle());"
      "document.getElementById('step').click();out.push('K step '+v.cycle());"
      "var s=document.getElementById('scrubber');s.value='150';s.dispatchEvent(new Event('input'));"
      "out.push('K scrubber '+v.cycle());key('End');key('Home');"
      "out.push('DONE');}catch(e){window.korvoErrors.push(String(e&&e.stack||e));}"
      "window.korvoErrors.forEach(function(e){out.push('E '+e);});"
      "var p=document.createElement('pre');p.id='korvo-test-result';p.textContent='\\n'+out.join('\\n')+'\\n';"
      "document.body.appendChild(p);})();</script>";
  const std::string catcher =
      "<script>window.korvoErrors=[];window.addEventListener('error',function(e){window.korvoErrors.push("
      "String(e.message));});var korvoError=console.error;console.error=function(){window.korvoErrors.push("
      "Array.prototype.join.call(arguments,' '));korvoError.apply(console,arguments);};</script>";
  std::string page = korvo::view::buildPage(input);
  // The catcher goes right after <head> (6 characters) to be in place before the scripts that
  // follow it. The driver goes before the last </body>, because it needs window.korvoView to exist
  // already.
  page.insert(page.find("<head>") + 6, catcher);
  page.insert(page.rfind("</body>"), driver);

  const std::string dir = makeScratchDir();
  ASSERT_FALSE(dir.empty());
  writeFile(dir + "/page.html", page);
  ASSERT_EQ(std::system((chromium(dir, "--dump-dom", "file://" + dir + "/page.html#cycle=0") + " > '" + dir +
                         "/dom.html'").c_str()),
            0)
      << readFile(dir + "/browser.log");
  const std::string dom = readFile(dir + "/dom.html");
  const size_t from = dom.find("<pre id=\"korvo-test-result\">");
  ASSERT_NE(from, std::string::npos) << dom.substr(0, 2000);
  // Markup in the texts is escaped in the dump, so the first </pre> after the element is its real
  // end. Unescaping must wait until the cut is made.
  std::istringstream lines(unescapeHtml(dom.substr(from, dom.find("</pre>", from) - from)));

  int64_t pixels = 0, texts = 0;
  std::string keys;
  bool done = false;
  std::string line;
  std::getline(lines, line);  // the opening tag
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    SCOPED_TRACE(line);
    const char kind = line[0];
    if (kind == 'E') ADD_FAILURE() << "the page logged an error";
    if (kind == 'D') done = true;
    if (kind == 'K') keys += line.substr(2) + ";";
    if (kind != 'P' && kind != 'T') continue;
    std::istringstream fields(line.substr(2));
    int64_t cycle;
    int32_t cell;
    fields >> cycle >> cell;
    const korvo::view::ReplayState& s = replay.seek(cycle);
    ASSERT_EQ(s.cycle, cycle);
    if (kind == 'T') {
      char text[korvo::sim::TEXT_BUFFER];
      korvo::sim::instructionText(engineCell(s.core[size_t(cell)]), text, true, options);
      // The text holds spaces itself, so it is cut out by position: in "T 100 53 x y" the spaces
      // after the cycle and the cell are at 5 and 8, and the text starts at 9.
      EXPECT_EQ(line.substr(line.find(' ', line.find(' ', 2) + 1) + 1), text);
      ++texts;
      continue;
    }
    int r, g, b, owner;
    fields >> r >> g >> b >> owner;
    const int want = s.owner[size_t(cell)];
    EXPECT_EQ(owner, want);
    const std::vector<int32_t>& executing = replay.executing();
    const bool executed = std::find(executing.begin(), executing.end(), cell) != executing.end();
    const uint32_t shown = uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    // Execution takes precedence over ownership: an executed cell must show exactly the executing
    // colour, whoever owns it. A negative owner means nobody, and the cell must then show the
    // plain fill.
    if (executed) {
      EXPECT_EQ(shown, korvo::view::EXECUTING_COLOUR);
    } else if (want < 0) {
      EXPECT_EQ(shown, korvo::view::FILL_COLOUR);
    } else {
      const Rgb p{double(r), double(g), double(b)};
      const double own = distanceToFade(p, korvo::view::warriorColour(want));
      // Any strength of fade passes, with a little room for rounding to whole channel values. The
      // loop then demands that the pixel lie strictly nearer this warrior's fade than another's.
      EXPECT_LT(own, 3.0);
      for (int k = 0; k < input.info.warriors; ++k) {
        if (k == want) continue;
        EXPECT_LT(own, distanceToFade(p, korvo::view::warriorColour(k)));
      }
    }
    ++pixels;
  }
  EXPECT_TRUE(done) << "the driver did not finish";
  // The keys and controls, from cycle 100.
  EXPECT_EQ(keys, "ArrowRight 101;ArrowRight+shift 201;ArrowLeft 200;back 199;step 200;scrubber 150;End " +
                      std::to_string(pc.cycles) + ";Home 0;");
  // Every listed cell gives one P and one T line. Comparing totals keeps a run that lost lines
  // from passing on the few it did report.
  size_t wanted = 0;
  for (const Check& c : checks) wanted += c.cells.size();
  EXPECT_EQ(pixels, int64_t(wanted));
  EXPECT_EQ(texts, int64_t(wanted));

  if (!pc.screenshot) {
    removeTree(dir);
    return;
  }
  // The picture for the README: the same battle at mid-round.
  const std::string shot = std::string(KORVO_BUILD_DIR) + "/korvo-view-battle.png";
  // A picture left by an earlier run would otherwise satisfy the signature check below even if the
  // browser wrote none.
  std::remove(shot.c_str());
  // Built anew from the same input, so neither the catcher nor the driver's output is in the
  // picture.
  writeFile(dir + "/battle.html", korvo::view::buildPage(input));
  ASSERT_EQ(std::system(chromium(dir, "--window-size=1240,780 --screenshot='" + shot + "'",
                                 "file://" + dir + "/battle.html#cycle=" + std::to_string(pc.cycles / 2))
                            .c_str()),
            0)
      << readFile(dir + "/browser.log");
  EXPECT_EQ(readFile(shot).substr(0, 8), "\x89PNG\r\n\x1a\n");
  removeTree(dir);
}

// Two warriors to the end of the cycles; four, three of them dying one by one.
TEST_F(ViewBrowser, CanvasShowsTheRecordedOwners) {
  if (!haveHill()) GTEST_SKIP() << "the shared warriors are not at " << hill;
  if (!haveProgram("chromium") || !haveProgram("timeout"))
    GTEST_SKIP() << "chromium (Debian package chromium) is not installed";
  // The looks include the first and last cycles and neighbouring ones such as 764 to 766. 12345
  // after 40000 also makes both replays seek backwards.
  const PageCase cases[] = {
      {{hill + "coke.red", hill + "blanket.red"}, 5, 80000, {0, 1, 2, 1000, 40000, 12345, 79999, 80000}, true},
      {{hill + "acidrain.red", hill + "bomber.red", hill + "backimp.red", hill + "coke.red"},
       3,
       9849,
       {0, 1, 764, 765, 766, 5000, 6186, 6187, 9848, 9849},
       false},
  };
  for (const PageCase& pc : cases) {
    SCOPED_TRACE(pc.warriors.front());
    // A fatal assertion inside returns from checkPage alone, so the next case still runs.
    checkPage(pc);
  }
}

}  // namespace
