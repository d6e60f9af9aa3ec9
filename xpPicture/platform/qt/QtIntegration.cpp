// The Qt backend of the desktop core. The core keeps every window; this
// backend gives it the real clock, mirrors each visible top-level window as
// a native window (painted from the composed pixels, only where they
// changed) and feeds the native windows' input into the core's routing.
// This part starts and stops it, runs the event loops and the core's
// timers, shows message boxes and quits.
#include "xpPicture/platform/qt/QtDesktop.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QMessageBox>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <utility>
#include <unistd.h>

#include "xpPicture/platform/desktop/Desktop.h"
#include "xpPicture/platform/desktop/Timer.h"
#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/platform/qt/QtAccessible.h"
#include "xpPicture/platform/qt/QtInternal.h"

namespace xp::platform::qt {
namespace internal {
namespace {

struct IntegrationState {
  std::unique_ptr<QApplication> ownApp;  // when no application was there before
  bool running = false;
  bool quit = false;
  bool postRoutine = false;
  std::chrono::steady_clock::time_point start;
  std::unique_ptr<QTimer> timer;
  uint64_t armedDue = 0;
  MessageBoxHandler previousBox;
  std::unique_ptr<QSocketNotifier> signalNotifier;
  struct sigaction previousInt {}, previousTerm {};  // put back when the desktop stops
  bool exitWatched = false;
};

IntegrationState& I() {
  static IntegrationState s;
  return s;
}

// The signal handler only notes the signal and wakes the loop: the pipe
// never blocks it (a full pipe has told already).
int g_signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t g_signalled = 0;

void OnSignal(int) {
  const int saved = errno;
  g_signalled = 1;
  const char b = 1;
  [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &b, 1);
  errno = saved;
}

// A run of the core's timers takes at most this long before input and
// signals come in between (the rest runs right after them).
constexpr auto kTimerSlice = std::chrono::milliseconds(4);

class QtBackend : public core::Backend {
 public:
  uint64_t Now() override {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - I().start).count());
  }
  bool Presents() const override { return true; }
  void Wake() override { Schedule(); }
  void CursorPos(POINT& point) override { internal::CursorPos(point); }
  bool PointerKnown() override { return internal::PointerKnown(); }
  void ProcessEvents() override {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    core::RunTimers(Now());
    Sync();
  }
  void RunModalLoop(HWND, const std::function<bool()>& done) override {
    Sync();
    while (!done() && !I().quit) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
};

QtBackend& Backend() {
  static QtBackend backend;
  return backend;
}

void RunDueTimers() {
  const auto deadline = std::chrono::steady_clock::now() + kTimerSlice;
  core::RunTimers(Backend().Now(), {}, [deadline] { return std::chrono::steady_clock::now() >= deadline; });
  Sync();  // arms the timer again, at once if ticks are still due
}

bool DisplayConnectionLost() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  return c && xcb_connection_has_error(c) != 0;
}

// The process ends while the desktop runs: Qt ends it so when the
// connection to the display is lost (the server went, or dropped us). The
// windows and the application cannot be taken down over a dead
// connection, so they are let go as they are.
void EndingWhileRunning() {
  IntegrationState& s = I();
  if (!s.running) return;
  if (DisplayConnectionLost()) {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "%s: lost the connection to the display%s%s\n", program_invocation_short_name,
                 display ? " " : "", display ? display : "");
  }
  s.running = false;
  AbandonPresenting();
  (void)s.timer.release();
  (void)s.signalNotifier.release();
  (void)s.ownApp.release();
  core::SetBackend(nullptr);
}

int32_t ShowMessageBox(const MessageBoxRecord& box) {
  if (I().quit) return IDOK;
  QMessageBox m((box.style & MB_ICONSTOP) ? QMessageBox::Critical : QMessageBox::NoIcon,
                QString::fromStdString(box.caption), QString::fromStdString(box.text), QMessageBox::Ok);
  m.exec();
  return IDOK;
}

}  // namespace

bool Running() { return I().running; }
bool QuitAsked() { return I().quit; }

void ArmTimer() {
  IntegrationState& s = I();
  uint64_t due = 0;
  if (!core::NextTimerDue(&due)) {
    s.timer->stop();
    return;
  }
  if (s.timer->isActive() && s.armedDue == due) return;
  const uint64_t now = core::CurrentBackend().Now();
  s.armedDue = due;
  s.timer->start(static_cast<int>(std::min<uint64_t>(due > now ? due - now : 0, 1u << 30)));
}

}  // namespace internal

using namespace internal;

