// hill/files.h - reading whole files, and writing them so that a reader
// never sees half of one: a temporary name beside the file, then a rename.
#pragma once
#include <string>

namespace korvo::hill {

bool readWhole(const std::string& path, std::string& content);
// false when the file could not be written; the old file is then untouched.
bool writeWhole(const std::string& path, const std::string& content);
// Checked before a run starts, so a long run does not end in a file that
// cannot be written: the folder must take a new file and path must not be a
// folder.
bool canWrite(const std::string& path);

}  // namespace korvo::hill
