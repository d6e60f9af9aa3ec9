/*
 * Runs a private Xvfb as a child process and works it over one Xlib connection: it lists and finds
 * windows, fakes input, asks windows to close and reads pixels back. The constructor starts the
 * server, learns its display number through a pipe and only then connects. After a failure
 * display_ is null, which the methods check before they send a request. The waits ask the server
 * afresh at each poll, as windows may come and go at any moment. Input methods finish with XSync,
 * so the server has handled the request before they return.
 */
#include "XServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>

namespace realx {

namespace {

// Xlib has one error handler for the whole process, so all XServer objects share this count and it
// is not reset between them.
std::atomic<int> gErrors{0};

// The default handler ends the process; a window that vanished between two
// requests is an ordinary event here (tooltips come and go).
int CountError(Display*, XErrorEvent*) {
  // Xlib ignores the returned value. The failed call still tells its caller through its own
  // result, which is why the code below checks each one.
  ++gErrors;
  return 0;
}

// Reads a text property, at most 4096 units of four bytes, so 16384 bytes. A missing property, or
// one of another type than asked for, gives an empty string, which callers take as the sign to try
// another name.
std::string Property(Display* d, Window w, Atom name, Atom type) {
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string value;
  if (XGetWindowProperty(d, w, name, 0, 4096, False, type, &actual, &format, &count, &after, &data) == Success &&
      data && format == 8)
    value.assign(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  return value;
}

}  // namespace

XServer::XServer(const std::filesystem::path& logDir, int32_t width, int32_t height) : width_(width), height_(height) {
  // Installed before the connection opens, so that none of its requests can meet the default
  // handler.
  XSetErrorHandler(CountError);
  int fds[2];
  // Close-on-exec keeps both ends out of other programs the test starts; the write end reaches
  // Xvfb through inheritFd.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return;
  }
  // -displayfd: the server takes the first free display number and writes
  // it once it accepts connections, so parallel servers never collide.
  xp::test::ChildOptions o;
  // With -noreset the server keeps its state when its last client disconnects, instead of starting
  // over.
  o.argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
            std::to_string(width) + "x" + std::to_string(height) + "x24", "-dpi", "96", "-br", "-nolisten", "tcp", "-noreset"};
  o.stderrFile = logDir / "xvfb.log";
  o.inheritFd = fds[1];
  // The parent's copy of the write end is closed right after the start: while it stayed open,
  // reading could not report end of file when the server dies.
  server_ = std::make_unique<xp::test::ChildProcess>(o);
  ::close(fds[1]);
  if (!server_->Started()) {
    error_ = "Xvfb: " + server_->StartError();
    ::close(fds[0]);
    return;
  }
  std::string number;
  // True only says that the wait ended early, which a closed pipe or an exited server also causes;
  // the newline test after it tells success from failure.
  const bool told = xp::test::WaitUntil(
      [&] {
        pollfd p{fds[0], POLLIN, 0};
        // Polling for at most a millisecond first keeps read from blocking, so the exit check and
        // the time limit still get their turn.
        if (::poll(&p, 1, 0) > 0) {
          char buf[32];
          const ssize_t n = ::read(fds[0], buf, sizeof buf);
          if (n <= 0) return true;  // closed without a number: the server failed
          // The number may come in pieces, "9" and then "9\n", so it counts as complete only at
          // the newline and then gives ":99".
          number.append(buf, static_cast<size_t>(n));
        }
        return number.find('\n') != std::string::npos || server_->Exited();
      },
      kPatience);
  ::close(fds[0]);
  if (!told || number.find('\n') == std::string::npos) {
    error_ = "Xvfb gave no display number (see " + o.stderrFile.string() + ")";
    return;
  }
  name_ = ":" + number.substr(0, number.find('\n'));
  xp::test::WaitUntil([&] { return (display_ = XOpenDisplay(name_.c_str())) != nullptr || server_->Exited(); },
                      kPatience);
  if (!display_) {
    error_ = "no connection to " + name_;
    return;
  }
  int event = 0, errorBase = 0, major = 0, minor = 0;
  // Without XTest no input can be faked, so the connection is given up and Ok() turns false
  // although the server runs; the destructor still stops it.
  if (!XTestQueryExtension(display_, &event, &errorBase, &major, &minor)) {
    error_ = "the server has no XTest";
    XCloseDisplay(display_);
    display_ = nullptr;
  }
}

XServer::~XServer() {
  // The connection goes first: Xlib ends the process when its server vanishes.
  if (display_) XCloseDisplay(display_);
  // Null when the pipe could not be made, since the constructor then returns before it starts a
  // server.
  if (server_) server_->Stop();
}

int XServer::ErrorsSeen() const { return gErrors.load(); }

