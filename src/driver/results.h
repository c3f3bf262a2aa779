// driver/results.h - scores from the formula, the plain and KotH reports, and
// the exit status chosen by -Q.
#pragma once
#include <cstdint>
#include <cstdio>

namespace korvo::driver {

int32_t computeScore(int w);  // register W must hold WARRIORS
int32_t countLosses(int w);
void sortByScore(int* order, const int32_t* scores);
void printResults(std::FILE* stream);
void printKothResults();
int queryStatus();

}  // namespace korvo::driver
