// cdb/interrupt.cpp - SIGINT while a person debugs at a terminal.
#include "cdb/interrupt.h"

#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace korvo::cdb {
namespace {

// Static and trivially destructible: the handler may set it at any moment.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
bool armed = false;
struct sigaction previous = {};
// Inside a PromptScope: the mask found there, less SIGINT, for waitForTyping.
bool promptHeld = false;
sigset_t promptMask;

void onInterrupt(int) { interrupted.store(true, std::memory_order_relaxed); }

}  // namespace

InterruptScope::InterruptScope(bool session) {
  if (!session || armed || isatty(STDIN_FILENO) != 1) return;
  struct sigaction found = {};
  if (sigaction(SIGINT, nullptr, &found) != 0) return;
  // Started with Ctrl-C ignored (as by nohup): it stays ignored.
  if ((found.sa_flags & SA_SIGINFO) == 0 && found.sa_handler == SIG_IGN) return;
  struct sigaction action = {};
  action.sa_handler = onInterrupt;
  // Output and the battle's system calls go on; the prompt's wait is broken
  // off all the same (ppoll is never restarted).
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  interrupted.store(false);
  if (sigaction(SIGINT, &action, nullptr) != 0) return;
  previous = found;
  armed = armed_ = true;
}

InterruptScope::~InterruptScope() {
  if (!armed_) return;
  sigaction(SIGINT, &previous, nullptr);
  armed = armed_ = false;
  interrupted.store(false);
}

const std::atomic<bool>* InterruptScope::flag() const { return armed_ ? &interrupted : nullptr; }

bool takeInterrupt() {
  if (!armed) return false;
  return interrupted.exchange(false, std::memory_order_relaxed);
}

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

bool waitForTyping() {
  if (!promptHeld) return true;
  for (;;) {
    if (takeInterrupt()) return false;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    // SIGINT is let through only for the wait itself.
    const int ready = ppoll(&input, 1, nullptr, &promptMask);
    if (ready > 0) return true;            // a line, its end, or an error for the reader to meet
    if (ready < 0 && errno != EINTR) return true;
  }
}

}  // namespace korvo::cdb
