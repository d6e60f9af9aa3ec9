#pragma once
// The tooltip window class of the common controls ("tooltips_class32"):
// its messages, flags and the ANSI tool record. Every backend's tooltip
// window answers these messages; callers reach it only through SendMessageA.
#include <cstddef>
#include <cstdint>

#include "xpPicture/platform/gdi/Gdi.h"
#include "xpPicture/platform/os/MessageBox.h"

namespace xp::platform {

inline constexpr const char* TOOLTIPS_CLASSA = "tooltips_class32";

inline constexpr uint32_t WM_USER = 0x0400;
inline constexpr uint32_t TTM_ACTIVATE = WM_USER + 1;
inline constexpr uint32_t TTM_SETDELAYTIME = WM_USER + 3;
inline constexpr uint32_t TTM_ADDTOOLA = WM_USER + 4;
inline constexpr uint32_t TTM_DELTOOLA = WM_USER + 5;
inline constexpr uint32_t TTM_UPDATETIPTEXTA = WM_USER + 12;
inline constexpr uint32_t TTM_GETTOOLCOUNT = WM_USER + 13;
inline constexpr uint32_t TTM_ENUMTOOLSA = WM_USER + 14;
inline constexpr uint32_t TTM_SETTIPBKCOLOR = WM_USER + 19;
inline constexpr uint32_t TTM_SETTIPTEXTCOLOR = WM_USER + 20;
inline constexpr uint32_t TTM_GETDELAYTIME = WM_USER + 21;
inline constexpr uint32_t TTM_GETTIPBKCOLOR = WM_USER + 22;
inline constexpr uint32_t TTM_GETTIPTEXTCOLOR = WM_USER + 23;
inline constexpr uint32_t TTM_SETMAXTIPWIDTH = WM_USER + 24;
inline constexpr uint32_t TTM_GETMAXTIPWIDTH = WM_USER + 25;
inline constexpr uint32_t TTM_SETMARGIN = WM_USER + 26;
inline constexpr uint32_t TTM_GETMARGIN = WM_USER + 27;
inline constexpr uint32_t TTM_POP = WM_USER + 28;

// Tool flags.
inline constexpr uint32_t TTF_IDISHWND = 0x0001;  // uId is the tool's window handle
inline constexpr uint32_t TTF_SUBCLASS = 0x0010;  // the tooltip watches the tool's pointer messages itself

// Window styles of the class.
inline constexpr uint32_t TTS_ALWAYSTIP = 0x01;  // tips also while the owner is inactive
inline constexpr uint32_t TTS_NOPREFIX = 0x02;

// Delay types of TTM_SETDELAYTIME / TTM_GETDELAYTIME.
inline constexpr uint32_t TTDT_AUTOMATIC = 0;
inline constexpr uint32_t TTDT_RESHOW = 1;
inline constexpr uint32_t TTDT_AUTOPOP = 2;
inline constexpr uint32_t TTDT_INITIAL = 3;

// The delays a new tooltip window starts with, in milliseconds.
inline constexpr int32_t kTipInitialDelay = 500;
inline constexpr int32_t kTipAutoPopDelay = 5000;
inline constexpr int32_t kTipReshowDelay = 100;

// The ANSI tool record in its 40-byte form. The fixed fields keep their
// offsets (0 to 35). The text field is a native pointer, since a 64-bit
// process cannot hold one in 32 bits; the receive size after it tells the
// window how many bytes it may write there (text and NUL), 0 for none.
#pragma pack(push, 4)
struct TOOLINFOA {
  uint32_t cbSize;   // 40
  uint32_t uFlags;   // TTF_*
  HWND hwnd;         // owner of the tool
  uint32_t uId;      // the tool's window handle with TTF_IDISHWND
  RECT rect;         // the tool's area in hwnd, without TTF_IDISHWND
  uint32_t hinst;
  char* lpszText;    // text given, or receive buffer for TTM_ENUMTOOLSA
  uint32_t cchTextMax;
};
#pragma pack(pop)
inline constexpr uint32_t TTTOOLINFOA_V1_SIZE = 40;
static_assert(offsetof(TOOLINFOA, rect) == 16 && offsetof(TOOLINFOA, hinst) == 32 &&
              offsetof(TOOLINFOA, lpszText) == 36);

// Readies the common controls; registers "tooltips_class32" with the desktop.
void InitCommonControls();

}  // namespace xp::platform
