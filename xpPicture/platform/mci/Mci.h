#pragma once
// The Media Control Interface as text commands, for video clips of the
// "avivideo" type, with one alias table for the whole process. Errors are
// MCIERR_ values (0 is success); nothing throws.
//
// Commands: open FILE [type avivideo] [alias NAME] [shareable] [notify] [wait]
//           window NAME handle N|default
//           play NAME [from F] [to F] [notify]
//           pause NAME | resume NAME | stop NAME | seek NAME to F|start|end
//           status NAME mode|length|position|ready (needs a return buffer)
//           close NAME | close all
// Words are separated by blanks. A word in double quotes is one token, blanks
// and keywords inside it included; "" inside quotes stands for one quote.
// Positions are in frames.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "xpPicture/platform/gdi/Surface.h"

namespace xp::platform {

using MCIERROR = uint32_t;
using HWND = uint32_t;

inline constexpr MCIERROR MCIERR_INVALID_DEVICE_ID = 257;
inline constexpr MCIERROR MCIERR_UNRECOGNIZED_KEYWORD = 259;
inline constexpr MCIERROR MCIERR_UNRECOGNIZED_COMMAND = 261;
inline constexpr MCIERROR MCIERR_INVALID_DEVICE_NAME = 263;
inline constexpr MCIERROR MCIERR_OUT_OF_MEMORY = 264;
inline constexpr MCIERROR MCIERR_CANNOT_LOAD_DRIVER = 266;
inline constexpr MCIERROR MCIERR_MISSING_COMMAND_STRING = 267;
inline constexpr MCIERROR MCIERR_PARAM_OVERFLOW = 268;
inline constexpr MCIERROR MCIERR_BAD_INTEGER = 270;
inline constexpr MCIERROR MCIERR_MISSING_PARAMETER = 273;
inline constexpr MCIERROR MCIERR_UNSUPPORTED_FUNCTION = 274;
inline constexpr MCIERROR MCIERR_FILE_NOT_FOUND = 275;
inline constexpr MCIERROR MCIERR_OUTOFRANGE = 282;
inline constexpr MCIERROR MCIERR_DUPLICATE_ALIAS = 289;
inline constexpr MCIERROR MCIERR_NO_CLOSING_QUOTE = 294;
inline constexpr MCIERROR MCIERR_INVALID_FILE = 296;
inline constexpr MCIERROR MCIERR_EXTENSION_NOT_FOUND = 281;
inline constexpr MCIERROR MCIERR_MISSING_DEVICE_NAME = 292;
inline constexpr MCIERROR MCIERR_EXTRA_CHARACTERS = 305;

// `returnString` may be null with `returnLength` 0; a result longer than
// the buffer gives MCIERR_PARAM_OVERFLOW. `callback` is accepted and unused:
// the interpreter sends no notifications.
MCIERROR mciSendStringA(std::string_view command, char* returnString, uint32_t returnLength, HWND callback);

// The text of an error value; false for a value without one.
bool mciGetErrorStringA(MCIERROR error, char* text, uint32_t length);

// Quotes a file name for a command: the whole name becomes one token.
std::string MciQuote(std::string_view text);

// Where clips draw and what clock they play by. The desktop installs its
// own; a clip plays into the window's surface at the top-left corner of
// what lies inside the window's frame.
class MciVideoHost {
 public:
  virtual ~MciVideoHost() = default;
  // The pixels of a window, or null when there is no such window.
  virtual SurfaceRef WindowSurface(HWND hwnd) = 0;
  // The width of the frame drawn along the window's edges; clips stay inside it.
  virtual int32_t FrameWidth(HWND /*hwnd*/) { return 0; }
  // The window's pixels have changed.
  virtual void WindowChanged(HWND hwnd) = 0;
  virtual uint32_t NowMilliseconds() = 0;
  // A one-shot call after `milliseconds` on the message loop; an id, 0 on failure.
  virtual uint32_t StartTimer(uint32_t milliseconds, std::function<void()> tick) = 0;
  virtual void StopTimer(uint32_t id) = 0;
  // While a clip shows in a window, `repaint` is to run after each paint of
  // the window, so that its frame stays on top; an empty function ends that.
  virtual void KeepOnTop(HWND /*hwnd*/, std::function<void()> /*repaint*/) {}
};

// The desktop's windows and clock: the host from the start.
MciVideoHost* DesktopMciVideoHost();

// Installs the host; returns the previous one. Without a host (null) clips
// open and keep time, but draw nowhere and do not advance.
MciVideoHost* SetMciVideoHost(MciVideoHost* host);

// Number of open devices, for tests.
int32_t MciOpenDeviceCount();

}  // namespace xp::platform
