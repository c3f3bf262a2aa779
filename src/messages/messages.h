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
// --- end of debugger texts ---
}  // namespace korvo::msg::cdb
