// messages/messages.h - every text korvo shows, grouped by subsystem.
// Texts are written as data (fputs, or snprintf with the text as the format
// and user data as arguments); a composed text is never used as a format.
#pragma once

namespace korvo::msg::driver {
inline constexpr char outOfMemory[] = "Out of memory\n";
inline constexpr char programName[] = "korvo";
inline constexpr char versionLine[] = "%s %s\n";  // program, version
// A long run at a terminal: the progress line (msg::progress) on standard
// error, redrawn in place and erased before the results, and the end of a run
// cut by Ctrl-C.
inline constexpr char interruptedAfter[] = "Interrupted after %lld of %lld rounds\n";
// Usage screen. The credits are ours; the rest is read by scripts and people alike.
inline constexpr char credits[] =
    "korvo plays Core War: it assembles warriors written in Redcode, battles\n"
    "them round after round in a circular core, scores the outcome for people\n"
    "or for hill scripts, and lets you follow a battle step by step in cdb.\n\n";
// There is no conversion in this text, so it can go out through fputs as it stands.
inline constexpr char usage[] =
    "Usage:\n   korvo [options] file1 [files ..]\n"
    "   The special file - stands for standard input\n\n";
inline constexpr char optionsHeading[] = "Options:\n";
// Takes the letter, the kind's mark and the description, padded on the right to 30 columns. 'r'
// with \"#\" and the text of rounds gives 18 characters and 12 spaces. The width is a minimum: a
// longer text is not cut but shifts what follows. There is no line end, so the caller decides how
// many rows share a line.
inline constexpr char usageRow[] = "  -%c %s %-30s";
// The letter @ has no row in optionTexts, so this option brings a ready line of its own. Its
// columns follow usageRow, and unlike usageRow it ends its line.
inline constexpr char usageParameterFile[] = "  -@ $ Read options from file $\n";
// The three marks are one character wide, the flag's being a space and not an empty text, so that
// the descriptions in usageRow start in the same column.
inline constexpr char kindNumber[] = "#";
inline constexpr char kindFlag[] = " ";
inline constexpr char kindText[] = "$";
// The values in brackets, here and below, are typed into the texts and do not follow the fallbacks
// in base::FIELDS. A changed default has to be changed in both places.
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
// The formula in brackets gives 3 for W 2 and S 1, and 1 for W 2 and S 2 in whole numbers, since
// 3/2 drops its remainder.
inline constexpr char scoreFormula[] = "Score formula $ [(W*W-1)/S]";
inline constexpr char extendedDialect[] = "Extended dialect (P-space)";
// The default is told as a formula because it moves with the core: the 8000 cells quoted for -s
// give 500.
inline constexpr char pspaceSize[] = "Size of P-space [CORESIZE/16]";
inline constexpr char roundThreads[] = "Threads for rounds [0 = all]";
// The usage screen's text of each option letter; an option without one is not shown.
struct OptionText {
  // Letters are case-sensitive: s and S, and f and F, are different options with rows of their
  // own.
  char letter;
  // Points at one of the constants above, which live as long as the program; nothing is to be
  // freed.
  const char* text;
};
// Optional words for the options, kept apart from their ranges and names. The order of the rows
// has no bearing on a lookup as long as no letter occurs twice; with a repeated letter the first
// row would win.
inline constexpr OptionText optionTexts[] = {
    {'r', rounds},      {'e', enterDebugger},   {'s', coreSize},      {'b', brief},
    {'c', cycles},      {'V', verbose},         {'p', processes},     {'k', koth},
    {'l', maxLength},   {'8', icws88},          {'d', distance},      {'f', fixedSeries},
    {'F', fixedPosition}, {'o', sortOutput},    {'=', scoreFormula},  {'x', extendedDialect},
    {'S', pspaceSize},  {'j', roundThreads},
};
constexpr const char* optionText(char letter) {
  // A plain scan is enough for a table this short, and it also works in constant expressions, so a
  // caller can check the table while compiling.
  for (const OptionText& row : optionTexts)
    if (row.letter == letter) return row.text;
  // Null means the option is left off the usage screen, so the result has to be tested before it
  // goes to a %s. The letter @ ends here, for example.
  return nullptr;
}
// Errors while the arguments and parameter files are read.
inline constexpr char unknownOption[] = "\nUnknown option \"%s\"\n";
// The errors of this group open with a line end, which puts a blank line or a fresh line before
// them, whatever was printed last.
inline constexpr char badArgument[] = "\nBad argument for \"-%c\" switch\n";
// Half a line: it stops after a space and relies on range to add the bounds and the line end. For
// -r with bounds 1 and 100 the two read: Option \"-r\" value must be in the range 1 - 100.
inline constexpr char outOfRange[] = "\nOption \"-%c\" value must be in the range ";
// Both conversions are %ld, so an int32_t bound has to be converted to long at the call; printf
// does not do it.
inline constexpr char range[] = "%ld - %ld\n";
inline constexpr char tooManyParameters[] = "\nToo many parameters \"%s\"\n";
inline constexpr char cannotOpenParameterFile[] = "\nCannot open parameter file\n";
// The limit is spelled out in the text, 1048576 being 1024 * 1024. Whoever moves the limit has to
// edit this text, and the assembler's diagnostic 34, which quotes the same number.
inline constexpr char parameterFileTooLong[] = "\nParameter file '%s' is longer than 1048576 bytes\n";
// A second line to an error already printed, which is why it has no line end in front, unlike the
// errors above.
inline constexpr char errorLocatedIn[] = "The error is located in \"%s\"\n";
inline constexpr char standardInput[] = "standard input";
inline constexpr char readingStandardInput[] =
    "[Reading from standard input until EOF or \"$\"]\n";
// Cross-checks once every option is known.
inline constexpr char onlyOneFixed[] = "\nOnly one of -f and -F can be given\n";
inline constexpr char coreTooSmall[] = "\nCore size is too small\n";
// The wording lets the two be equal: with length 100 a distance of 100 passes and 99 does not.
inline constexpr char distanceTooSmall[] =
    "\nWarrior distance cannot be smaller than warrior length\n";
inline constexpr char positionTooSmall[] =
    "\nPosition of warrior #2 cannot be smaller than warrior distance\n";
inline constexpr char positionTooBig[] = "\nPosition of warrior #2 is too big\n";
// Here too equality is allowed by the wording; a P-space as large as the core is still within it.
inline constexpr char pspaceTooBig[] = "\nP-space size cannot exceed core size\n";
inline constexpr char badScoreFormula[] = "\nBad score formula\n";
inline constexpr char noWarriorFile[] = "\nNo warrior file specified\n";
// Run sequence and reports.
inline constexpr char programHeader[] = "Program \"%s\" (length %d) by \"%s\"\n\n";
inline constexpr char scoreLine[] = "%s by %s scores %d\n";
// A result line is put together from three pieces: this lead, resultsCounter once for a counter,
// and resultsLosses, which closes the line. Counters 4, 2 and 1 with 3 losses give \"  Results: 4
// 2 1 3\". The spaces stand before the numbers, so the line has none at its end.
inline constexpr char resultsLead[] = "  Results:";
inline constexpr char resultsCounter[] = " %d";
inline constexpr char resultsLosses[] = " %d\n";
// The two-warrior form is a whole line in one format and starts at the margin, without the two
// spaces of resultsLead. Scripts that read it would notice a change in either.
inline constexpr char twoWarriorResults[] = "Results: %d %d %d\n";
// Two lines of two numbers, in one format so that they are written together; the arguments go line
// by line, not column by column.
inline constexpr char kothTwoWarriors[] = "%d %d\n%d %d\n";
// The space follows the number here, the reverse of resultsCounter, because these lines have no
// lead. kothLosses then ends the line without a trailing space: 4, 2 and 3 give \"4 2 3\".
inline constexpr char kothNumber[] = "%d ";
inline constexpr char kothLosses[] = "%d\n";
// A write to standard output or standard error failed: the run is not a success.
inline constexpr char outputLost[] = "Output lost: a write to %s failed\n";
// These three fill the %s of outputLost; the third lets a failure of both streams be told in one
// line.
inline constexpr char standardOutput[] = "standard output";
inline constexpr char standardError[] = "standard error";
inline constexpr char bothStreams[] = "standard output and standard error";
// --- end of driver texts ---
}  // namespace korvo::msg::driver

