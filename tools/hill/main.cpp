// hill/main.cpp - the process entry of korvo-hill.
#include "hill/hill.h"

int main(int argc, char** argv) { return korvo::hill::runHill(argc, argv); }
