// driver/options.cpp - option table and parser. (Skeleton.)
#include "driver/options.h"

namespace korvo::driver {

Options options;

int parseOptions(int, char**) { return 2; }

}  // namespace korvo::driver