namespace korvo::msg::assembler {
// The same words stand in diagnostic 32 below, so a change of wording belongs in both.
inline constexpr char mallocFails[] = "MALLOC() fails\nProgram aborted\n";
struct Diagnostic {  // kind 'E' error, 'W' warning; an unused code holds {}
  // An unused code holds {}, which leaves this as a zero character and the text null. Code that
  // looks up a row by number must not hand such a text to a format.
  char kind;
  const char* text;
};
// The position in the array is the code; the numbers in the remarks do not fix it. A row taken out
// or put in between shifts the later codes to wrong texts, which is why 15, 19 and 26 stay as
// empty rows. A new message goes after 37 or into an empty row. The argument has to fit the row:
// 11 takes its count as text (%s), 24 takes an int (%d), and rows such as 3 take nothing.
inline constexpr Diagnostic diagnostics[] = {  // indexed by message code
    /* 0 */ {'E', "Buffer overflow. Substitution is too complex"},
    /* 1 */ {'E', "Bad '88 format at token '%s'"},
    /* 2 */ {'E', "Unrecognized or improper placement of token: '%s'"},
    /* 3 */ {'E', "Syntax error"},
    /* 4 */ {'E', "Undefined label or symbol: '%s'"},
    /* 5 */ {'E', "Invalid '88 format. Proper format: '%s'"},
    /* 6 */ {'E', "Incomplete operand at instruction '%s'"},
    /* 7 */ {'E', "Bad expression or division by zero"},
    /* 8 */ {'E', "Missing '%s'"},
    /* 9 */ {'E', "Recursive reference of label '%s'"},
    /* 10 */ {'W', "Attempting to append a string to an undefined label"},
    /* 11 */ {'E', "Too many instructions (about %s more)"},
    /* 12 */ {'E', "Improper placement of '%s'"},
    /* 13 */ {'W', "Ignored, extra tokens in line '%s'"},
    /* 14 */ {'W', "No instructions"},
    /* 15 */ {},
    /* 16 */ {'W', "Ignored, redefinition of label '%s'"},
    /* 17 */ {'W', "Unclosed ROF"},
    /* 18 */ {'E', "Unopened FOR"},
    /* 19 */ {},
    /* 20 */ {'E', "Too many labels for a declaration (last: '%s')"},
    /* 21 */ {'E', "Assertion in this line fails"},
    /* 22 */ {'W', "Missing ';assert'. Warrior may not work with the current setting"},
    /* 23 */ {'W', "Invalid ';assert' parameter"},
    /* 24 */ {'E', "Lines generated by the source exceed the limit %d\n\tIgnoring code generation"},
    /* 25 */ {'E', "Unable to open file '%s'"},
    /* 26 */ {},
    /* 27 */ {'E', "Unable to derefer and concatenate symbol '%s'"},
    /* 28 */ {'W', "Discarding these labels: '%s'"},
    /* 29 */ {'W', "Execution starts from outside of the program"},
    /* 30 */ {'W', "Both opcodes ORG and END are used. Ignoring END"},
    /* 31 */ {'E', "Unable to read file '%s'"},
    /* 32 */ {'E', "MALLOC() fails\nProgram aborted\n"},
    /* 33 */ {'E', "%s"},  // the argument is the whole text
    /* 34 */ {'E', "Source '%s' is longer than 1048576 bytes"},
    /* 35 */ {'E', "Only one PIN per warrior is allowed"},
    /* 36 */ {'E', "Substitution takes over 4194304 steps, rest of line ignored"},
    /* 37 */ {'E', "Substitution of the source takes over 8388608 steps, rest of source ignored"},
};
inline constexpr char curlineReserved[] = "CURLINE is a reserved keyword";
// These four words fit the %s of diagnostic 8, which then reads \"Missing 'opcode'\" or \"Missing
// 'A-term'\".
inline constexpr char missingOpcode[] = "opcode";
inline constexpr char missingModifier[] = "modifier";
inline constexpr char missingATerm[] = "A-term";
inline constexpr char missingBTerm[] = "B-term";
// A format in two stages: the mnemonic is filled in first, and the result is the argument of
// diagnostic 5, not its format. With MOV the whole reads: Invalid '88 format. Proper format: 'MOV
// [#$@<] [$@<]'.
inline constexpr char proper88Move[] = "%s [#$@<] [$@<]";
inline constexpr char proper88Jump[] = "%s [$@<] [#$@<]";
// DAT is written out because this shape belongs to one opcode; unlike the two above, the text has
// no conversion and needs no first stage.
inline constexpr char proper88Data[] = "DAT [#<] [#<]";
inline constexpr char modifierToken[] = ".";      // the '88 rules know no modifiers
inline constexpr char postIncrementToken[] = ">";  // nor this mode
inline constexpr char errorKind[] = "Error";
inline constexpr char warningKind[] = "Warning";
inline constexpr char inLine[] = " in line %d: '%s'\n";
inline constexpr char indented[] = "        %s\n";
// For a diagnostic that belongs to no source line; the kind is its argument here, where inLine
// expects it to be printed already.
inline constexpr char withoutLine[] = "%s:\n";
inline constexpr char tooManyMessages[] = "\nToo many errors or warnings.\nProgram aborted.\n";
// Takes the unit's name and a line number: with unitName and 40 it reads \"Error in ASM. Line:
// 40\".
inline constexpr char internalError[] = "Error in %s. Line: %d\n";
inline constexpr char unitName[] = "ASM";
inline constexpr char sourceFile[] = "\nSource: filename '%s'\n";
// Standard input has no file name to show, so the warrior's name and author tell the sources apart
// instead.
inline constexpr char sourceStdin[] = "\nSource: standard input (%s by %s)\n";
inline constexpr char errorCount[] = "Number of errors: %d\n";
inline constexpr char warningCount[] = "Number of warnings: %d\n";
// The line number comes first and the number of repeats second, in the parentheses. Both are ints,
// so swapped arguments would compile and print a false line.
inline constexpr char duplicates[] = "Duplicate errors/warnings found in line %d (%d)\n";
inline constexpr char afterPass[] = "After pass %d\n";
inline constexpr char passHeading[] = "Instruction (physical line, instr):\n\n";
// The number is right-aligned in five columns, so that the source text lines up: 7 prints as \"(
// 7)\". A number of six digits still prints whole but pushes its text one column.
inline constexpr char passLine[] = "(%5d) %s\n";
inline constexpr char endOfPass[] = "\n***END*OF*PASS***\n\n";
inline constexpr char labelReferences[] = "Label references:\n";
inline constexpr char groupLabels[] = "Group label(s):\n";
inline constexpr char noNames[] = "<NONE>\n";
inline constexpr char reference[] = "Reference:\n";
inline constexpr char labelKind[] = "(LABEL):";
// The printed word is STACK, not counter, which matters when a listing is searched for it.
inline constexpr char counterKind[] = "(STACK):";
inline constexpr char textKind[] = "(TEXT):";
// The doubled line end leaves a blank line between one chart entry and the next.
inline constexpr char chartValue[] = "%5d\n\n";
inline constexpr char endOfChart[] = "***END*OF*CHART***\n\n";
inline constexpr char parameterChecking[] = "Parameter checking:\n";
inline constexpr char forParameter[] = "Current parameter for FOR: %s\n";
inline constexpr char assertParameter[] = "Current parameter for ';assert': %s\n";
// Placeholders for a warrior whose source gives no name or author, so that texts such as \"%s by
// %s\" have something to show in both places.
inline constexpr char unknownName[] = "Unknown";
inline constexpr char anonymousAuthor[] = "Anonymous";
inline constexpr char standardInputName[] = "standard input";  // names it in a diagnostic
// --- end of assembler texts ---
}  // namespace korvo::msg::assembler

