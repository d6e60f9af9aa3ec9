// SPDX-License-Identifier: MIT
// The smallest X client the harness is checked against: a window of one
// colour at a given place that turns another colour while a button is held
// and prints what the server sends it.
//   realx_probe TITLE X Y WIDTH HEIGHT [--legacy-title] [--ignore-term] [--flicker]
// Lines on standard output: "enter X Y", "down B X Y", "up B X Y", "leave".
// --legacy-title sets only WM_NAME (else _NET_WM_NAME is TITLE and WM_NAME
// a plain stand-in); --ignore-term makes SIGTERM do nothing; --flicker maps
// and destroys a small second window all the time.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr unsigned long kNormal = 0x3366CC, kPressed = 0xCC6633;
volatile sig_atomic_t gStop = 0;

void Fill(Display* d, Window w, unsigned long rgb) {
  XSetWindowBackground(d, w, rgb);
  XClearWindow(d, w);
  XFlush(d);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: realx_probe TITLE X Y WIDTH HEIGHT [options]\n");
    return 2;
  }
  bool legacy = false, flicker = false, ignoreTerm = false;
  for (int i = 6; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--legacy-title")) legacy = true;
    else if (!std::strcmp(argv[i], "--ignore-term")) ignoreTerm = true;
    else if (!std::strcmp(argv[i], "--flicker")) flicker = true;
    else return std::fprintf(stderr, "unknown option %s\n", argv[i]), 2;
  }
  if (ignoreTerm) signal(SIGTERM, SIG_IGN);
  else signal(SIGTERM, [](int) { gStop = 1; });
  Display* d = XOpenDisplay(nullptr);
  if (!d) return std::fprintf(stderr, "no display\n"), 2;
  XSetWindowAttributes a{};
  a.background_pixel = kNormal;
  a.event_mask = ExposureMask | EnterWindowMask | LeaveWindowMask | ButtonPressMask | ButtonReleaseMask;
  const Window w = XCreateWindow(d, DefaultRootWindow(d), std::atoi(argv[2]), std::atoi(argv[3]),
                                 static_cast<unsigned>(std::atoi(argv[4])), static_cast<unsigned>(std::atoi(argv[5])), 0,
                                 CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
  const std::string title = argv[1];
  const std::string wmName = legacy ? title : "probe";
  XChangeProperty(d, w, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(wmName.data()), static_cast<int>(wmName.size()));
  if (!legacy)
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  XMapWindow(d, w);
  XFlush(d);
  while (!gStop) {
    if (flicker) {  // each flicker window lives until the next round
      static Window last = 0;
      XSetWindowAttributes fa{};
      fa.background_pixel = 0x00FF00;
      const Window f = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 8, 8, 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWBackPixel, &fa);
      XStoreName(d, f, "flicker");
      XMapWindow(d, f);
      if (last) XDestroyWindow(d, last);
      last = f;
      XFlush(d);
    }
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    if (!XPending(d) && poll(&p, 1, flicker ? 1 : 50) <= 0) continue;
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      switch (e.type) {
        case EnterNotify: std::printf("enter %d %d\n", e.xcrossing.x, e.xcrossing.y); break;
        case LeaveNotify: std::printf("leave\n"); break;
        case ButtonPress:
          Fill(d, w, kPressed);
          std::printf("down %u %d %d\n", e.xbutton.button, e.xbutton.x, e.xbutton.y);
          break;
        case ButtonRelease:
          Fill(d, w, kNormal);
          std::printf("up %u %d %d\n", e.xbutton.button, e.xbutton.x, e.xbutton.y);
          break;
        default: break;
      }
      std::fflush(stdout);
    }
  }
  XCloseDisplay(d);
  return 0;
}
