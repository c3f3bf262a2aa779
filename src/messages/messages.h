// messages/messages.h - every text korvo shows, grouped by subsystem.
// Texts are written as data (fputs, or snprintf with the text as the format
// and user data as arguments); a composed text is never used as a format.
#pragma once

namespace korvo::msg::driver {
inline constexpr char outOfMemory[] = "Out of memory\n";
// Usage screen. The credits are ours; the rest is read by scripts and people alike.
inline constexpr char credits[] =
    "korvo plays Core War: it assembles warriors written in Redcode, battles\n"
    "them round after round in a circular core, scores the outcome for people\n"
    "or for hill scripts, and lets you follow a battle step by step in cdb.\n\n";
inline constexpr char usage[] =
    "Usage:\n   korvo [options] file1 [files ..]\n"
    "   The special file - stands for standard input\n\n";
inline constexpr char optionsHeading[] = "Options:\n";
inline constexpr char usageRow[] = "  -%c %s %-30s";
inline constexpr char usageParameterFile[] = "  -@ $ Read options from file $\n";
inline constexpr char kindNumber[] = "#";
inline constexpr char kindFlag[] = " ";
inline constexpr char kindText[] = "$";
inline constexpr char rounds[] = "Rounds to play [1]";
inline constexpr char enterDebugger[] = "Enter debugger";
inline constexpr char coreSize[] = "Size of core [8000]";
inline constexpr char brief[] = "Brief mode (no source listings)";
inline constexpr char cycles[] = "Cycles until tie [80000]";
inline constexpr char verbose[] = "Verbose assembly";
inline constexpr char processes[] = "Max. processes [8000]";
inline constexpr char koth[] = "Output in KotH format";
inline constexpr char maxLength[] = "Max. warrior length [100]";
inline constexpr char icws88[] = "Enforce ICWS'88 rules";
inline constexpr char distance[] = "Min. warriors distance";
inline constexpr char fixedSeries[] = "Fixed position series";
inline constexpr char fixedPosition[] = "Fixed position of warrior #2";
inline constexpr char sortOutput[] = "Sort result output by score";
inline constexpr char scoreFormula[] = "Score formula $ [(W*W-1)/S]";
inline constexpr char defaultScoreFormula[] = "(W*W-1)/S";
// Errors while the arguments and parameter files are read.
inline constexpr char unknownOption[] = "\nUnknown option \"%s\"\n";
inline constexpr char badArgument[] = "\nBad argument for \"-%c\" switch\n";
inline constexpr char outOfRange[] = "\nOption \"-%c\" value must be in the range ";
inline constexpr char range[] = "%ld - %ld\n";
inline constexpr char tooManyParameters[] = "\nToo many parameters \"%s\"\n";
inline constexpr char cannotOpenParameterFile[] = "\nCannot open parameter file\n";
inline constexpr char errorLocatedIn[] = "The error is located in \"%s\"\n";
inline constexpr char standardInput[] = "standard input";
inline constexpr char readingStandardInput[] =
    "[Reading from standard input until EOF or \"$\"]\n";
// Cross-checks once every option is known.
inline constexpr char onlyOneFixed[] = "\nOnly one of -f and -F can be given\n";
inline constexpr char coreTooSmall[] = "\nCore size is too small\n";
inline constexpr char distanceTooSmall[] =
    "\nWarrior distance cannot be smaller than warrior length\n";
inline constexpr char positionTooSmall[] =
    "\nPosition of warrior #2 cannot be smaller than warrior distance\n";
inline constexpr char positionTooBig[] = "\nPosition of warrior #2 is too big\n";
inline constexpr char badScoreFormula[] = "\nBad score formula\n";
inline constexpr char noWarriorFile[] = "\nNo warrior file specified\n";
// Run sequence and reports.
inline constexpr char programHeader[] = "Program \"%s\" (length %d) by \"%s\"\n\n";
inline constexpr char scoreLine[] = "%s by %s scores %d\n";
inline constexpr char resultsLead[] = "  Results:";
inline constexpr char resultsCounter[] = " %d";
inline constexpr char resultsLosses[] = " %d\n";
inline constexpr char twoWarriorResults[] = "Results: %d %d %d\n";
inline constexpr char kothTwoWarriors[] = "%d %d\n%d %d\n";
inline constexpr char kothNumber[] = "%d ";
inline constexpr char kothLosses[] = "%d\n";
// --- end of driver texts ---
}  // namespace korvo::msg::driver

namespace korvo::msg::assembler {
inline constexpr char mallocFails[] = "MALLOC() fails\nProgram aborted\n";
// --- end of assembler texts ---
}  // namespace korvo::msg::assembler

namespace korvo::msg::sim {
inline constexpr char outOfMemory[] = "Out of memory\n";
inline constexpr char fatalError[] = "Fatal error in simulator. Please report this error.\n";
// --- end of simulator texts ---
}  // namespace korvo::msg::sim

namespace korvo::msg::cdb {
// --- end of debugger texts ---
}  // namespace korvo::msg::cdb
