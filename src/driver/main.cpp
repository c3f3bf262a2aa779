// driver/main.cpp - the process entry; everything else lives in the library.
#include "driver/run.h"

int main(int argc, char** argv) { return korvo::driver::runMain(argc, argv); }
