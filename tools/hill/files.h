// hill/files.h - reading whole files, and writing them by the rule korvo-view
// shares (common/output_file.h): a reader never sees half of one.
#pragma once
#include <string>

namespace korvo::hill {

bool readWhole(const std::string& path, std::string& content);
// false when the file could not be written; the old file is then untouched,
// and error (when given) holds the errno that says why.
bool writeWhole(const std::string& path, const std::string& content, int* error = nullptr);
// Checked before a run starts, so a long run does not end in a file that
// cannot be written: the folder must take a new file and path must not be a
// folder.
bool canWrite(const std::string& path, int* error = nullptr);

}  // namespace korvo::hill
