#pragma once
// Opening files and addresses in the shape of ShellExecuteA, without a shell:
// a program is started with posix_spawn and an argument vector, and anything
// else is handed to the desktop's default handler, xdg-open.
#include <cstdint>
#include <string>

#include "xpPicture/platform/os/MessageBox.h"

namespace xp::platform {

inline constexpr int32_t SW_SHOWNORMAL = 1;
inline constexpr int32_t SW_SHOWMAXIMIZED = 3;

// Results above 32 mean success, as with the original.
inline constexpr int32_t SE_ERR_FNF = 2;
inline constexpr int32_t SE_ERR_PNF = 3;
inline constexpr int32_t SE_ERR_ACCESSDENIED = 5;
inline constexpr int32_t SE_ERR_OOM = 8;
inline constexpr int32_t SE_ERR_NOASSOC = 31;
inline constexpr int32_t kShellExecuteOk = 42;

// Verb "Open" (or empty): an executable file is started with `lpParameters`
// as its one argument (none when empty); an address with a scheme
// ("https:", "mailto:") or a file that is no program goes to xdg-open, unless
// parameters are given, which only a program takes.
// `lpDirectory`, when not empty, is the working directory of the started
// process. A missing file, folder or handler gives an error result and no
// message. The owner window and show command have no meaning here.
int32_t ShellExecuteA(HWND hwnd, const std::string& lpOperation, const std::string& lpFile,
                      const std::string& lpParameters, const std::string& lpDirectory, int32_t nShowCmd) noexcept;

// Collects the processes started here that have ended; with a timeout, waits
// at most that long for all of them. True when none is left running.
bool ReapShellChildren(int32_t timeoutMs = 0) noexcept;

}  // namespace xp::platform