bool StartDesktop(std::string* why) {
  IntegrationState& s = I();
  if (s.running) return true;
  if (!qApp) {
    if (!DisplayReachable(why)) return false;
    // Whole ratios only, so that pictures scale pixel by pixel.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    static int argc = 1;
    static char name[] = "ombrix";
    static char* argv[] = {name, nullptr};
    s.ownApp = std::make_unique<QApplication>(argc, argv);
  } else if (!s.postRoutine) {
    // The application's own QApplication: the desktop stops before it goes
    // (its windows are Qt's widgets).
    s.postRoutine = true;
    qAddPostRoutine([] {
      I().postRoutine = false;
      StopDesktop();
    });
  }
  QScreen* screen = PrimaryScreen(why);
  if (!screen) {
    s.ownApp.reset();
    return false;
  }
  // After the application: the factory installed last is asked first, and
  // Qt's own for every widget comes with the application.
  InstallAccessibility();
  s.start = std::chrono::steady_clock::now();
  UseGlobalPositions(QGuiApplication::platformName() != "wayland");
  WatchNativePositions(true);
  s.quit = false;
  ApplyScreen(*screen);
  s.timer = std::make_unique<QTimer>();
  s.timer->setSingleShot(true);
  s.timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(s.timer.get(), &QTimer::timeout, RunDueTimers);
  core::SetBackend(&Backend());
  s.previousBox = SetMessageBoxHandler(ShowMessageBox);
  s.running = true;
  Schedule();
  // After the states above: an exit handler runs before what was made before it goes.
  if (!std::exchange(s.exitWatched, true)) std::atexit(EndingWhileRunning);
  return true;
}

void StopDesktop() {
  IntegrationState& s = I();
  if (!s.running) return;
  s.running = false;
  WatchNativePositions(false);
  StopPresenting();
  s.timer.reset();
  if (s.signalNotifier) {
    s.signalNotifier.reset();
    // What was there before, unless the program has set its own since.
    for (auto [sig, previous] : {std::pair{SIGINT, &s.previousInt}, std::pair{SIGTERM, &s.previousTerm}}) {
      struct sigaction now {};
      if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler == OnSignal) sigaction(sig, previous, nullptr);
    }
  }
  SetMessageBoxHandler(std::move(s.previousBox));
  core::SetBackend(nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  s.ownApp.reset();
}

bool DesktopRunning() { return I().running; }

bool RunEventLoop(const std::function<bool()>& done, uint32_t milliseconds) {
  IntegrationState& s = I();
  if (!s.running) return false;
  bool timedOut = false;
  QTimer limit;
  if (milliseconds > 0) {
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    QObject::connect(&limit, &QTimer::timeout, [&timedOut] { timedOut = true; });
    limit.start(static_cast<int>(std::min<uint32_t>(milliseconds, 1u << 30)));
  }
  Sync();
  while (!s.quit && !timedOut && !(done && done())) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  core::Pump();
  return !s.quit;
}

void Quit() {
  IntegrationState& s = I();
  s.quit = true;
  if (!qApp) return;
  // A message box or another modal widget returns from its own loop.
  if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  QMetaObject::invokeMethod(qApp, [] {}, Qt::QueuedConnection);
}

bool QuitRequested() { return I().quit || g_signalled; }

void QuitOnSignals() {
  IntegrationState& s = I();
  if (!s.running || s.signalNotifier) return;
  if (g_signalPipe[0] < 0 && pipe2(g_signalPipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
  g_signalled = 0;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, &s.previousInt);
  sigaction(SIGTERM, &sa, &s.previousTerm);
  s.signalNotifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
  QObject::connect(s.signalNotifier.get(), &QSocketNotifier::activated, [] {
    char b[256];
    while (read(g_signalPipe[0], b, sizeof b) > 0) {
    }
    Quit();
  });
}

}  // namespace xp::platform::qt

// Entry points by name, for programs that load this library only when they
// show a window (the tool does, so that its other commands start without Qt).
extern "C" {
bool OmbrixQtStartDesktop(std::string* why) { return xp::platform::qt::StartDesktop(why); }
void OmbrixQtStopDesktop() { xp::platform::qt::StopDesktop(); }
bool OmbrixQtRunEventLoop(const std::function<bool()>* done, uint32_t milliseconds) {
  return xp::platform::qt::RunEventLoop(done ? *done : std::function<bool()>(), milliseconds);
}
void OmbrixQtQuitOnSignals() { xp::platform::qt::QuitOnSignals(); }
bool OmbrixQtQuitRequested() { return xp::platform::qt::QuitRequested(); }
}
