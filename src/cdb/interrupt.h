// cdb/interrupt.h - Ctrl-C in a debugging session at a terminal: it stops the
// battle before the next instruction, or ends a running chain, and brings
// back the prompt; at the prompt it draws the prompt anew. Outside such a
// session (standard input no terminal, or no debugger) SIGINT keeps the
// effect it had when korvo started.
#pragma once
#include <signal.h>

#include <atomic>

namespace korvo::cdb {

// Takes SIGINT over for its lifetime when session is true, standard input is
// a terminal and SIGINT is not ignored; gives back the action it found.
class InterruptScope {
 public:
  explicit InterruptScope(bool session);
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;
  // The flag the battle looks at; null when the scope took nothing over.
  const std::atomic<bool>* flag() const;

 private:
  bool armed_ = false;
};

// Whether Ctrl-C has come since the last call; clears it. Always false
// without an armed scope.
bool takeInterrupt();

// While a line is read at the prompt, SIGINT is held back everywhere but in
// waitForTyping, so that it can never come between a look at the flag and
// the wait for a key, where it would be missed until the next line.
class PromptScope {
 public:
  PromptScope();
  ~PromptScope();
  PromptScope(const PromptScope&) = delete;
  PromptScope& operator=(const PromptScope&) = delete;

 private:
  bool held_ = false;
  sigset_t before_;
};

// Inside a PromptScope: waits until standard input can be read. false: Ctrl-C
// came first (and is taken). Without an armed scope it returns true at once.
bool waitForTyping();

}  // namespace korvo::cdb
