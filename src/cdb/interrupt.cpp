// cdb/interrupt.cpp - SIGINT while a person debugs at a terminal.
#include "cdb/interrupt.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace korvo::cdb {
namespace {

// Static and trivially destructible: the handler may set it at any moment.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
bool armed = false;
struct sigaction previous = {};
// A second descriptor of the terminal that never blocks on a read (its own
// file description: standard input's flags, shared with the shell, stay as
// they are); -1 when it cannot be opened.
int typing = -1;
// Inside a PromptScope: the mask found there, less SIGINT, for the wait.
bool promptHeld = false;
sigset_t promptMask;
// Bytes a read brought beyond a line end (a terminal not in line mode).
std::string typedAhead;

void onInterrupt(int) { interrupted.store(true, std::memory_order_relaxed); }

}  // namespace

InterruptScope::InterruptScope(bool session) {
#if defined(__EMSCRIPTEN__)
  // The browser's build reads no terminal and has no signals to take.
  (void)session;
  return;
#endif
  if (!session || armed || isatty(STDIN_FILENO) != 1) return;
  struct sigaction found = {};
  if (sigaction(SIGINT, nullptr, &found) != 0) return;
  // Started with Ctrl-C ignored (as by nohup): it stays ignored.
  if ((found.sa_flags & SA_SIGINFO) == 0 && found.sa_handler == SIG_IGN) return;
  char name[PATH_MAX];
  if (ttyname_r(STDIN_FILENO, name, sizeof name) != 0) return;
  typing = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (typing < 0) return;
  struct sigaction action = {};
  action.sa_handler = onInterrupt;
  // Output and the battle's system calls go on; the prompt's wait is broken
  // off all the same (ppoll is never restarted).
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  interrupted.store(false);
  if (sigaction(SIGINT, &action, nullptr) != 0) {
    close(typing);
    typing = -1;
    return;
  }
  previous = found;
  typedAhead.clear();
  armed = armed_ = true;
}

InterruptScope::~InterruptScope() {
  if (!armed_) return;
  sigaction(SIGINT, &previous, nullptr);
  close(typing);
  typing = -1;
  armed = armed_ = false;
  interrupted.store(false);
}

const std::atomic<bool>* InterruptScope::flag() const { return armed_ ? &interrupted : nullptr; }

bool takeInterrupt() {
  if (!armed) return false;
  return interrupted.exchange(false, std::memory_order_relaxed);
}

bool typingWatched() { return armed; }

PromptScope::PromptScope() {
  if (!armed) return;
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGINT);
  if (pthread_sigmask(SIG_BLOCK, &block, &before_) != 0) return;
  promptMask = before_;
  sigdelset(&promptMask, SIGINT);
  promptHeld = held_ = true;
}

PromptScope::~PromptScope() {
  if (!held_) return;
  promptHeld = false;
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

ssize_t readTyped(char* buffer, size_t size) {
#if defined(__EMSCRIPTEN__)
  // No session is armed there (see InterruptScope), and it has no ppoll.
  return read(STDIN_FILENO, buffer, size);
#else
  if (!promptHeld) return read(STDIN_FILENO, buffer, size);
  for (;;) {
    if (takeInterrupt()) return TYPING_BROKEN;
    pollfd input{typing, POLLIN, 0};
    // SIGINT is let through only for the wait itself.
    const int ready = ppoll(&input, 1, nullptr, &promptMask);
    if (ready < 0 && errno != EINTR) return -1;
    if (ready <= 0) continue;
    const ssize_t n = read(typing, buffer, size);
    if (n >= 0) return n;
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
  }
#endif
}

TypedLine readTypedLine(std::string& line) {
  line.clear();
  for (;;) {
    const size_t end = typedAhead.find('\n');
    if (end != std::string::npos) {
      line.append(typedAhead, 0, end + 1);
      typedAhead.erase(0, end + 1);
      return TYPED_LINE;
    }
    char buffer[512];
    const ssize_t n = readTyped(buffer, sizeof buffer);
    if (n == TYPING_BROKEN) {
      typedAhead.clear();  // the terminal has dropped its input too
      line.clear();
      return TYPED_BROKEN;
    }
    if (n <= 0) {
      line.swap(typedAhead);
      typedAhead.clear();
      return line.empty() ? TYPED_END : TYPED_LINE;
    }
    typedAhead.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace korvo::cdb
