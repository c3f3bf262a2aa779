// messages/messages.h - every text korvo shows, grouped by subsystem.
// Texts are written as data (fputs, or snprintf with the text as the format
// and user data as arguments); a composed text is never used as a format.
#pragma once

namespace korvo::msg::driver {
inline constexpr char outOfMemory[] = "Out of memory\n";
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
// The command interpreter.
inline constexpr char prompt[] = "(cdb) ";
inline constexpr char exitingCdb[] = "Exiting cdb to finish simulation\n";
inline constexpr char badArgument[] = "Bad argument \"%s\"\n";
inline constexpr char calcOne[] = "%ld\n";
inline constexpr char calcTwo[] = "%ld,%ld\n";
inline constexpr char clearScreen[] = "\x1b[;H\x1b[2J";
inline constexpr char echoLine[] = "%s\n";
inline constexpr char executeUsage[] = "Usage: execute [address]\n";
inline constexpr char codeDefine[] = "#define %s_H %d\n";
inline constexpr char moveableUsage[] = "Usage: moveable on|off\n";
inline constexpr char skipUsage[] = "Usage: skip [count]\n";
inline constexpr char writeUsage[] = "Usage: write logfile\n";
inline constexpr char closingLogfile[] = "Closing logfile\n";
inline constexpr char cannotOpenLogfile[] = "Cannot open logfile\n";
inline constexpr char openingLogfile[] = "Opening logfile\n";
inline constexpr char unknownCommand[] = "Unknown command \"%s\"\n";
inline constexpr char writeError[] = "Write error - disk full?\n";
inline constexpr char pagePrompt[] = " RET for more, q to quit, a for all ";
inline constexpr char pageQuit[] = "\n";
// Command input, chains, loops and macros.
inline constexpr char eofReading[] = "EOF reading command input\n";
inline constexpr char eofCommand[] = "con";
inline constexpr char expansionTooLong[] = "Macro string expansion too long\n";
inline constexpr char loopNesting[] = "Maximum loop nesting exceeded\n";
inline constexpr char badRepeatCount[] = "Bad repeat count expression\n";
inline constexpr char defaultMacroFile[] = "korvo.mac";
inline constexpr char keyboardMacroFile[] = "user";
inline constexpr char keyboardMacros[] = "[\".\" by itself ends keyboard input]\n";
inline constexpr char cannotOpenMacroFile[] = "Cannot open macro file \"%s\"\n";
inline constexpr char tooManyMacros[] = "Maximum number of macros exceeded\n";
inline constexpr char macroNoMemory[] = "Out of memory allocating macro memory\n";
inline constexpr char macroTooLongBody[] = " echo Macro %s is too long (>= %d chars)~reset";
inline constexpr char unknownMacro[] = "Unknown macro \"%s\"\n";
inline constexpr char macroListLine[] = "%s\n";
// --- end of debugger texts ---
}  // namespace korvo::msg::cdb
