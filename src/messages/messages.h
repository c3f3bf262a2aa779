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
inline constexpr char warriorTerminated[] = "Warrior %d: %s terminated\n";
inline constexpr char warriorEndedRound[] = "Warrior %d: %s terminated - End of round %d\n";
inline constexpr char endOfRound[] = "End of round %d\n";
// Instruction text and listings; hill scripts read these columns.
inline constexpr char instructionFormat[] = "%3s%c%-2s %c%6d, %c%6d %4s";
inline constexpr char coreLineFormat[] = "%05d   %s\n";
inline constexpr char listingLine[] = "%-6s %s\n";
inline constexpr char listingStartLine[] = "%-6s %3s%3s  %6s\n";
inline constexpr char listingStart[] = "START";
inline constexpr char listingOrg[] = "ORG";
inline constexpr char listingEnd[] = "END";
// Settings that leave no room to place the warriors apart.
inline constexpr char cannotPlace[] = "\nCore size is too small to place the warriors apart\n";
// --- end of simulator texts ---
}  // namespace korvo::msg::sim

namespace korvo::msg::cdb {
// --- end of debugger texts ---
}  // namespace korvo::msg::cdb
