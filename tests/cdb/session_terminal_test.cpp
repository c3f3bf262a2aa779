// A real session at a terminal: korvo runs on a pseudo-terminal, and the test
// types as a person would and reads what the screen shows. Every wait is
// bounded, so a program that stops answering fails the test instead of
// hanging it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class Terminal {
 public:
  ~Terminal() {
    if (child_ > 0 && !exited_) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  // false: this system gives no pseudo-terminal.
  bool start(const std::string& folder, const char* program, const char* warrior) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
    const char* slaveName = ptsname(master_);
    if (slaveName == nullptr) return false;
    const std::string slavePath = slaveName;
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
      if (chdir(folder.c_str()) != 0) _exit(126);
      execl(program, program, "-e", warrior, static_cast<char*>(nullptr));
      _exit(127);
    }
    return true;
  }

  // Reads until text shows up after everything earlier waits consumed, for at
  // most ten seconds. Returns what was shown up to and including it.
  bool waitFor(const std::string& text, std::string* before = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      const size_t at = screen_.find(text, consumed_);
      if (at != std::string::npos) {
        if (before != nullptr) *before = screen_.substr(consumed_, at - consumed_);
        consumed_ = at + text.size();
        return true;
      }
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return false;  // the program has gone
      screen_.append(buffer, static_cast<size_t>(n));
    }
  }

  void type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // The exit status, or -1 when the program is still running after ten seconds.
  int exitStatus() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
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
        return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
      }
    }
    return -1;
  }

  const std::string& screen() const { return screen_; }

 private:
  int master_ = -1;
  pid_t child_ = -1;
  bool exited_ = false;
  std::string screen_;
  size_t consumed_ = 0;
};

TEST(TerminalSession, PromptStepPagePromptAndQuit) {
  char pattern[] = "/tmp/korvo-terminal-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  std::FILE* file = std::fopen((folder + "/imp.red").c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs(";redcode\n;name Imp\n;author Tester\n;assert 1\nimp mov 0, 1\nend imp\n", file);
  std::fclose(file);

  {
    Terminal terminal;
    if (!terminal.start(folder, KORVO_BINARY, "imp.red")) GTEST_SKIP() << "this system gives no pseudo-terminal (posix_openpt, grantpt or fork failed)";
    std::string shown;
    if (!terminal.waitFor("(cdb) ", &shown)) {
      // 126: the child could not open the terminal's other end.
      if (terminal.exitStatus() == 126) GTEST_SKIP() << "the pseudo-terminal's other end cannot be opened here";
      FAIL() << terminal.screen();
    }
    EXPECT_NE(shown.find("00000   MOV.I  $     0, $     1"), std::string::npos) << shown;

    terminal.type("step\n");  // the terminal echoes what is typed
    ASSERT_TRUE(terminal.waitFor("(cdb) ", &shown)) << terminal.screen();
    EXPECT_NE(shown.find("step"), std::string::npos) << shown;
    EXPECT_NE(shown.find("00001   MOV.I  $     0, $     1"), std::string::npos) << shown;

    // The first page holds 23 lines; cdb waits at the page prompt for an answer.
    terminal.type("list 0,30\n");
    ASSERT_TRUE(terminal.waitFor(" RET for more, q to quit, a for all ", &shown))
        << terminal.screen();
    EXPECT_NE(shown.find("00022   "), std::string::npos) << shown;
    EXPECT_EQ(shown.find("00023   "), std::string::npos) << shown;
    terminal.type("q\n");
    ASSERT_TRUE(terminal.waitFor("(cdb) ", &shown)) << terminal.screen();
    EXPECT_EQ(shown.find("00023   "), std::string::npos) << shown;

    terminal.type("quit\n");
    EXPECT_EQ(terminal.exitStatus(), 4) << terminal.screen();
  }
  EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
}

}  // namespace