namespace korvo::msg::sim {
inline constexpr char outOfMemory[] = "Out of memory\n";
inline constexpr char fatalError[] = "Fatal error in simulator. Please report this error.\n";
inline constexpr char warriorTerminated[] = "Warrior %d: %s terminated\n";
// This line ends the round as well, carrying the words of endOfRound itself; the two lines before
// and after it tell the same events one at a time.
inline constexpr char warriorEndedRound[] = "Warrior %d: %s terminated - End of round %d\n";
inline constexpr char endOfRound[] = "End of round %d\n";
// Instruction text and listings; hill scripts read these columns.
inline constexpr char instructionFormat[] = "%3s%c%-2s %c%6d, %c%6d %4s";
// Five digits with leading zeros and three spaces put the instruction at column 9: address 42
// prints as 00042. The instruction text from instructionFormat is 28 columns wide as long as its
// parts fit their widths: 6 for opcode, separator and modifier, 8 for the A operand with its
// space, 9 for the B operand with its comma, and 5 for the tail.
inline constexpr char coreLineFormat[] = "%05d   %s\n";
// The first field is a label column of six, empty for a line without a label. START, five
// characters long, fits it.
inline constexpr char listingLine[] = "%-6s %s\n";
// Built to stand under listingLine: both start with six columns and a space. The two %3s fields
// take the six columns of opcode and modifier, the two spaces replace the gap and the mode sign,
// and %6s falls on the A value. A width changed in instructionFormat has to be changed here as
// well.
inline constexpr char listingStartLine[] = "%-6s %3s%3s  %6s\n";
inline constexpr char listingStart[] = "START";
inline constexpr char listingOrg[] = "ORG";
inline constexpr char listingEnd[] = "END";
// Settings that leave no room to place the warriors apart.
inline constexpr char cannotPlace[] = "\nCore size is too small to place the warriors apart\n";
// --- end of simulator texts ---
}  // namespace korvo::msg::sim

namespace korvo::msg::library {
// Matches the program cannot be asked for: its warriors come from the command line.
inline constexpr char warriorCount[] = "\nThe settings are for %d warriors, the match has %d\n";
// An assembled warrior belongs to the settings it was assembled with, the question
// MatchAccess::assembledFor answers. A match under other settings is refused and the warrior is
// named by number and name.
inline constexpr char otherSettings[] = "\nWarrior %d (\"%s\") was assembled for other settings\n";
// A warrior built from a list of instructions: its diagnostics read as the
// assembler's, with the instruction's place where a source has a line.
inline constexpr char inInstruction[] = " in instruction %d:\n";
// The counterpart of the assembler's sourceStdin: with no file to name, name and author identify
// the warrior.
inline constexpr char sourceInstructions[] = "\nSource: instructions (%s by %s)\n";
// The unknown code goes in as text (%s), so a number has to be turned into characters first. These
// phrases have no kind and no line end, which leaves them fit to be the argument of another text.
inline constexpr char noSuchOpcode[] = "No instruction has opcode %s";
inline constexpr char noSuchModifier[] = "No modifier has code %s";
inline constexpr char noSuchMode[] = "No addressing mode has code %s";
inline constexpr char extendedOpcode[] = "Opcode '%s' is of the extended dialect (-x)";
inline constexpr char extendedMode[] = "Mode '%s' is of the extended dialect (-x)";
// --- end of library texts ---
}  // namespace korvo::msg::library

