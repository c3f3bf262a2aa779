// hill/files.cpp - whole files in, whole files out.
#include "hill/files.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace korvo::hill {

namespace {

// The name keeps the folder of path, so the later rename stays within one file system. The process
// id separates processes, and the atomic counter separates calls within one.
std::string temporaryName(const std::string& path) {
  static std::atomic<int> counter{0};
  return path + ".tmp-" + std::to_string(static_cast<long>(::getpid())) + "-" + std::to_string(counter++);
}

bool isFolder(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_directory(path, ignored);
}

}  // namespace

bool readWhole(const std::string& path, std::string& content) {
  if (isFolder(path)) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  // Cleared after the file has opened; a read error later leaves the part read so far in content.
  content.clear();
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) content.append(buffer, got);
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

bool writeWhole(const std::string& path, const std::string& content) {
  if (isFolder(path)) return false;
  const std::string temporary = temporaryName(path);
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
  // Each step stands left of "&& ok", so it runs even after a failure and the file gets closed.
  // The data is flushed, synced and closed before the rename puts it under the final name.
  ok = std::fflush(f) == 0 && ok;
  ok = ::fsync(::fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

bool canWrite(const std::string& path) {
  if (path.empty() || isFolder(path)) return false;
  // Tries the folder with a file of its own and leaves an existing file at path as it is.
  const std::string temporary = temporaryName(path);
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (f == nullptr) return false;
  std::fclose(f);
  std::remove(temporary.c_str());
  return true;
}

}  // namespace korvo::hill
