// common/output_file.h - how korvo-hill and korvo-view put their files in
// place, and how they tell that standard output was lost. One rule for both:
// a reader of an output path sees the old file or the whole new one; a path
// that is not an ordinary file (a device, a FIFO, a terminal behind
// /dev/stdout) is written where it is; a symlink is followed to what it names.
#pragma once
#include <string>

namespace korvo::tools {

// Checked before a long run starts, so that it does not end in a file that
// cannot be written. 0, or the errno that says why not.
int checkOutput(const std::string& path);

// Writes content to path by the rule above. 0, or the errno of the failure,
// the old file then untouched. Never refuses a path for its kind alone; a
// folder is EISDIR.
int writeOutput(const std::string& path, const std::string& content);

// Flushes standard output and standard error; when a write to either has
// failed, says so in one line on standard error (after lead, the program's
// "name: ") and returns true. The caller then ends with 255 in place of 0.
bool outputLost(const char* lead);

inline constexpr int LOST_OUTPUT_STATUS = 255;

// Called first thing: a standard stream closed by the caller gets /dev/null
// opened for reading in its place, so that no output file opened later takes
// its number (and the table meant for standard output), and a write to it
// still fails and is reported by outputLost.
void holdClosedStreams();

}  // namespace korvo::tools