namespace korvo::msg::cdb {
// Listing lines and edit prefixes of the three views.
inline constexpr char processLine[] = "%-4d->%05d   %s\n";
// The number is left-aligned in two columns, so the padding falls before the colon: warrior 1 at
// address 42 starts \"#1 :  00042\", and warrior 12 keeps the address in the same place.
inline constexpr char warriorLine[] = "#%-2d:  %05d   %s\n";
// The three prefixes repeat the listing lines up to the instruction: this one sim::coreLineFormat,
// the next processLine and the third warriorLine. Without an instruction or a line end, what is
// typed lands where the listing shows its instruction. A column moved in one has to move in its
// partner.
inline constexpr char corePrefix[] = "%05d   ";
inline constexpr char processPrefix[] = "%-4d->%05d   ";
inline constexpr char warriorPrefix[] = "#%-2d:  %05d   ";
inline constexpr char fillWith[] = "Fill with: ";
// The registers display.
inline constexpr char roundLine[] = "Round %-3d of %-10d Cycle %ld\n";
inline constexpr char executingLine[] = "Currently executing warrior %d: %-30s\n";
inline constexpr char processesLine[] = "Processes active %-6d Process queue:\n";
// The process queue is drawn from these four pieces on one line, the dots standing for entries
// left out at either end. An entry and the arrow bring their own space behind them, so the pieces
// need no separators: 12, then 40 with the arrow, then 41 give \".. 12 [40]-> 41 ..\".
inline constexpr char queueEllipsisStart[] = ".. ";
inline constexpr char queueEntry[] = "%d ";
inline constexpr char queueArrow[] = "[%d]-> ";
inline constexpr char queueEllipsisEnd[] = "..";
inline constexpr char otherWarriorLine[] = "Other warrior: %-30s\n";
// The last %s is the plural ending and sits right against the word: pluralEs makes \"3 active
// processes\", while an empty text leaves \"1 active process\". It needs an argument in either
// case.
inline constexpr char warriorSummary[] = "Warrior %d: %s at address [%d] has %d active process%s\n";
inline constexpr char pluralEs[] = "es";
inline constexpr char aliveLine[] = "%d of %d warriors are alive\n";
// The command summary, shown by help through the pager.
inline constexpr const char* helpLines[] = {
    "Command groups:\n",
    "Executing:    continue execute  go       quit     skip     step     thread\n",
    "Listing:      list     search\n",
    "Tracing:      trace    untrace  moveable\n",
    "Editing:      edit     fill\n",
    "Information:  help     progress registers\n",
    "Macro:        calc     echo     if       macro    reset\n",
    "Display:      clear\n",
    "Others:       pqueue   wqueue   pspace   shell    write\n",
    "\n",
    "Command description, shortest abbreviation in ():\n",
    "(ca)lc expr1[,expr2]   calculate expression(s) and echo result(s)\n",
    "(cl)ear                clear cdb screen\n",
    "(c)ontinue *           exit cdb and finish simulation\n",
    "(ec)ho string          print string (for commenting macros)\n",
    "(e)dit [range]         edit core addresses\n",
    "(e(x))ecute [address]  reset process queue to [address] and step\n",
    "(f)ill [range]         fill core addresses with instruction\n",
    "(g)o *                 execute until next trace\n",
    "(h)elp                 show this command summary\n",
    "(if) expression        execute next command in chain if expression is not 0\n",
    "(l)ist [range]         list core addresses\n",
    "(m)acro [name][,file]  execute macro [name] (from [file], [user]=keyboard)\n",
    "(m)acro                list macros\n",
    "(mo)veable on|off      enable/disable copying debug info\n",
    "(pq)ueue [1|2|off]     enter/exit process queue debug mode\n",
    "(p)rogress             show result of simulation so far\n",
    "(q)uit                 quit program\n",
    "(r)egisters            show simulator state\n",
    "(res)et                terminate macro/command chain processing\n",
    "(se)arch pattern       search for wildcarded pattern in core\n",
    "(sh)ell [command]      execute OS command\n",
    "(sk)ip [count]         execute [count] steps silently\n",
    "(s)tep *               execute next queued instruction\n",
    "(th)read *             step through current thread\n",
    "(t)race [range]        set trace of core addresses\n",
    "(u)ntrace [range]      clear trace of core addresses\n",
    "(w)rite logfile        write all following output to logfile\n",
    "(w)rite                close logfile\n",
    "(wq)ueue [off]         enter/exit warrior queue debug mode\n",
    "* [address]            set PC to [address], then continue|go|..\n",
    "range: { e | e,e | e, | ,e | , }\n",
    "    e: { [0-9]* | . | $ | A | B | PC | PC1 | PC2 | LINES |\n",
    "         +e | -e | e+e | e-e | e*e | e/e | e%e | !e | e==e | e!=e |\n",
    "         e<e | e>e | e<=e | e>=e | e&&e | e||e | [C-Z] | [C-Z]=e | (e) }\n",
    "macro definition: macro-name=command-chain\n",
    "command-chain: link[~link]*        link: command | !! | ![e]\n",
    "!!: loop start, ![e]: loop end, e: iterations\n",
};
// The command interpreter.
inline constexpr char prompt[] = "(cdb) ";
inline constexpr char exitingCdb[] = "Exiting cdb to finish simulation\n";
inline constexpr char badArgument[] = "Bad argument \"%s\"\n";
inline constexpr char calcOne[] = "%ld\n";
// No space after the comma, the same form in which the calc command takes its two expressions.
inline constexpr char calcTwo[] = "%ld,%ld\n";
// Terminal control sequences: the first moves the cursor to the top left corner, the second erases
// the screen. The hex escape ends at the bracket because that is not a hex digit; a digit or a
// letter from a to f in its place would be read into it.
inline constexpr char clearScreen[] = "\x1b[;H\x1b[2J";
inline constexpr char echoLine[] = "%s\n";
inline constexpr char executeUsage[] = "Usage: execute [address]\n";
// Produces a line for the C preprocessor, not a message for a reader: FOO and 3 give \"#define
// FOO_H 3\".
inline constexpr char codeDefine[] = "#define %s_H %d\n";
inline constexpr char moveableUsage[] = "Usage: moveable on|off\n";
inline constexpr char skipUsage[] = "Usage: skip [count]\n";
inline constexpr char writeUsage[] = "Usage: write logfile\n";
inline constexpr char closingLogfile[] = "Closing logfile\n";
inline constexpr char cannotOpenLogfile[] = "Cannot open logfile\n";
inline constexpr char openingLogfile[] = "Opening logfile\n";
inline constexpr char unknownCommand[] = "Unknown command \"%s\"\n";
inline constexpr char writeError[] = "Write error - disk full?\n";
// No line end, so the cursor waits behind the prompt for the answer. The three answers named here
// have to agree with the keys the pager accepts.
inline constexpr char pagePrompt[] = " RET for more, q to quit, a for all ";
// The commands typed at a terminal, kept in the home folder across sessions.
inline constexpr char historyFile[] = ".korvo_history";
inline constexpr char pageQuit[] = "\n";
// Ctrl-C at a terminal: what follows starts a line of its own, after the
// terminal's echo of the key or the line typed so far.
inline constexpr char interrupted[] = "\n";
// Command input, chains, loops and macros.
inline constexpr char eofReading[] = "EOF reading command input\n";
// A command, not a text to show: it takes the place of a typed line once the input has ended. As
// an abbreviation of continue it leaves cdb and finishes the simulation, where a prompt would find
// no more input. It has to remain a word the interpreter knows.
inline constexpr char eofCommand[] = "con";
inline constexpr char expansionTooLong[] = "Macro string expansion too long\n";
inline constexpr char loopNesting[] = "Maximum loop nesting exceeded\n";
inline constexpr char badRepeatCount[] = "Bad repeat count expression\n";
inline constexpr char defaultMacroFile[] = "korvo.mac";
// A reserved word in place of a file name: it makes macro read definitions from the keyboard. The
// help line of macro spells it out as [user]=keyboard, so the two have to agree.
inline constexpr char keyboardMacroFile[] = "user";
// The closing dot has to stand alone on its line, since a dot is also an expression in cdb.
inline constexpr char keyboardMacros[] = "[\".\" by itself ends keyboard input]\n";
inline constexpr char cannotOpenMacroFile[] = "Cannot open macro file \"%s\"\n";
inline constexpr char tooManyMacros[] = "Maximum number of macros exceeded\n";
inline constexpr char macroNoMemory[] = "Out of memory allocating macro memory\n";
// This becomes the body of a macro and is run, not printed. The ~ separates two commands: echo
// shows the message, then reset stops the rest of the chain. For a macro foo and a limit of 80 the
// user sees \"Macro foo is too long (>= 80 chars)\". A further ~ in the wording would split the
// message into commands.
inline constexpr char macroTooLongBody[] = " echo Macro %s is too long (>= %d chars)~reset";
inline constexpr char unknownMacro[] = "Unknown macro \"%s\"\n";
inline constexpr char macroListLine[] = "%s\n";
// --- end of debugger texts ---
}  // namespace korvo::msg::cdb

