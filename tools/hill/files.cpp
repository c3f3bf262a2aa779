// hill/files.cpp - whole files in, whole files out.
#include "hill/files.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/output_file.h"

namespace korvo::hill {

namespace {

// Reads files whole and passes writes to the shared output code, turning its errno results into a
// bool and an optional error.
bool isFolder(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_directory(path, ignored);
}

bool succeeded(int result, int* error) {
  // Written on success too, as 0.
  if (error != nullptr) *error = result;
  return result == 0;
}

}  // namespace

bool readWhole(const std::string& path, std::string& content) {
  if (isFolder(path)) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  // Cleared only once the file is open, so a failed open leaves the caller's content alone.
  content.clear();
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) content.append(buffer, got);
  // fread returns 0 both at the end and on an error; ferror tells which.
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

bool writeWhole(const std::string& path, const std::string& content, int* error) {
  return succeeded(tools::writeOutput(path, content), error);
}

bool canWrite(const std::string& path, int* error) { return succeeded(tools::checkOutput(path), error); }

}  // namespace korvo::hill
