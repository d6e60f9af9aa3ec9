/*
 * Starts programs directly, passes addresses, documents and folders to xdg-open, and reports the
 * outcome as a numeric result. ShellExecuteA checks its arguments and picks the route from the
 * scheme, file mode and parameters; Spawn then launches the process and records its pid in one
 * static list. ReapShellChildren empties that list, and ShellExecuteA calls it first so that ended
 * children do not pile up as zombies. The list has no lock, so calls that use it must not overlap.
 */
#include "xpPicture/platform/os/Shell.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "xpPicture/platform/runtime/Text.h"

extern char** environ;

namespace xp::platform {
namespace {

std::vector<pid_t>& Children() {
  static std::vector<pid_t> c;
  return c;
}

// "scheme:" as an address has it: a letter, then letters, digits, + - .
bool HasScheme(const std::string& s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  for (size_t i = 1; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ':') return i > 1;  // one letter would be a drive, not a scheme
    // A slash ends the search, so "dir/a:b" is a file name, while "mailto:x" reaches its colon and
    // counts as an address.
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

int32_t ResultOf(int err) {
  switch (err) {
    case 0: return kShellExecuteOk;
    case ENOENT: return SE_ERR_FNF;
    case ENOTDIR: return SE_ERR_PNF;
    case EACCES:
    case EPERM: return SE_ERR_ACCESSDENIED;
    case ENOMEM: return SE_ERR_OOM;
    default: return SE_ERR_NOASSOC;
  }
}

int32_t Spawn(bool searchPath, const std::string& program, const std::vector<std::string>& args,
              const std::string& directory) {
  // The pointers refer to the strings in args, which must therefore stay unchanged until the spawn
  // call returns.
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return SE_ERR_OOM;
  // The folder change happens in the child only; the caller's working directory stays as it is.
  if (!directory.empty() && posix_spawn_file_actions_addchdir_np(&actions, directory.c_str()) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return SE_ERR_OOM;
  }
  pid_t pid = 0;
  const int rc = searchPath ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                            : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The spawn functions return the error number itself, so errno is not consulted here.
  if (rc != 0) return ResultOf(rc);
  Children().push_back(pid);
  return kShellExecuteOk;
}

}  // namespace

int32_t ShellExecuteA(HWND, const std::string& lpOperation, const std::string& lpFile,
                      const std::string& lpParameters, const std::string& lpDirectory, int32_t) noexcept {
  try {
    ReapShellChildren();
    if (!lpOperation.empty() && !rt::IEquals(lpOperation, "open")) return SE_ERR_NOASSOC;
    // An embedded NUL would cut the name short in c_str() and open a different file.
    if (lpFile.empty() || lpFile.find('\0') != std::string::npos) return SE_ERR_FNF;
    if (!lpDirectory.empty()) {
      struct stat dir {};
      if (::stat(lpDirectory.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode)) return SE_ERR_PNF;
    }

    if (HasScheme(lpFile)) return Spawn(true, "xdg-open", {"xdg-open", lpFile}, lpDirectory);

    struct stat st {};
    if (::stat(lpFile.c_str(), &st) != 0) return ResultOf(errno);
    // Relative names mean the caller's folder, also when the process starts in another.
    std::string file = lpFile;
    if (file[0] != '/') {
      char cwd[4096];
      if (!::getcwd(cwd, sizeof cwd)) return SE_ERR_PNF;
      file = std::string(cwd) + "/" + file;
    }
    // Folders usually carry the execute bit too, hence the test for a regular file.
    if (S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0) {
      std::vector<std::string> args{file};
      // Passed unsplit: "a b" arrives as one argument, spaces included.
      if (!lpParameters.empty()) args.push_back(lpParameters);
      return Spawn(false, file, args, lpDirectory);
    }
    // Parameters are for programs; a document never takes them, so a program
    // that may not run is not handed to a document handler instead.
    if (!lpParameters.empty()) return SE_ERR_ACCESSDENIED;
    // A document or folder: its handler opens it.
    return Spawn(true, "xdg-open", {"xdg-open", file}, lpDirectory);
  } catch (...) {
    return SE_ERR_OOM;
  }
}

bool ReapShellChildren(int32_t timeoutMs) noexcept {
  auto& children = Children();
  // A negative timeout counts as zero, which still gives one full pass.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    for (size_t i = 0; i < children.size();) {
      int status = 0;
      const pid_t r = ::waitpid(children[i], &status, WNOHANG);
      // ECHILD means the pid is no longer ours to wait for, so it is dropped too. Erasing moves
      // the next pid to index i, so i advances only past a kept one.
      if (r == children[i] || (r < 0 && errno == ECHILD)) children.erase(children.begin() + static_cast<long>(i));
      else ++i;
    }
    if (children.empty() || std::chrono::steady_clock::now() >= end) return children.empty();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace xp::platform