namespace korvo::msg::view {
// korvo-view's own texts; its option and assembly errors are korvo's.
inline constexpr char help[] =
    "korvo-view records one round of a battle and writes a page that replays it.\n\n"
    "Usage:\n   korvo-view [korvo's options] [--round N] [--seed N] --output PAGE file1 [files ..]\n\n"
    "  --output PAGE  the page to write (one HTML file that works offline)\n"
    "  --round N      which of the rounds of -r to record [1]\n"
    "  --seed N       take N in place of the time of day that seeds the placements\n"
    "  --hide-code    show who holds and runs each cell, never the instructions\n"
    "  --help         this text;  --version  the version\n\n"
    "korvo's options -r -s -c -p -l -d -8 -x -S -f -F -= and -@ keep their meaning;\n"
    "-o and -e are refused. The round's outcome and the page's path are printed.\n";
inline constexpr char lead[] = "korvo-view: ";  // before a line of korvo's own, such as lost output
// The texts of this group bring the program's name and their line end with them, so lead must not
// be put before them. In msg::hill the errors are bare and the name is added outside.
inline constexpr char missingValue[] = "korvo-view: %s needs a value\n";
// The bounds are %lld and need long long arguments, while the rejected word is shown as it was
// typed, because it may not be a number.
inline constexpr char badNumber[] = "korvo-view: %s takes a number from %lld to %lld, not \"%s\"\n";
inline constexpr char givenTwice[] = "korvo-view: %s is given twice\n";
inline constexpr char noOutput[] = "korvo-view: no page to write: give --output PAGE\n";
// What a page recorded with --hide-code shows in place of an instruction.
inline constexpr char codeHidden[] = "(the code is not shown)";
inline constexpr char sortRefused[] =
    "korvo-view: -o is korvo's sort option and has no use here; the page is named by --output\n";
inline constexpr char debuggerRefused[] = "korvo-view: -e is refused: a recorded round runs without the debugger\n";
// The types differ: the round is a long long and the count of rounds an int. Round 5 with -r 3
// gives \"round 5 is beyond the 3 rounds of -r\".
inline constexpr char roundBeyond[] = "korvo-view: round %lld is beyond the %d rounds of -r\n";
inline constexpr char cannotWrite[] = "korvo-view: cannot write \"%s\": %s\n";
// The round's outcome, then the page's path on a line of its own.
inline constexpr int OUTCOME_LIMIT = 1024;
// The four outcomes end without a line end, so that something can follow on the same line; the
// page's outcomeNote, for one, starts with a space for that purpose.
inline constexpr char wins[] = "Round %lld: %s by %s wins after %lld cycles";
// Takes an int in the middle, the number of survivors, between two long long values.
inline constexpr char tie[] = "Round %lld: a tie, %d warriors alive after %lld cycles";
// For a battle of a single warrior, which has no opponent to beat: it is told as alive or dead and
// not as a winner.
inline constexpr char aloneSurvives[] = "Round %lld: %s by %s is alive after %lld cycles";
inline constexpr char aloneDies[] = "Round %lld: %s by %s dies in cycle %lld";
inline constexpr char pagePath[] = "%s\n";
// The page's own words, handed to it as data; {1}, {2}, {3} stand for numbers.
struct PageText {
  // The name the page asks for. It is an agreement with the page's script, so renaming a key takes
  // a change on both sides, while the text beside it can be reworded freely.
  const char* key;
  const char* text;
};
inline constexpr PageText pageTexts[] = {
    {"title", "korvo-view"},
    {"outcomeNote", " (round {1} of {2}, core of {3} cells)"},
    {"coreLabel", "The core, one square a cell"},
    {"play", "Play"},
    {"pause", "Pause"},
    {"playTitle", "Play or pause (Space)"},
    {"backTitle", "Step back one cycle (Left arrow)"},
    {"stepTitle", "Step one cycle (Right arrow)"},
    {"scrubberLabel", "Cycle"},
    {"cycleOf", "cycle {1} of {2}"},
    {"speed", "Speed"},
    {"perSecond", "{1} cycles a second"},
    {"cellHint", "Point at a cell to see its address and instruction."},
    {"keys", "Space: play or pause \u00b7 Left, Right: one cycle \u00b7 Shift with Left, Right: 100 cycles "
             "\u00b7 Home, End: start, end"},
    {"by", "by {1}"},
    {"oneProcess", "1 process"},
    {"processes", "{1} processes"},
    {"dead", "dead"},
    {"diedIn", "died in cycle {1}"},
    {"aliveAtEnd", "alive at the end"},
    {"most", "most {1}"},
    {"untouched", "untouched"},
    {"loaded", "{1}, loaded"},
    {"writtenIn", "{1}, written in cycle {2}"},
};
}  // namespace korvo::msg::view

