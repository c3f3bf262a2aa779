// cdb/interrupt.h - Ctrl-C in a debugging session at a terminal: it stops the
// battle before the next instruction, or ends a running chain, and brings
// back the prompt; at the prompt it starts the line anew. Outside such a
// session (standard input no terminal, or no debugger) SIGINT keeps the
// effect it had when korvo started.
#pragma once
#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <string>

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
// Whether an armed scope reads what is typed at the terminal through
// readTyped and readTypedLine.
bool typingWatched();

// While a line is read at the prompt, SIGINT is held back everywhere but in
// the wait for a key, so that it can never come between a look at the flag
// and the wait, where it would be missed until the next line.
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

// Inside a PromptScope: reads what is typed at standard input, at most size
// bytes. Returns the count (0 at the end of input), -1 on an error, or
// TYPING_BROKEN when Ctrl-C came first (and is taken). Ctrl-C also empties
// the terminal's input, so a key seen waiting may be gone when it is read:
// the read never blocks, it waits again.
inline constexpr ssize_t TYPING_BROKEN = -2;
ssize_t readTyped(char* buffer, size_t size);

// One line through readTyped, with its line end if it had one.
enum TypedLine { TYPED_LINE, TYPED_END, TYPED_BROKEN };
TypedLine readTypedLine(std::string& line);

}  // namespace korvo::cdb
