// The listing lines of the three views.
#include "cdb/debugger.h"
#include "views_fixture.h"

namespace korvo::cdb::testing {
namespace {

class ViewLines : public StoppedBattle {};

TEST_F(ViewLines, OfTheThreeViews) {
  setQueue(0, {100, 101}, 10);
  setQueue(1, {200}, 0);
  char line[256];
  coreView(0);
  formatViewLine(42, line);
  EXPECT_STREQ(line, "00042   \n");
  processView(0, 0);
  formatViewLine(1, line);
  EXPECT_STREQ(line, "1   ->00101   \n");
  warriorView(0);
  formatViewLine(1, line);
  EXPECT_STREQ(line, "#1 :  00200   \n");
  cell(200).flags = 1;  // differs from the fill cell: shown in full
  formatViewLine(1, line);
  EXPECT_STREQ(line, "#1 :  00200   DAT.F  $     0, $     0    T\n");
}


}  // namespace
}  // namespace korvo::cdb::testing