namespace korvo::msg::hill {
inline constexpr char program[] = "korvo-hill";
// The program's name is spelled out here, in the usage texts, in errorLead and in the warnings;
// none of them is built from program, so a new name has to be entered in each.
inline constexpr char versionLine[] = "korvo-hill %s\n";
// The first part of the help screen. It ends with the heading of the run options, so rows of
// options have to follow it, and usageTail closes the list.
inline constexpr char usageHead[] =
    "korvo-hill plays every pair of many Core War warriors on every core (a\n"
    "round robin, or each warrior against a benchmark set), ranks them as hills\n"
    "do, and writes the ranking as a table, CSV, JSON and an HTML page.\n\n"
    "Usage:\n"
    "   korvo-hill [options] warrior1 warrior2 [warriors ..]\n"
    "   korvo-hill --bench SETDIR [options] warrior [warriors ..]\n"
    "   korvo-hill --merge partial1.json [partials ..] [output options]\n\n"
    "Run options (korvo's, applied as for a battle of two warriors):\n";
// The tool's own wording for what driver::roundThreads calls threads for rounds.
inline constexpr char threadsRow[] = "Threads [0 = all]";
// Starts with the same row as driver::usageParameterFile, typed again here, and therefore
// continues the list of run options before its own heading begins.
inline constexpr char usageTail[] =
    "  -@ $ Read options from file $\n"
    "Hill options:\n"
    "  --seed N         seed every pair from N and its two file names\n"
    "  --bench SETDIR   play each warrior against every *.red file in SETDIR\n"
    "  --csv FILE       write the ranking as CSV\n"
    "  --pairs-csv FILE write every pair's counters as CSV\n"
    "  --json FILE      write settings, seed, warriors, pairs and ranking as JSON\n"
    "  --html FILE      write a page with the ranking, a heatmap and a bar chart\n"
    "  --shard K/N      play only the K-th of N fixed shares of the pairs\n"
    "  --merge          the arguments are partial JSON files to merge\n"
    "  --skip-bad       leave out warriors that do not assemble\n"
    "  --help, --version\n";
// One-line errors: "korvo-hill: " and one of these, then a line end.
inline constexpr char errorLead[] = "korvo-hill: ";
// An ending for an error that came from a parameter file, put after the message and before the
// line end; its leading space joins the two: Unknown option \"--x\" (in \"opts.txt\").
inline constexpr char errorInFile[] = " (in \"%s\")";
inline constexpr char refusedOption[] = "option \"-%c\" means nothing to korvo-hill";
inline constexpr char unknownLongOption[] = "Unknown option \"%s\"";
inline constexpr char missingValue[] = "option \"%s\" needs a value";
// The upper bound is 2^31 - 1, the largest value of a signed 32-bit integer. Zero is a seed like
// the others and does not mean that none was given.
inline constexpr char badSeed[] = "Bad argument for \"--seed\": a number from 0 to 2147483647";
// Shares count from 1: 1/4 to 4/4 are the four shares of a run, 0/4 and 5/4 are refused.
inline constexpr char badShard[] = "Bad argument for \"--shard\": K/N with 1 <= K <= N";
inline constexpr char standardInputWarrior[] =
    "warriors are read from files: \"-\" (standard input) cannot be one";
inline constexpr char soleArgument[] = "\"%s\" must be the only argument";
// Shares are separate runs whose results are put together later. Without a common seed or a fixed
// series they would place their warriors differently, and a merge would mix battles of different
// series.
inline constexpr char shardNeedsSeed[] = "--shard needs --seed or -f, so every share plays the same series";
inline constexpr char shardNeedsJson[] = "--shard needs --json FILE to hold its partial";
inline constexpr char mergeAlone[] =
    "--merge takes settings, seed and warriors from its partials: give it only output options";
inline constexpr char mergeNothing[] = "--merge needs at least one partial file";
// Two is the smallest number that makes a pair. With --bench one warrior is enough, as noWarrior
// says, because the set supplies the opponents.
inline constexpr char tooFewWarriors[] = "a round robin needs at least two warriors";
inline constexpr char noWarrior[] = "--bench needs at least one warrior to play against the set";
inline constexpr char emptySet[] = "no *.red files in \"%s\"";
inline constexpr char missingSet[] = "the benchmark folder \"%s\" is missing";
inline constexpr char notASet[] = "the benchmark set \"%s\" is not a folder";
inline constexpr char sameFile[] = "\"%s\" and \"%s\" are the same file: give each warrior once";
// Unlike the errors above, this warning and the lines for left-out warriors and hints below hold
// the program's name and the line end themselves. Sent through the path for errors they would show
// the name twice.
inline constexpr char noise[] =
    "korvo-hill: warning: one round a pair (-r 1) ranks %d warriors by chance: the ranking is noise "
    "(hills play 100 rounds or more)\n";
inline constexpr char unwritable[] = "cannot write \"%s\": %s";
inline constexpr char skipped[] = "korvo-hill: left out \"%s\": it does not assemble\n";
inline constexpr char hintSkipBad[] =
    "korvo-hill: hint: --skip-bad leaves out the warriors that do not assemble and ranks the others\n";
// The words and signs are listed by hand, so an addition to the extended dialect has to be entered
// here too. The braces are addressing modes, not places to fill as in the page texts of msg::view.
inline constexpr char hintExtended[] =
    "korvo-hill: hint: \"%s\" uses words or modes of the extended dialect (SEQ, SNE, NOP, LDP, STP, PIN, *, {, }): "
    "-x turns it on\n";
inline constexpr char noMemory[] = "Out of memory";
// Refused merges; each names the file.
inline constexpr char cannotRead[] = "cannot read \"%s\"";
// The refusals go from coarse to fine: this text is for a file that does not parse, foreign for
// one that parses but is something else, and badContent for a partial whose figures cannot be
// right.
inline constexpr char notWhole[] = "\"%s\" is not whole JSON (truncated or damaged)";
inline constexpr char foreign[] = "\"%s\" is not a korvo-hill partial";
inline constexpr char badContent[] = "\"%s\" holds an impossible pair or count";
// The file being refused comes first, the partial it is compared with second.
inline constexpr char mismatched[] = "\"%s\" was played with other settings, seed or warriors than \"%s\"";
// Four texts in this order: the file, the two warriors of the pair, and the file that already has
// the pair. Merging both would count that pair's rounds twice and falsify the scores.
inline constexpr char overlapping[] = "\"%s\" plays pair \"%s\" - \"%s\" again (also in \"%s\")";
// The first number is what is missing, the second the whole: 3 of 10 means that 7 pairs are there.
// One missing pair is named, as a hint to the share that was left out.
inline constexpr char missingPairs[] =
    "the partials lack %lld of %lld pairs (first: \"%s\" - \"%s\"); is a share missing?";
// Standard output.
inline constexpr char partialHeading[] = "Partial ranking: %lld of %lld pairs played\n";
// Wins, losses and ties in the table are per cent of the warrior's rounds;
// the interval is the score's 95 % confidence interval, low-high.
inline constexpr char tableHeading[] = "rank   score   95% interval   %won  %lost  %tied  ";
// The widths follow tableHeading column by column: rank ends at 4, score at 12, the interval at
// 27, the three percentages at 34, 41 and 48. Names therefore start at column 51 in both. The
// values arrive as text, already rounded. The heading has single % signs and has to be written
// with fputs, while this row is a format.
inline constexpr char tableRow[] = "%4d %7s  %13s %6s %6s %6s  ";
// Fits the 13 columns of tableRow as long as both ends have at most six characters, as in
// 123.45-234.56.
inline constexpr char interval[] = "%s-%s";
inline constexpr char nameHeading[] = "name";
inline constexpr char authorHeading[] = "author";
inline constexpr char fileHeading[] = "file";
// The progress line on a terminal (msg::progress), redrawn in place.
// Files.
// The interval's columns come last, so readers of the older columns keep working.
inline constexpr char csvHeader[] = "rank,score,wins,losses,ties,rounds,name,author,file,score_low,score_high\n";
inline constexpr char pairsCsvHeader[] = "a,b,rounds,a_wins,b_wins,ties\n";
// The 1 numbers the file format, not the program, whose version goes into versionLine.
inline constexpr char jsonFormat[] = "korvo-hill 1";
inline constexpr char htmlTitle[] = "korvo-hill ranking";
inline constexpr char htmlPartial[] = "Partial: %lld of %lld pairs played";
inline constexpr char htmlHeatmapHeading[] = "Who beats whom";
// With 3 warriors there are 3 pairs and 6 coloured cells: what one side of the diagonal shows as
// the row's wins, the other shows as the row's losses.
inline constexpr char htmlHeatmapNote[] =
    "Each cell is one pair: the row warrior's score against the column warrior "
    "(green: the row wins more rounds, red: it loses more); each pair is in it twice, once from either side.";
// Added straight behind htmlHeatmapNote, hence the space at its start. It belongs to large
// rankings, where a name beside each row would not fit.
inline constexpr char htmlHeatmapThinned[] = " Beside the square one warrior in %lld is named, by its rank; the table names them all.";
inline constexpr char htmlBarsHeading[] = "Scores";
// The two %s at the end follow the last number without a gap, so a text put there has to begin
// with its own comma, and an empty one leaves no trace.
inline constexpr char htmlSettings[] =
    "%d rounds, core %d, cycles %d, processes %d, length %d, distance %d%s%s";
// --- end of hill texts ---
}  // namespace korvo::msg::hill