std::vector<TopWindow> XServer::Windows() {
  std::vector<TopWindow> found;
  if (!display_) return found;
  Display* d = display_;
  const Window root = DefaultRootWindow(d);
  Window rootOut = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, root, &rootOut, &parent, &children, &count)) return found;
  const Atom netName = XInternAtom(d, "_NET_WM_NAME", False), utf8 = XInternAtom(d, "UTF8_STRING", False);
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes a{};
    // A window may vanish after the listing; its request then fails and it is left out, as are
    // windows that are not mapped.
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    TopWindow w;
    w.id = children[i];
    Window child = 0;
    // The attributes give the outer corner of the border. Translating the window's own (0, 0)
    // gives the corner inside it: placed at 10 with a border of 2, x is 12.
    if (!XTranslateCoordinates(d, children[i], root, 0, 0, &w.x, &w.y, &child)) continue;
    w.width = a.width;
    w.height = a.height;
    w.border = a.border_width;
    w.overrideRedirect = a.override_redirect;
    w.title = Property(d, children[i], netName, utf8);
    if (w.title.empty()) w.title = Property(d, children[i], XA_WM_NAME, AnyPropertyType);
    found.push_back(std::move(w));
  }
  if (children) XFree(children);
  return found;
}

bool XServer::WaitForWindows(const std::function<bool(const std::vector<TopWindow>&)>& done,
                             xp::test::ChildProcess* watch) {
  bool ok = false;
  // The wait also ends when the program exits, so the answer is kept in `ok`. The list is judged
  // before the exit check, and a program that ends just after meeting the condition still counts
  // as a success.
  xp::test::WaitUntil(
      [&] {
        if (watch) watch->Pump();
        ok = done(Windows());
        return ok || (watch && watch->Exited());
      },
      kPatience);
  return ok;
}

std::optional<TopWindow> XServer::WaitForWindow(const std::string& title, xp::test::ChildProcess* watch) {
  std::optional<TopWindow> found;
  WaitForWindows(
      [&](const std::vector<TopWindow>& all) {
        // The comma expression stores the match and returns true. The list runs from the bottom
        // up, so of two windows with the same title the lower one is taken.
        for (const TopWindow& w : all)
          if (w.title == title) return found = w, true;
        return false;
      },
      watch);
  return found;
}

bool XServer::WaitForWindowManager(xp::test::ChildProcess* watch) {
  if (!display_) return false;
  bool ok = false;
  xp::test::WaitUntil(
      [&] {
        XWindowAttributes a{};
        // Only one client at a time may select substructure redirection on the root, and a window
        // manager does so to take charge of top-level windows. all_event_masks joins the
        // selections of all clients, so it shows here.
        ok = XGetWindowAttributes(display_, DefaultRootWindow(display_), &a) &&
             (a.all_event_masks & SubstructureRedirectMask) != 0;
        return ok || (watch && watch->Exited());
      },
      kPatience);
  return ok;
}

namespace {

// A viewable window with the title at or below `w`, a few levels down.
Window FindTitled(Display* d, Window w, const std::string& title, int depth) {
  const Atom netName = XInternAtom(d, "_NET_WM_NAME", False), utf8 = XInternAtom(d, "UTF8_STRING", False);
  XWindowAttributes a{};
  // Nothing below an unmapped window is viewable, so the whole branch can be dropped.
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return 0;
  std::string t = Property(d, w, netName, utf8);
  if (t.empty()) t = Property(d, w, XA_WM_NAME, AnyPropertyType);
  if (t == title) return w;
  // Depth counts the levels still allowed below this window: a call with 4 looks at the window
  // itself and four generations under it.
  if (depth == 0) return 0;
  Window rootOut = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(d, w, &rootOut, &parent, &children, &count))
    for (unsigned int i = 0; i < count && !found; ++i) found = FindTitled(d, children[i], title, depth - 1);
  if (children) XFree(children);
  return found;
}

// Fills in everything but the title, which the caller already knows. `out` is meaningful only when
// the result is true.
bool Place(Display* d, Window w, TopWindow& out) {
  XWindowAttributes a{};
  Window child = 0;
  if (!XGetWindowAttributes(d, w, &a) ||
      !XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &out.x, &out.y, &child))
    return false;
  out.id = w;
  out.width = a.width;
  out.height = a.height;
  out.border = a.border_width;
  out.overrideRedirect = a.override_redirect;
  return true;
}

}  // namespace

std::optional<XServer::Framed> XServer::WaitForFramedWindow(const std::string& title, xp::test::ChildProcess* watch) {
  std::optional<Framed> found;
  if (!display_) return found;
  Display* d = display_;
  xp::test::WaitUntil(
      [&] {
        if (watch) watch->Pump();
        for (const TopWindow& top : Windows()) {
          const Window client = FindTitled(d, top.id, title, 4);
          // A match that is itself a child of the root has no frame around it, perhaps not yet, so
          // the search goes on.
          if (!client || client == top.id) continue;
          Framed f;
          f.frame = top;
          // If the client vanished since the search, `found` stays empty and the next poll starts
          // over.
          if (Place(d, client, f.client)) {
            f.client.title = title;
            found = f;
          }
          return found.has_value();
        }
        return watch && watch->Exited();
      },
      kPatience);
  return found;
}

std::optional<std::pair<int32_t, int32_t>> XServer::PointerPosition() {
  if (!display_) return std::nullopt;
  Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  // Fails when the pointer is on another screen than this root window.
  if (!XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rx, &ry, &wx, &wy, &mask))
    return std::nullopt;
  return std::pair<int32_t, int32_t>{rx, ry};
}

