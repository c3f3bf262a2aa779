// hill/keep/replay.cpp - korvo-view run on a stored pair.
#include "hill/keep/replay.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

// Makes a replay page by running a viewer program on two warriors' sources and reading back the
// file it writes. makeReplay writes the sources into a new temporary folder, turns the order into
// a command line, starts the viewer, polls until it ends or time runs out, and then loads the page
// into its result. Once the folder exists, every return removes it and its known files.
// viewBesideThisProgram yields a path fit to be the `view` argument, or an empty string.
extern char** environ;

namespace korvo::hill::keep {

namespace {

// The settings as korvo's options, each given once (flags toggle).
std::vector<std::string> optionsOf(const Settings& s) {
  std::vector<std::string> out = {"-r", std::to_string(s.ROUNDS),       "-s", std::to_string(s.CORESIZE),
                                  "-c", std::to_string(s.MAXCYCLES),    "-p", std::to_string(s.MAXPROCESSES),
                                  "-l", std::to_string(s.MAXLENGTH),    "-d", std::to_string(s.MINDISTANCE),
                                  "-S", std::to_string(s.PSPACESIZE)};
  // A flag is added only when its setting is on; since flags toggle, a repeat would turn it off
  // again.
  if (s.icws88 != 0) out.push_back("-8");
  if (s.extendedDialect != 0) out.push_back("-x");
  if (s.fixedSeries != 0) out.push_back("-f");
  // Zero means no fixed position, so -F is left out; 4000 adds the two words -F and 4000.
  if (s.fixedPosition != 0) {
    out.push_back("-F");
    out.push_back(std::to_string(s.fixedPosition));
  }
  return out;
}

bool writeNew(const std::string& path, const std::string& text) {
  // O_EXCL makes this fail if the name already exists, so nothing is overwritten, and 0600 keeps
  // the source to this user.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    // A write may take only part of the text, so the loop goes on from `done`; an interrupted call
    // is simply repeated.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // Closing can report a write error that came late, so its result counts too.
  return ::close(fd) == 0;
}

// The whole file when it is a regular file of at most `limit` bytes.
enum class Read { ok, tooLarge, failed };
Read readAtMost(const std::string& path, std::size_t limit, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Read::failed;
  struct stat st {};
  // The check is made on the open descriptor, so it is about the very file that gets read, even if
  // the path changes meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Read::failed;
  }
  // A file of exactly `limit` bytes is still accepted.
  if (static_cast<uint64_t>(st.st_size) > limit) {
    ::close(fd);
    return Read::tooLarge;
  }
  // The buffer is fixed at the size just checked, so a file that grows afterwards can't push the
  // result past the limit.
  out.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  out.resize(done);
  return Read::ok;
}

}  // namespace

std::string viewBesideThisProgram() {
  char self[4096];
  // readlink adds no terminator, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  std::string path(self, static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  // The slash is kept: /opt/bin/korvo-hill gives /opt/bin/korvo-view.
  path = path.substr(0, slash + 1) + "korvo-view";
  return ::access(path.c_str(), X_OK) == 0 ? path : "";
}

// On failure the reason goes into `error` and `kind` stays as Replayed sets it; running over
// `seconds` or `pageLimit` is told by `kind` alone.
Replayed makeReplay(const ReplayOrder& order, const std::string& view, int seconds, std::size_t pageLimit) {
  Replayed out;
  const char* tmp = std::getenv("TMPDIR");
  // TMPDIR counts only when it is an absolute path. mkdtemp overwrites the X's in place, so the
  // string must be writable, and the paths below must be built after that call.
  std::string folder = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/korvo-replay-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) {
    out.error = "cannot make a folder for a replay: " + std::string(std::strerror(errno));
    return out;
  }
  const std::string first = folder + "/first.red", second = folder + "/second.red", page = folder + "/page.html",
                    errors = folder + "/errors";
  // The files go first, since rmdir removes only an empty folder. A file that was never made just
  // fails to unlink, which is harmless.
  struct Cleanup {
    std::vector<std::string> files;
    std::string folder;
    ~Cleanup() {
      for (const std::string& f : files) ::unlink(f.c_str());
      ::rmdir(folder.c_str());
    }
  } cleanup{{first, second, page, errors}, folder};
  if (!writeNew(first, order.first) || !writeNew(second, order.second)) {
    out.error = "cannot write a replay's sources: " + std::string(std::strerror(errno));
    return out;
  }
  std::vector<std::string> words = {view};
  for (std::string& w : optionsOf(order.settings)) words.push_back(std::move(w));
  if (order.seed) {
    words.push_back("--seed");
    words.push_back(std::to_string(*order.seed));
  }
  words.insert(words.end(), {"--round", std::to_string(order.round)});
  if (order.hideCode) words.push_back("--hide-code");
  words.insert(words.end(), {"--output", page, first, second});
  // These pointers lead into `words`, which must not change from here until the spawn.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The viewer's error output is kept in a file, to be quoted if it fails.
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  // The server's own handlers and mask are not the replay's.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  // Without these flags the mask and default signals set above would be ignored.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, view.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns its error number, so that is what strerror gets, not errno.
  if (spawned != 0) {
    out.error = "cannot run " + view + ": " + std::strerror(spawned);
    return out;
  }
  // A round of the hill's length is a bounded wait; a stuck one is ended.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  for (;;) {
    // WNOHANG returns 0 while the viewer still runs; the loop then checks the deadline and sleeps
    // 10 ms.
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) {
      out.error = "lost the replay's process: " + std::string(std::strerror(errno));
      return out;
    }
    if (std::chrono::steady_clock::now() >= until) {
      ::kill(child, SIGKILL);
      // Waiting after the kill leaves no zombie and ensures the viewer has ended before its folder
      // is removed.
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      out.kind = Replayed::Kind::tooLong;
      return out;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string said;
    if (const int fd = ::open(errors.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); fd >= 0) {
      // At most 2000 bytes of the error output go into the message.
      char head[2000];
      const ssize_t n = ::read(fd, head, sizeof head);
      if (n > 0) said.assign(head, static_cast<std::size_t>(n));
      ::close(fd);
    }
    // Death by a signal is shown the way shells do, as 128 plus its number: signal 9 gives 137.
    out.error = view + " failed on a stored pair (status " +
                std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) + "): " + said;
    return out;
  }
  switch (readAtMost(page, pageLimit, out.page)) {
    case Read::ok: out.kind = Replayed::Kind::made; break;
    // A page over the limit shares its kind with a run that took too long.
    case Read::tooLarge: out.kind = Replayed::Kind::tooLong; break;
    case Read::failed: out.error = "cannot read the replay's page"; break;
  }
  return out;
}

}  // namespace korvo::hill::keep