namespace korvo::msg::keep {
// Kept hills: korvo-hill's sub-commands over a store file.
inline constexpr char usage[] =
    "Kept hills (a store is one SQLite file holding any number of hills):\n"
    "   korvo-hill create STORE KEY [--size N] [--public] [--seed N] [run options]\n"
    "   korvo-hill submit STORE [--hill KEY] [--token TOKEN] [--queue-only] [-j N] warrior [warriors ..]\n"
    "   korvo-hill status STORE KEY [--json | --csv]\n"
    "   korvo-hill list STORE\n"
    "   korvo-hill remove STORE KEY NAME [--note TEXT]\n"
    "   korvo-hill pages STORE KEY FOLDER\n"
    "   korvo-hill resume STORE [-j N]\n"
    "   korvo-hill serve STORE [--listen ADDR:PORT | --listen [IPV6]:PORT] [--trusted-proxy ADDR[,ADDR..]]\n"
    "                    [--queue-limit N] [--store-limit MIB] [--submissions-per-minute N]\n"
    "                    [--requests-per-minute N] [--request-timeout SECONDS] [--replays-per-minute N]\n"
    "                    [--play FOLDER] [-j N]\n";
inline constexpr char cannotOpen[] = "cannot open the store \"%s\": %s";
inline constexpr char notAStore[] = "\"%s\" is not a korvo-hill store";
// Takes the store's layout as a long long and the newest layout this program reads as an int.
// Layout 5 before a program that reads up to 4 is refused, not read in part.
inline constexpr char newerStore[] =
    "\"%s\" was written by a newer korvo-hill (store layout %lld; this one reads up to %d): upgrade korvo-hill";
inline constexpr char storeFailed[] = "the store failed: %s";
inline constexpr char hillExists[] = "there is already a hill \"%s\"";
inline constexpr char noSuchHill[] = "there is no hill \"%s\"";
inline constexpr char badKey[] = "a hill's key is 1 to 32 letters, digits, \".\", \"_\" or \"-\": \"%s\" is not";
// Zero is not an empty hill but one without a limit, which the texts below show with infinite.
inline constexpr char badSize[] = "Bad argument for \"--size\": a number from 0 (infinite) to 1000";
inline constexpr char badThreads[] = "Bad argument for \"-j\": a number from 0 (every core) to 1024";
// The second argument is a phrase that finishes the sentence, such as a value's description, and
// not necessarily an option's name.
inline constexpr char needs[] = "\"%s\" needs %s";
inline constexpr char unknownOption[] = "option \"%s\" means nothing to \"%s\"";
inline constexpr char unknownCommand[] = "there is no sub-command \"%s\"";
inline constexpr char strayOperand[] = "\"%s\" takes no operand \"%s\"";
// The size is an unsigned long in bytes, so a size_t has to be converted at the call.
inline constexpr char tooLarge[] = "\"%s\" is larger than %lu bytes: refused";
inline constexpr char unreadable[] = "cannot read \"%s\"";
// A submission finds its hill in one of two ways: from --hill, or from the warrior's own source,
// where KEY stands behind \";redcode-\". This is the answer when both are absent.
inline constexpr char noHillLine[] = "\"%s\" names no hill: give --hill KEY or a \";redcode-KEY\" line";
inline constexpr char doesNotAssemble[] = "\"%s\" does not assemble: refused";
// Told by the code and not by the name: renaming a warrior does not make it new. The next text
// covers the opposite case, different code under a name already in use.
inline constexpr char duplicate[] = "\"%s\" is the same code as \"%s\", already on the hill: refused";
inline constexpr char nameTaken[] =
    "\"%s\": the name \"%s\" is taken on this hill (a new version needs that warrior's --token)";
// A token belongs to one member, so a token with another warrior's name is refused here and does
// not fall back to a submission without a token.
inline constexpr char tokenForNobody[] = "\"%s\": the token belongs to no member named \"%s\"";
inline constexpr char noRandom[] = "no random numbers for a token";
inline constexpr char noSuchMember[] = "no member named \"%s\" on \"%s\"";
// Four texts: file, warrior, hill and token. The token is what nameTaken asks for when the same
// warrior is sent again in a new version, so the submitter has to keep this line.
inline constexpr char accepted[] = "%s: \"%s\" queued on %s; its token: %s\n";
inline constexpr char placed[] = "%s: \"%s\" is rank %lld of %lld\n";
// The challenge was played and lost its place at once; this is a result, not an error like the
// refusals above.
inline constexpr char pushedOff[] = "%s: \"%s\" did not stay (pushed off at once)\n";
inline constexpr char removed[] = "%s: \"%s\" removed\n";
// The last %s stands inside the bracket: size 20 with an empty text gives \"(size 20)\", size 0
// with infinite gives \"(size 0, infinite)\".
inline constexpr char created[] = "%s: hill \"%s\" created (size %d%s)\n";
inline constexpr char infinite[] = ", infinite";
// The capacity is a %s beside a numeric count because a hill without a limit has no number to show
// there. The last two %s work as in hill::htmlSettings and bring their own commas.
inline constexpr char statusHead[] = "%s: %lld of %s warriors, %d rounds, core %d, cycles %d, processes %d, length %d, distance %d%s%s\n";
// The doubled signs become single when this is used as a format; written with fputs both would
// show. That is the reverse of hill::tableHeading and of statusTail below, whose single signs have
// to stay out of a format.
inline constexpr char statusHeading[] = "rank     %%W     %%L     %%T  ";
// The columns end where statusHeading has them: 4, 11, 18 and 25, then two spaces before what
// follows.
inline constexpr char statusRow[] = "%4d %6s %6s %6s  ";
inline constexpr char statusTail[] = "   score  age   95% interval\n";
// Ends the line that statusRow began, under statusTail: score to column 8, age to 13 and the
// interval to 28, counted from the end of the part between them.
inline constexpr char statusScore[] = "%8s %4d  %13s\n";
inline constexpr char listRow[] = "%s  %lld of %s warriors, %lld queued, %d rounds%s\n";
// The same columns as hill::csvHeader but for the ninth, which is age here and file there. A
// reader that goes by position can share the others.
inline constexpr char csvHeader[] = "rank,score,wins,losses,ties,rounds,name,author,age,score_low,score_high\n";
inline constexpr char noStoreLibrary[] =
    "this korvo-hill was built without SQLite and nlohmann-json: kept hills are not available "
    "(Debian packages libsqlite3-dev, nlohmann-json3-dev)";
// An IPv6 address has to come with its brackets already in the %s, as a URL needs them before the
// port.
inline constexpr char listening[] = "korvo-hill: serving on http://%s:%d/\n";
inline constexpr char cannotListen[] = "cannot listen on %s:%d";
// Port 0 is accepted: by the usual socket convention it asks the system for a free port.
inline constexpr char badListen[] = "Bad argument for \"--listen\": ADDR:PORT with a port from 0 to 65535";
// Without brackets the port cannot be told from the address: ::1:8080 is itself a well-formed IPv6
// address.
inline constexpr char listenBrackets[] =
    "Bad argument for \"--listen\": an IPv6 address goes in brackets, as in [::1]:8080";
inline constexpr char notIpv6[] = "Bad argument for \"--listen\": \"%s\" in brackets is not an IPv6 address";
inline constexpr char badNumber[] = "Bad argument for \"%s\": a number from %lld to %lld";
// From here on come answers to a web client, so they have no program name, no option names and no
// line end. The limits are counted by address and by minute, which is why the advice is to wait
// that long.
inline constexpr char tooManyRequests[] = "too many requests from your address: wait a minute";
inline constexpr char tooManySubmissions[] = "too many submissions from your address: wait a minute";
inline constexpr char noSuchWarrior[] = "no such warrior on this hill";
inline constexpr char noSuchPair[] = "no such pair of members on this hill";
// The limit is on making replays; one that exists already is served without counting against it.
inline constexpr char tooManyReplays[] =
    "too many new replays from your address: wait a minute (replays already made are served at once)";
// A passing state that a later attempt gets past, unlike replayTooLong below, where the same round
// would be refused again.
inline constexpr char replayBusy[] = "another replay is being made: try again in a moment";
inline constexpr char replayTooLong[] = "this round is too long to replay here";
inline constexpr char noReplays[] = "this server makes no replays (korvo-view is not beside korvo-hill)";
inline constexpr char noSuchSubmission[] = "no such submission";
// The 64 KiB, 65536 bytes, are written into the text and have to be kept in step with the limit
// that is enforced.
inline constexpr char bodyTooLarge[] = "the request is too large (a source may have 64 KiB)";
inline constexpr char serverFailed[] = "the server failed to answer this request";
// This limit is for the header lines together; the 8 KiB named in malformed are for a single one.
// Three lines of 6 KiB would break the first and not the second.
inline constexpr char headersTooLarge[] = "the request's header lines are too large (16 KiB at most)";
inline constexpr char tooSlow[] = "the request came too slowly";
inline constexpr char malformed[] = "the request is not well-formed HTTP (a header line has 8 KiB at most)";
inline constexpr char noSuchPage[] = "no such page";
// A Range header may list several parts, as in bytes=0-9,20-29; such a list is refused and a
// single part is served.
inline constexpr char oneRange[] = "one byte range at most";
inline constexpr char wrongMethod[] = "this page does not take that method";
inline constexpr char addressTooLong[] = "the address is too long";
inline constexpr char plainBody[] = "send the source as the request's body, not as a form";
inline constexpr char unreadBody[] = "the request's body could not be read";
inline constexpr char noSource[] = "no source given";
inline constexpr char badToken[] = "the token is too long";
inline constexpr char playMissing[] =
    "the play page has no file \"%s\" (build it: emcmake cmake -S tools/play -B build-wasm && cmake --build build-wasm)";
// This number is in MiB, where tooLarge above takes bytes, so the caller has to divide: 67108864
// bytes are shown as 64.
inline constexpr char playTooLarge[] = "the play page's file \"%s\" is larger than %lu MiB";
inline constexpr char playNoPolicy[] = "\"%s\" states no Content-Security-Policy: it is not the play page";
inline constexpr char playBadExample[] = "the example \"%s\" named in \"%s\" is not a plain file name";
// On POSIX systems an open file outlives its deletion. A server that went on would answer from,
// and queue submissions into, a file that no path leads to any more, so it stops.
inline constexpr char storeGone[] =
    "the store \"%s\" was deleted or replaced while serving: stopping (restart the server on the store)";
// The store stays full until space is made or the limit raised, so no retry is suggested. The full
// queue in the next text empties as challenges are played, and there a retry makes sense.
inline constexpr char storeFull[] = "the hill's store is full: no submissions are taken";
inline constexpr char queueFull[] = "the queue of challenges is full: try again later";
inline constexpr char hillsTitle[] = "Hills";
inline constexpr char formTitle[] = "Submit a warrior to %s";
inline constexpr char acceptedTitle[] = "Queued on %s";
inline constexpr char refusedTitle[] = "Refused by %s";
inline constexpr char historyTitle[] = "History of %s";
inline constexpr char noServeLibrary[] =
    "this korvo-hill was built without cpp-httplib: it cannot serve (Debian package libcpp-httplib-dev)";
// The warrior comes first and the hill second, while the titles above take a single name, the
// hill's.
inline constexpr char warriorTitle[] = "%s on %s";
}  // namespace korvo::msg::keep

