// common/output_file.cpp - output files put in place whole, and lost output.
#include "common/output_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "messages/messages.h"

namespace korvo::tools {

namespace {

// As many links as the system itself follows in one path.
constexpr int LINK_HOPS = 40;

enum class Way { REPLACE, IN_PLACE };

struct Target {
  int error = 0;
  Way way = Way::REPLACE;
  std::string path;  // REPLACE: the name the new file takes; IN_PLACE: what to open
};

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The links under /proc/<pid>/fd lead to open files, pipes and sockets that
// may have no name at all: /dev/stdout is one. Opening such a link reaches
// what it stands for; reading it gives only a description.
bool onProcessFiles(const std::string& folder) {
  struct statfs fs {};
  return ::statfs(folder.c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

Target resolve(const std::string& path) {
  Target t;
  if (path.empty()) {
    t.error = ENOENT;
    return t;
  }
  std::string current = path;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0) {
      if (errno != ENOENT) {
        t.error = errno;
        return t;
      }
      t.path = current;  // a new file; whether its folder takes one shows when it is created
      return t;
    }
    if (S_ISLNK(st.st_mode)) {
      const std::string folder = folderOf(current);
      if (onProcessFiles(folder)) {
        t.way = Way::IN_PLACE;
        t.path = current;
        return t;
      }
      if (hops == LINK_HOPS) {
        t.error = ELOOP;
        return t;
      }
      std::vector<char> link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
      const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
      if (n < 0 || static_cast<std::size_t>(n) >= link.size()) {
        t.error = n < 0 ? errno : ENAMETOOLONG;
        return t;
      }
      const std::string to(link.data(), static_cast<std::size_t>(n));
      current = !to.empty() && to[0] == '/' ? to : folder + "/" + to;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      t.error = EISDIR;
    } else {
      t.way = S_ISREG(st.st_mode) ? Way::REPLACE : Way::IN_PLACE;
      t.path = current;
    }
    return t;
  }
}

// Read where the system tells it, since asking umask() for it means setting
// it for a moment, for every thread of the process.
mode_t creationMask() {
  if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status) != nullptr)
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask);
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

int writeAll(int fd, const std::string& content) {
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

// A name no one else can have taken, beside the file it will become, so the
// rename stays within one file system. Created here, never followed.
int createTemporary(const std::string& target, std::string& name) {
  // Room for the dot and the six letters within the longest name a folder holds.
  name = folderOf(target) + "/." + baseOf(target).substr(0, 200) + ".XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -errno;
  // mkstemp makes it 0600; a new file gets what the umask leaves of 0666.
  if (::fchmod(fd, 0666 & ~creationMask()) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(name.c_str());
    return -error;
  }
  return fd;
}

int replace(const std::string& target, const std::string& content) {
  std::string name;
  const int fd = createTemporary(target, name);
  if (fd < 0) return -fd;
  int error = writeAll(fd, content);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(name.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(name.c_str());
  return error;
}

bool sameFile(const struct stat& a, int fd) {
  struct stat b {};
  return ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int writeInPlace(const std::string& path, const std::string& content) {
  int fd;
  do fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // A file that is also our standard output or error (--csv /dev/stdout >
    // file) goes on where that stream is, after what it has written.
    for (std::FILE* stream : {stdout, stderr}) {
      const int streamFd = ::fileno(stream);
      if (streamFd < 0 || !sameFile(st, streamFd)) continue;
      ::close(fd);
      if (std::fflush(stream) != 0) return errno;
      return writeAll(streamFd, content);
    }
    if (::ftruncate(fd, 0) != 0) {
      const int error = errno;
      ::close(fd);
      return error;
    }
  }
  int error = writeAll(fd, content);
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  return error;
}

}  // namespace

int checkOutput(const std::string& path) {
  const Target t = resolve(path);
  if (t.error != 0) return t.error;
  if (t.way == Way::IN_PLACE) return ::access(t.path.c_str(), W_OK) == 0 ? 0 : errno;
  std::string name;
  const int fd = createTemporary(t.path, name);
  if (fd < 0) return -fd;
  ::close(fd);
  ::unlink(name.c_str());
  return 0;
}

int writeOutput(const std::string& path, const std::string& content) {
  const Target t = resolve(path);
  if (t.error != 0) return t.error;
  return t.way == Way::IN_PLACE ? writeInPlace(t.path, content) : replace(t.path, content);
}

void holdClosedStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = ::open("/dev/null", O_RDONLY);
    if (held >= 0 && held != fd) ::close(held);
  }
}

bool outputLost(const char* lead) {
  const bool outLost = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  const bool errLost = std::fflush(stderr) != 0 || std::ferror(stderr) != 0;
  if (!outLost && !errLost) return false;
  const char* streams = !errLost  ? msg::driver::standardOutput
                        : !outLost ? msg::driver::standardError
                                   : msg::driver::bothStreams;
  std::fputs(lead, stderr);
  std::fprintf(stderr, msg::driver::outputLost, streams);
  std::fflush(stderr);
  return true;
}

}  // namespace korvo::tools
