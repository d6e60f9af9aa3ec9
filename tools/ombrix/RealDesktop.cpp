// SPDX-License-Identifier: MIT
// The Qt backend is loaded when a command first needs the real desktop, so
// that the tool's other commands start without Qt.
#include "RealDesktop.h"

#ifdef OMBRIX_DESKTOP_PROGRAM
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#endif
#if OMBRIX_HAVE_QT
#include <dlfcn.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "xpPicture/platform/runtime/Library.h"
#endif

namespace ombrix {

namespace {
char** g_arguments = nullptr;
}  // namespace
void KeepArguments(char** argv) { g_arguments = argv; }

#ifdef OMBRIX_DESKTOP_PROGRAM
// The desktop program by its full path beside the tool's real file (named by
// the kernel, never searched for); it takes over the process, so that the
// command's output, status and signals are its own. Back here only when it
// could not be started.
bool StartRealDesktop(std::string* why) {
  char self[PATH_MAX];
  const std::string program = realpath("/proc/self/exe", self) ? self : "";
  const size_t slash = program.rfind('/');
  std::string path;
  if (!program.empty() && program[0] == '/' && slash != std::string::npos && g_arguments && g_arguments[0]) {
    path = program.substr(0, slash + 1) + OMBRIX_DESKTOP_PROGRAM;
    std::fflush(nullptr);
    ::execv(path.c_str(), g_arguments);
  }
  if (why)
    *why = path.empty() ? "the tool's own folder is not known: no desktop program"
                        : "cannot start the desktop program " + path + ": " + std::strerror(errno);
  return false;
}
void StopRealDesktop() {}
bool RunRealDesktop(const std::function<bool()>&, uint32_t) { return false; }
bool RealDesktopStopped() { return false; }
#elif OMBRIX_HAVE_QT
namespace {

struct QtBackend {
  bool (*start)(std::string*) = nullptr;
  void (*stop)() = nullptr;
  bool (*run)(const std::function<bool()>*, uint32_t) = nullptr;
  void (*quitOnSignals)() = nullptr;
  bool (*quitRequested)() = nullptr;
};

template <class F>
bool Find(void* lib, const char* name, F& fn) {
  fn = reinterpret_cast<F>(dlsym(lib, name));
  return fn != nullptr;
}

#if defined(__SANITIZE_ADDRESS__)
// Qt's threads are detached: the last one (the bus connection's, stopped by
// Qt's own exit handlers) may still be ending when the leak checker looks at
// the threads, and reading the dynamic TLS of a thread that is going away
// crashes it. The exit waits, at most a second, until they are gone.
void WaitForOtherThreads() {
  for (int i = 0; i < 200; ++i) {
    std::error_code ec;
    size_t threads = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec))
      ++threads;
    if (ec || threads <= 1) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
#endif

// Null with the reason when the library or one of its entry points is missing.
const QtBackend* LoadQt(std::string* why) {
  static QtBackend qt;
  static bool loaded = false;
  static std::string error;
  if (!loaded) {
    loaded = true;
    // By its full path beside the library the tool was linked with: never
    // searched for (a search by name also misses the tool's own run path
    // when the sanitizers stand between the tool and the loader).
    const std::string path = xp::rt::LibraryFolder() + "/" OMBRIX_QT_LIBRARY;
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#if defined(__SANITIZE_ADDRESS__)
    // Registered before Qt makes its threads, so it runs after Qt's exit
    // handlers have stopped them.
    if (lib) std::atexit(WaitForOtherThreads);
#endif
    if (!lib) {
      const char* e = dlerror();
      error = std::string("cannot load the desktop backend: ") + (e ? e : path);
    } else if (!Find(lib, "OmbrixQtStartDesktop", qt.start) || !Find(lib, "OmbrixQtStopDesktop", qt.stop) ||
               !Find(lib, "OmbrixQtRunEventLoop", qt.run) || !Find(lib, "OmbrixQtQuitOnSignals", qt.quitOnSignals)) {
      error = std::string("the desktop backend ") + OMBRIX_QT_LIBRARY + " lacks an entry point";
      qt = {};
    } else {
      Find(lib, "OmbrixQtQuitRequested", qt.quitRequested);
    }
  }
  if (!qt.start) {
    if (why) *why = error;
    return nullptr;
  }
  return &qt;
}

}  // namespace

bool StartRealDesktop(std::string* why) {
  const QtBackend* qt = LoadQt(why);
  if (!qt || !qt->start(why)) return false;
  qt->quitOnSignals();
  return true;
}
void StopRealDesktop() {
  const QtBackend* qt = LoadQt(nullptr);
  if (!qt) return;
  // Ended by a signal: the tool is on its way out, and later ones change
  // nothing (the stop would put back their default, which ends the process
  // with their status).
  if (RealDesktopStopped()) {
    signal(SIGINT, SIG_IGN);
    signal(SIGTERM, SIG_IGN);
  }
  qt->stop();
}
namespace {
bool g_loopEndedBySignal = false;
}
bool RunRealDesktop(const std::function<bool()>& done, uint32_t milliseconds) {
  const QtBackend* qt = LoadQt(nullptr);
  const bool ran = qt && qt->run(done ? &done : nullptr, milliseconds);
  if (qt && !ran) g_loopEndedBySignal = true;
  return ran;
}
bool RealDesktopStopped() {
  const QtBackend* qt = LoadQt(nullptr);
  if (qt && qt->quitRequested) return qt->quitRequested();
  return g_loopEndedBySignal;
}
#else
bool StartRealDesktop(std::string* why) {
  if (why) *why = "this ombrix was built without a desktop backend (-DOMBRIX_QT=OFF)";
  return false;
}
void StopRealDesktop() {}
bool RunRealDesktop(const std::function<bool()>&, uint32_t) { return false; }
bool RealDesktopStopped() { return false; }
#endif

}  // namespace ombrix