namespace korvo::msg::capi {
// What the C interface refuses before korvo itself sees the call.
inline constexpr char unknownSetting[] = "Unknown setting \"%s\"\n";
inline constexpr char unknownField[] = "Unknown setting field %d\n";
inline constexpr char warriorsOutOfRange[] = "Warriors must be in the range 0 - %d\n";
// The bounds are %ld and need long arguments, whatever type the seed has.
inline constexpr char seedOutOfRange[] = "Seed must be in the range %ld - %ld\n";
inline constexpr char badWarriorList[] = "Bad list of %d warriors\n";
inline constexpr char badInstructionList[] = "Bad list of %d instructions\n";
inline constexpr char warriorNotAssembled[] = "Warrior %d did not assemble\n";
inline constexpr char badThreadCount[] = "Threads must be 0 or more, not %d\n";
inline constexpr char unknownArray[] = "Unknown batch array %d\n";
// Room first, need second: \"holds 10 entries, the batch has 25\". Both are %zu and take a size_t
// as it is.
inline constexpr char arrayTooSmall[] = "The array holds %zu entries, the batch has %zu\n";
// Counting has to be switched on before the run. The engine counts rounds while it plays them, so
// a finished run cannot supply the figures afterwards; it has to be played again.
inline constexpr char notCounted[] = "The last run of this batch did not count rounds (korvo_batch_count_rounds)\n";
inline constexpr char badFormulaText[] = "No formula text\n";
inline constexpr char noFileName[] = "No file name given\n";
inline constexpr char textWithoutBytes[] = "Text of %lu bytes at NULL\n";
inline constexpr char internalError[] = "Internal error: %s\n";
// --- end of C interface texts ---
}  // namespace korvo::msg::capi

// The one progress line of korvo and its tools, on a terminal's standard
// error: what is done of all (rounds, pairs, battles), the rounds played per
// second, and the time left at that rate; redrawn in place, then erased.
namespace korvo::msg::progress {
// The return goes back to the start of the line without a new one, and the sequence at the end
// erases what a longer earlier text left to the right. With 50 of 200 rounds done at 25 a second
// it reads \"50/200 rounds  25 rounds/s  0:00:06 left\". The rate stays in rounds when the unit is
// pairs, so the time left does not follow from the figures shown alone.
inline constexpr char line[] = "\r%lld/%lld %s  %.0f rounds/s  %s left \033[K";  // done, all, unit, rate, left
// Leaves the cursor at the start of an empty line, so the results that follow begin at the margin.
inline constexpr char clear[] = "\r\033[K";
// Hours are not padded and may grow past two digits; minutes and seconds have two. 3725 seconds
// print as 1:02:05. The three arguments are long long.
inline constexpr char timeLeft[] = "%lld:%02lld:%02lld";  // hours, minutes, seconds
inline constexpr char timeUnknown[] = "?";                 // before the first round ends
inline constexpr char rounds[] = "rounds";
inline constexpr char pairs[] = "pairs";
}  // namespace korvo::msg::progress
