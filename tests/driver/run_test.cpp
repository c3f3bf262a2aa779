// finish: the code, or the query status, reaches the parent unchanged but for
// what the system keeps of it (its low 8 bits).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "driver/options.h"
#include "driver/run.h"

using namespace korvo::driver;

TEST(Finish, ExitStatusSeenByTheParent) {
  struct Case {
    int code;
    int32_t query;
    int seen;
  };
  const Case cases[] = {
      {EXIT_NORMAL, -1, 0},   {EXIT_ASSEMBLY, -1, 3}, {EXIT_QUIT, -1, 4},
      {EXIT_FATAL, -1, 255},  {EXIT_NO_MEMORY, -1, 254},
      {EXIT_FATAL, 1000, 80}, {EXIT_QUIT, 1001, 1},   {EXIT_NORMAL, 1002, 801 % 256},
      {EXIT_ASSEMBLY, 0, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " -Q " << c.query);
    korvo::driver::Run run;
    run.options.queryValue = c.query;
    EXPECT_EXIT(finish(run, c.code), testing::ExitedWithCode(c.seen), "");
  }
}

// A write that failed is reported on standard error and never ends as a
// success; a failure the code already reports, or a query, keeps its status.
TEST(Finish, LostOutputIsNoSuccess) {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "/dev/full is absent: no device refuses every write";
  std::fclose(full);
  struct Case {
    int code;
    int32_t query;
    int seen;
  };
  const Case cases[] = {
      {EXIT_NORMAL, -1, 255}, {EXIT_OPTIONS, -1, 2}, {EXIT_ASSEMBLY, -1, 3},
      {EXIT_QUIT, -1, 4},     {EXIT_NO_MEMORY, -1, 254}, {EXIT_NORMAL, 1000, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " -Q " << c.query);
    korvo::driver::Run run;
    run.options.queryValue = c.query;
    EXPECT_EXIT(
        {
          if (std::freopen("/dev/full", "w", stdout) == nullptr) std::exit(99);
          std::fputs("results", stdout);
          finish(run, c.code);
        },
        testing::ExitedWithCode(c.seen), "^Output lost: a write to standard output failed\n$");
  }
}
