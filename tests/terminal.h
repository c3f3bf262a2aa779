// tests/terminal.h - a program run on a pseudo-terminal: the test types as a
// person would and reads what the screen shows. Every wait is bounded, so a
// program that stops answering fails the test instead of hanging it; the
// bounds are generous (a loaded machine may be slow, and a wait that is met
// ends at once).
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace korvo::testing_terminal {

// What a test that cannot have a terminal says when it skips.
inline constexpr char noTerminal[] =
    "this system gives no pseudo-terminal (posix_openpt, grantpt or fork failed)";
inline constexpr char noTerminalEnd[] = "the pseudo-terminal's other end cannot be opened here";

struct Launch {
  std::string folder;             // the working directory, and HOME: a test never touches the real home
  std::vector<std::string> args;  // after the program's name
  std::string stdoutFile;         // not empty: standard output goes to this file, not the terminal
  int input = -1;                 // not -1: standard input is this descriptor (a pipe's end), not the terminal
};

class Terminal {
 public:
  ~Terminal() {
    if (child_ > 0 && !exited_) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  // false: this system gives no pseudo-terminal. The child exits with 126
  // when it cannot open the terminal's other end.
  bool start(const char* program, const Launch& launch) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
    const char* slaveName = ptsname(master_);
    if (slaveName == nullptr) return false;
    const std::string slavePath = slaveName;
    slavePath_ = slavePath;
    child_ = fork();
    if (child_ < 0) return false;
    if (child_ == 0) {
      setsid();
      const int slave = open(slavePath.c_str(), O_RDWR);
      if (slave < 0) _exit(126);
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, 0);
      dup2(slave, 1);
      dup2(slave, 2);
      if (slave > 2) close(slave);
      if (chdir(launch.folder.c_str()) != 0) _exit(126);
      if (launch.input >= 0) {
        dup2(launch.input, 0);
        close(launch.input);
      }
      if (!launch.stdoutFile.empty()) {
        const int out = open(launch.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0) _exit(126);
        dup2(out, 1);
        close(out);
      }
      setenv("HOME", launch.folder.c_str(), 1);
      setenv("TERM", "xterm", 1);
      std::vector<char*> argv{const_cast<char*>(program)};
      for (const std::string& arg : launch.args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(program, argv.data());
      _exit(127);
    }
    return true;
  }

  // Reads until text shows up after everything earlier waits consumed, for at
  // most `seconds`. Returns what was shown before it.
  bool waitFor(const std::string& text, std::string* before = nullptr, int seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      const size_t at = screen_.find(text, consumed_);
      if (at != std::string::npos) {
        if (before != nullptr) *before = screen_.substr(consumed_, at - consumed_);
        consumed_ = at + text.size();
        return true;
      }
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (!readScreen(100)) return false;  // the program has gone
    }
  }

  // Waits until the program has taken the terminal out of line mode, as a
  // line editor does while it reads keys. A prompt can show before that, and
  // in line mode the terminal itself takes some keys (Ctrl-R redraws the
  // line there): a test that types such keys waits for this first.
  bool waitForKeyMode(int seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      const int slave = open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
      termios mode{};
      const bool keys = slave >= 0 && tcgetattr(slave, &mode) == 0 && (mode.c_lflag & ICANON) == 0;
      if (slave >= 0) close(slave);
      if (keys) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (!readScreen(20)) return false;
    }
  }

  void type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // The exit status, or -1 when the program is still running after `seconds`.
  int exitStatus(int seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      // Keep the terminal drained so that the program never blocks on output.
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        char buffer[4096];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) screen_.append(buffer, static_cast<size_t>(n));
      }
      int status = 0;
      if (waitpid(child_, &status, WNOHANG) == child_) {
        exited_ = true;
        if (WIFSIGNALED(status)) signal_ = WTERMSIG(status);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
      }
    }
    return -1;
  }

  const std::string& screen() const { return screen_; }
  // The signal that ended the program, once exitStatus has seen it end; 0 for an exit.
  int endingSignal() const { return signal_; }
  // A signal from outside, as another process would send it (not through the terminal).
  void sendSignal(int number) { ASSERT_EQ(kill(child_, number), 0); }

 private:
  // Takes what the program shows within `milliseconds`; false once it has gone.
  bool readScreen(int milliseconds) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, milliseconds) <= 0) return true;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    screen_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  std::string slavePath_;
  int master_ = -1;
  pid_t child_ = -1;
  bool exited_ = false;
  int signal_ = 0;
  std::string screen_;
  size_t consumed_ = 0;
};

}  // namespace korvo::testing_terminal
