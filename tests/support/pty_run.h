// The programs on a real terminal: a pseudo-terminal whose slave side the program runs on
// while the test reads what it draws from the master and types keys into it.
#pragma once
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_ui.h"

// A program of the build (tomosu unless `argv` names another, with its arguments after it)
// in the current directory on a pseudo-terminal of the given size.
struct PtyRun {
  int master = -1;
  pid_t pid = -1;
  std::string out;

  // frames: TOMOSU_FRAMES ("" leaves it unset: the program measures the terminal).
  PtyRun(int rows, int cols, const char* term = "xterm", const char* frames = "unicode",
         std::vector<std::string> argv = {"tomosu"}) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
      setenv("TERM", term, 1);
      setenv("LANG", "C.UTF-8", 1);
      if (*frames) setenv("TOMOSU_FRAMES", frames, 1);  // no width measurement
      else unsetenv("TOMOSU_FRAMES");
      const std::string program = std::string(TOMOSU_BIN_DIR) + "/" + argv.front();
      std::vector<char*> words;
      for (std::string& w : argv) words.push_back(w.data());
      words.push_back(nullptr);
      execv(program.c_str(), words.data());
      _exit(127);
    }
  }
  ~PtyRun() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
  }
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  // Reads until `text` has come after what was read before (true) or the time is up.
  bool ReadUntil(const std::string& text, int ms = 3000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    size_t from = out.size();
    while (out.find(text, from) == std::string::npos) {
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      until - std::chrono::steady_clock::now()).count());
      if (left <= 0) return false;
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) return false;
      char buf[4096];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) return false;
      out.append(buf, static_cast<size_t>(n));
    }
    return true;
  }
  void Send(const std::string& bytes) {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  int Wait() {
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return status;
  }
  // Waits at most ms for the program to end, reading what it still draws meanwhile (a
  // program writing into a full terminal would never end); false when it is still running.
  bool WaitFor(int& status, int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return true;
      }
      if (std::chrono::steady_clock::now() >= until) return false;
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 10) > 0) {
        char buf[4096];
        ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) out.append(buf, static_cast<size_t>(n));
      }
    }
  }
};

// A fresh directory holding the demo cards.
struct DemoDir {
  TempDir dir;
  DemoDir() { EXPECT_EQ(std::system((std::string(TOMOSU_BIN_DIR) + "/mkdemo . >/dev/null").c_str()), 0); }
};
