// driver/results.cpp - scoring and reports. (Skeleton.)
#include "driver/results.h"

namespace korvo::driver {

int32_t computeScore(int) { return 0; }
int32_t countLosses(int) { return 0; }
void sortByScore(int*, const int32_t*) {}
void printResults(std::FILE*) {}
void printKothResults() {}
int queryStatus() { return -1; }

}  // namespace korvo::driver
