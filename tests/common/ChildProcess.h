// SPDX-License-Identifier: MIT
#pragma once
// A program run by a test while the test goes on: its standard output read as
// it comes, its exit seen without waiting, and a stop that always ends it.
// The child gets a process group of its own (a stop ends whatever it started)
// and dies with the test process, so a crashed test leaves nothing running.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace xp::test {

struct ChildOptions {
  std::vector<std::string> argv;  // argv[0] is a path or a name looked up in PATH
  // Changes to the test's environment: a value sets the variable, none removes it.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  std::filesystem::path workdir;  // empty: the test's own
  std::filesystem::path stderrFile;  // empty: /dev/null
  int inheritFd = -1;  // one more descriptor the child keeps, under the same number
};

// Polls `done` every few milliseconds until it holds or `timeout` has passed.
template <class Pred>
bool WaitUntil(Pred&& done, std::chrono::milliseconds timeout, std::chrono::milliseconds step = std::chrono::milliseconds(10)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(step);
  }
}

class ChildProcess {
 public:
  explicit ChildProcess(const ChildOptions& o) { Start(o); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { Stop(); }

  bool Started() const { return pid_ > 0; }
  const std::string& StartError() const { return error_; }
  pid_t Pid() const { return pid_; }

  // Reads what the child has written, waiting up to `wait` for the first bytes.
  void Pump(std::chrono::milliseconds wait = std::chrono::milliseconds(0)) {
    while (out_ >= 0) {
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return;
      wait = std::chrono::milliseconds(0);
      char buf[4096];
      const ssize_t n = ::read(out_, buf, sizeof buf);
      if (n > 0) {
        text_.append(buf, static_cast<size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        ::close(out_);
        out_ = -1;
      }
    }
  }
  // Everything read so far, and its complete lines.
  const std::string& Out() const { return text_; }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t nl; (nl = text_.find('\n', from)) != std::string::npos; from = nl + 1)
      lines.push_back(text_.substr(from, nl - from));
    return lines;
  }
  bool HasLine(const std::string& line) const {
    for (const std::string& l : Lines())
      if (l == line) return true;
    return false;
  }
  // True once the line has come; false after `timeout` or when the child
  // ended without writing it.
  bool WaitForLine(const std::string& line, std::chrono::milliseconds timeout) {
    WaitUntil([&] { return Pump(), HasLine(line) || Exited(); }, timeout);
    Pump();
    return HasLine(line);
  }

  // The exit status once the child has ended (128 + n for signal n); the
  // child stays a zombie until Stop, so its process group cannot be reused.
  std::optional<int> Status() {
    if (!status_ && pid_ > 0) {
      siginfo_t si{};
      if (::waitid(P_PID, static_cast<id_t>(pid_), &si, WEXITED | WNOHANG | WNOWAIT) == 0 && si.si_pid == pid_)
        status_ = si.si_code == CLD_EXITED ? si.si_status : 128 + si.si_status;
    }
    return status_;
  }
  bool Exited() { return Status().has_value(); }
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout) {
    WaitUntil([&] { return Pump(), Exited(); }, timeout);
    return Status();
  }
  void Signal(int sig) {
    if (pid_ > 0 && !reaped_) ::kill(pid_, sig);
  }

  // SIGTERM to the group, `grace` to end, then SIGKILL; reaps the child.
  // Returns its status.
  std::optional<int> Stop(std::chrono::milliseconds grace = std::chrono::seconds(10)) {
    if (pid_ <= 0 || reaped_) return status_;
    if (!Exited()) {
      ::kill(-pid_, SIGTERM);
      WaitForExit(grace);
    }
    ::kill(-pid_, SIGKILL);  // the child if it would not go, and whatever it left in its group
    int st = 0;
    while (::waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    if (!status_) status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    Pump();
    if (out_ >= 0) ::close(out_);
    out_ = -1;
    return status_;
  }

 private:
  static std::string FindProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t from = 0; from <= dirs.size();) {
      size_t colon = dirs.find(':', from);
      if (colon == std::string::npos) colon = dirs.size();
      const std::string candidate = dirs.substr(from, colon - from) + "/" + name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
      from = colon + 1;
    }
    return {};
  }

  void Start(const ChildOptions& o) {
    if (o.argv.empty()) return void(error_ = "no program");
    const std::string program = FindProgram(o.argv[0]);
    if (program.empty()) return void(error_ = o.argv[0] + ": not found");
    // Everything the child needs is made before the fork: after it, only
    // system calls.
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      bool changed = false;
      for (const auto& [key, value] : o.env) changed = changed || key == name;
      if (!changed) envText.push_back(entry);
    }
    for (const auto& [key, value] : o.env)
      if (value) envText.push_back(key + "=" + *value);
    std::vector<char*> argv, envp;
    for (const std::string& a : o.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string workdir = o.workdir.string();
    const std::string errPath = o.stderrFile.empty() ? "/dev/null" : o.stderrFile.string();

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return void(error_ = "pipe failed");
    const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int nullFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (errFd < 0 || nullFd < 0) {
      for (int fd : {pipeFds[0], pipeFds[1], errFd, nullFd})
        if (fd >= 0) ::close(fd);
      return void(error_ = "cannot open " + errPath);
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setpgid(0, 0);
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);  // the test is already gone
      ::dup2(nullFd, 0);
      ::dup2(pipeFds[1], 1);
      ::dup2(errFd, 2);
      if (o.inheritFd >= 0) ::fcntl(o.inheritFd, F_SETFD, 0);
      if (!workdir.empty() && ::chdir(workdir.c_str()) != 0) ::_exit(127);
      ::execve(program.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(pipeFds[1]);
    ::close(errFd);
    ::close(nullFd);
    if (pid < 0) {
      ::close(pipeFds[0]);
      return void(error_ = "fork failed");
    }
    ::setpgid(pid, pid);  // also here, so a stop right after the start reaches the group
    pid_ = pid;
    out_ = pipeFds[0];
    ::fcntl(out_, F_SETFL, O_NONBLOCK);
  }

  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
  std::optional<int> status_;
  std::string text_;
  std::string error_;
};

}  // namespace xp::test