bool XServer::MovePointer(int32_t x, int32_t y) {
  if (!display_ || !XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime)) return false;
  XSync(display_, False);
  // Reads the position back, because the server keeps the pointer on the screen: x = 1024 on a
  // screen 1024 wide ends at 1023 and gives false. A missing position compares unequal too.
  return PointerPosition() == std::pair<int32_t, int32_t>{x, y};
}

std::optional<XServer::PointerLook> XServer::PointerShape() {
  int event = 0, error = 0;
  if (!display_ || !XFixesQueryExtension(display_, &event, &error)) return std::nullopt;
  XFixesCursorImage* image = XFixesGetCursorImage(display_);
  if (!image) return std::nullopt;
  // The numbers are copied out before the image, which holds them and the pixels in one block, is
  // freed.
  PointerLook c{image->cursor_serial, image->width, image->height, image->xhot, image->yhot};
  XFree(image);
  return c;
}

bool XServer::Button(int button, bool down) {
  if (!display_ || !XTestFakeButtonEvent(display_, static_cast<unsigned int>(button), down ? True : False, CurrentTime))
    return false;
  XSync(display_, False);
  return true;
}

bool XServer::Key(const std::string& keysym, bool down) {
  if (!display_) return false;
  const KeySym sym = XStringToKeysym(keysym.c_str());
  // A keycode names a key and not a character: "a" and "A" give the same one, so the caller must
  // hold Shift itself, as Type does. Zero means an unknown name or no such key on this keyboard.
  const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
  if (code == 0 || !XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime)) return false;
  XSync(display_, False);
  return true;
}

// Each character is pressed and released before the next. On false, the characters before the
// failing one have already been typed.
bool XServer::Type(const std::string& text) {
  for (const char c : text) {
    std::string sym;
    bool shift = false;
    if (std::isalnum(static_cast<unsigned char>(c))) {
      // A letter or digit is its own keysym name; the other characters need the names listed
      // below.
      sym = std::string(1, c);
      shift = std::isupper(static_cast<unsigned char>(c)) != 0;
    } else {
      switch (c) {
        case '/': sym = "slash"; break;
        case '.': sym = "period"; break;
        case '-': sym = "minus"; break;
        // Underscore and colon are taken to be the shifted characters of their keys, as on a US
        // keyboard.
        case '_': sym = "underscore"; shift = true; break;
        case ' ': sym = "space"; break;
        case ':': sym = "colon"; shift = true; break;
        case '\n': sym = "Return"; break;
        default: return false;
      }
    }
    if (shift && !Key("Shift_L", true)) return false;
    const bool ok = Key(sym, true) && Key(sym, false);
    // Shift is released before the result is looked at, so a failed key does not leave it held for
    // whatever is typed next.
    if (shift) Key("Shift_L", false);
    if (!ok) return false;
  }
  return true;
}

bool XServer::Close(unsigned long window) {
  if (!display_) return false;
  const Atom protocols = XInternAtom(display_, "WM_PROTOCOLS", False);
  const Atom del = XInternAtom(display_, "WM_DELETE_WINDOW", False);
  Atom* list = nullptr;
  int count = 0;
  bool takes = false;
  // Fails when the window has no protocol list, and then there is nothing to free.
  if (XGetWMProtocols(display_, window, &list, &count)) {
    takes = std::find(list, list + count, del) != list + count;
    XFree(list);
  }
  if (!takes) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = protocols;
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(del);
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window. True means that
  // the message was sent, not that the window closed, so callers have to wait for that.
  const bool sent = XSendEvent(display_, window, False, NoEventMask, &e) != 0;
  XSync(display_, False);
  return sent;
}

bool XServer::KillClient(unsigned long window) {
  // A window that no longer exists does not make this false; the server reports it as an error,
  // which ErrorsSeen counts.
  if (!display_ || !XKillClient(display_, window)) return false;
  XSync(display_, False);
  return true;
}

xp::platform::Surface XServer::Grab() { return Grab(0, 0, width_, height_); }

xp::platform::Surface XServer::Grab(int32_t x, int32_t y, int32_t width, int32_t height) {
  xp::platform::Surface s;
  if (!display_ || width <= 0 || height <= 0) return s;
  XImage* img = XGetImage(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned int>(width),
                          static_cast<unsigned int>(height), AllPlanes, ZPixmap);
  // A rectangle that reaches past the screen's edge is refused by the server, and the result is an
  // empty surface, not a clipped one.
  if (!img) return s;
  // Depth 24 on Xvfb: TrueColor with red, green and blue in the usual bytes.
  if (img->red_mask == 0xFF0000 && img->green_mask == 0xFF00 && img->blue_mask == 0xFF) {
    s = xp::platform::Surface(width, height);
    for (int32_t r = 0; r < height; ++r)
      for (int32_t c = 0; c < width; ++c) s.Row(r)[c] = static_cast<uint32_t>(XGetPixel(img, c, r)) & 0xFFFFFFu;
  }
  // Frees the pixel data together with the image structure.
  XDestroyImage(img);
  return s;
}

}  // namespace realx
