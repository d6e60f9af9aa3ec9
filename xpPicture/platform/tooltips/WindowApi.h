#pragma once
// Interim window handles and messages until the desktop provides them.
#include <cstdint>
#include <functional>

#include "xpPicture/platform/Gdi.h"
#include "xpPicture/platform/MessageBox.h"
#include "xpPicture/platform/runtime/Object.h"

namespace xp::platform {

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using WNDPROC = std::function<LRESULT(HWND, uint32_t, WPARAM, LPARAM)>;

inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_DESTROY = 0x0002;

bool RegisterWindowClass(const char* name, WNDPROC proc);
HWND CreateWindowExA(uint32_t exStyle, const char* className, const char* windowName, uint32_t style, int32_t x,
                     int32_t y, int32_t width, int32_t height, HWND parent, uint32_t menu, uint32_t instance,
                     void* param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
LRESULT SendMessageA(HWND hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam);
uint32_t AppInstance();
// Whether the object is one of the host's forms (or multiple-document forms).
bool IsForm(const rt::ObjectRef& obj);

}  // namespace xp::platform
