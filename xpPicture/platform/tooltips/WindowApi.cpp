/*
 * Provides window classes, handles and direct message calls within the process, using two maps.
 * RegisterWindowClass stores a procedure by name, CreateWindowExA copies it into a new handle's
 * record, and SendMessageA calls that copy synchronously. A class must therefore be registered
 * before its windows are created.
 */
#include "xpPicture/platform/tooltips/WindowApi.h"

#include <map>
#include <string>

namespace xp::platform {

namespace {
struct Win {
  WNDPROC proc;
};
std::map<std::string, WNDPROC>& Classes() {
  static std::map<std::string, WNDPROC> c;
  return c;
}
std::map<HWND, Win>& Windows() {
  static std::map<HWND, Win> w;
  return w;
}
HWND next = 0x100;
}  // namespace

bool RegisterWindowClass(const char* name, WNDPROC proc) {
  Classes()[name] = std::move(proc);
  return true;
}

HWND CreateWindowExA(uint32_t, const char* className, const char*, uint32_t style, int32_t, int32_t, int32_t,
                     int32_t, HWND parent, uint32_t, uint32_t, void*) {
  auto it = Classes().find(className ? className : "");
  if (it == Classes().end()) return 0;
  HWND h = next++;
  // Recorded before WM_CREATE is sent, so the procedure can already use its handle; an answer of
  // -1 removes the record again.
  Windows()[h] = Win{it->second};
  if (Windows()[h].proc(h, WM_CREATE, style, static_cast<LPARAM>(parent)) == -1) {
    Windows().erase(h);
    return 0;
  }
  return h;
}

BOOL DestroyWindow(HWND hwnd) {
  auto it = Windows().find(hwnd);
  if (it == Windows().end()) return 0;
  // Called through a copy, since the procedure may change the window map while it runs. For the
  // same reason the erase below looks the handle up again instead of using the iterator.
  WNDPROC proc = it->second.proc;
  proc(hwnd, WM_DESTROY, 0, 0);
  Windows().erase(hwnd);
  return 1;
}

BOOL IsWindow(HWND hwnd) { return Windows().count(hwnd) ? 1 : 0; }

LRESULT SendMessageA(HWND hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  auto it = Windows().find(hwnd);
  if (it == Windows().end()) return 0;
  WNDPROC proc = it->second.proc;
  return proc(hwnd, msg, wParam, lParam);
}

uint32_t AppInstance() { return 0x400000; }

bool IsForm(const rt::ObjectRef& obj) {
  return obj && (obj->ClassName() == "Form" || obj->ClassName() == "MDIForm");
}

}  // namespace xp::platform
