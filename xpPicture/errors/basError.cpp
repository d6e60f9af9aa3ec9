/*
 * Turns one failure into a report. ErrorHandler builds the message, looks up a log folder in the
 * registry, appends an entry there if one is set, then offers the failure to an outside component
 * and falls back to a message box. The log is written before the component is called, so an entry
 * does not depend on how the component behaves. The functions marked noexcept catch whatever is
 * raised inside them, because Procedure calls ErrorHandler while it is already dealing with an
 * error.
 */
#include "xpPicture/errors/basError.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/platform/os/Process.h"
#include "xpPicture/platform/os/Registry.h"
#include "xpPicture/platform/runtime/CreateObject.h"
#include "xpPicture/platform/runtime/Library.h"
#include "xpPicture/platform/runtime/Text.h"

namespace xp::basError {
namespace {

constexpr const char* kCrLf = "\r\n";

// Appends one eight-line entry; every failure is swallowed. One write in
// append mode, so that entries of two processes never interleave.
void AppendLogEntry(const std::string& sFile, const std::string& sMessage) noexcept {
  try {
    const std::string entry = platform::ShortDateTimeNow() + kCrLf + sMessage + kCrLf + std::string(30, '-') + kCrLf;
    // A missing folder is not created: open fails and the entry is dropped. O_CLOEXEC keeps the
    // descriptor out of programs the host starts, and O_NOCTTY stops a terminal path from becoming
    // the controlling terminal.
    const int fd = ::open(sFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return;
    size_t done = 0;
    while (done < entry.size()) {
      // write may take only part of the entry. With 300 bytes and 120 taken, done is 120 and the
      // next call offers the remaining 180; an interrupted call is simply repeated.
      const ssize_t n = ::write(fd, entry.data() + done, entry.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::close(fd);
  } catch (...) {
  }
}

}  // namespace

std::string BuildErrorMessage(int32_t lngErrNumber, const std::string& sErrDescription, const std::string& sProcedure,
                              int32_t lngLine, const std::string& sKind, const std::string& sModule) {
  const auto v = rt::LibraryVersionInfo();
  std::string msg;
  msg += "Error no.: " + std::to_string(lngErrNumber) + kCrLf;
  msg += "Error description: " + sErrDescription + kCrLf;
  msg += "Project: " + rt::LibraryFileName() + kCrLf;
  msg += "Module: " + sKind + " " + sModule + kCrLf;
  msg += "Line/Procedure: " + std::to_string(lngLine) + "/" + sProcedure + kCrLf;
  // The last line carries no CR LF; AppendLogEntry adds its own before the dashes.
  msg += "Version: " + std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.revision);
  return msg;
}

void ErrorHandler(int32_t lngErrNumber, const std::string& sErrDescription, const std::string& sProcedure,
                  int32_t lngLine, const std::string& sKind, const std::string& sModule) noexcept {
  try {
    // 1. the outside component, made anew for every report
    rt::ObjectRef handler;
    try {
      handler = rt::CreateObject(kOutsideHandlerProgId);
    } catch (...) {
      // Without the component the report still goes on: a null handler skips step 5 and leads to
      // the message box.
      handler = nullptr;
    }
    // 2. the message
    const std::string sMessage = BuildErrorMessage(lngErrNumber, sErrDescription, sProcedure, lngLine, sKind, sModule);
    // 3. the log folder
    const std::string sLogPath = ReadRegistryValue(platform::HKEY_CURRENT_USER, kErrorLogKey, kErrorLogValue);
    // 4. the log entry
    if (!rt::Trim(sLogPath, " ").empty()) {
      // The exact value "*app*" selects the library's own folder; other text is used as the folder
      // path. An empty or blank value never gets here and means no log.
      std::string sFolder = sLogPath == "*app*" ? rt::LibraryFolder() : sLogPath;
      // An unknown library folder means no log, not a file in the root folder.
      if (!sFolder.empty()) {
        if (sFolder.back() != '/') sFolder += '/';
        AppendLogEntry(sFolder + kErrorLogFile, sMessage);
      }
    }
    // 5. the outside component's RaiseError; success means no message box
    bool handled = false;
    if (handler) {
      try {
        // RaiseError gets its arguments by position: host path and library object first, then this
        // function's six parameters in their own order.
        rt::Variant args[] = {rt::Variant(GetHostExePath()), rt::Variant(rt::LibraryObject()),
                              rt::Variant(lngErrNumber),     rt::Variant(sErrDescription),
                              rt::Variant(sProcedure),       rt::Variant(lngLine),
                              rt::Variant(sKind),            rt::Variant(sModule)};
        rt::CallMethod(handler, "RaiseError", args);
        // Reached only when the call has returned. If building the arguments or the call itself
        // raises, the message box is shown instead.
        handled = true;
      } catch (...) {
        handled = false;
      }
    }
    // 6. the message box
    if (!handled) platform::MessageBoxA(0, sMessage, "Error", platform::MB_OK | platform::MB_ICONSTOP);
    // 7. release the component
    handler.reset();
  } catch (...) {
  }
}

std::string ReadRegistryValue(uint32_t hKey, const std::string& sSubKey, const std::string& sValueName) noexcept {
  try {
    platform::HKEY key = 0;
    // 1. open with read-control plus query, set, create-subkey, enumerate, notify and create-link rights
    if (platform::RegOpenKeyExA(hKey, sSubKey, 0, 0x2003F, &key) != platform::ERROR_SUCCESS) return "";
    // 2. query into 1,024 zero bytes
    std::vector<uint8_t> buffer(1024, 0);
    // size goes in as the buffer's capacity. Any status other than success leaves result empty,
    // and the key is still closed below.
    uint32_t type = 0, size = static_cast<uint32_t>(buffer.size());
    std::string result;
    if (platform::RegQueryValueExA(key, sValueName, &type, buffer.data(), &size) == platform::ERROR_SUCCESS) {
      // 3. by type
      if (type == platform::REG_SZ || type == platform::REG_EXPAND_SZ) {
        // The text ends at the first zero byte, whether or not the stored value counts its
        // terminator; with no zero byte, the whole buffer is taken.
        auto end = std::memchr(buffer.data(), 0, buffer.size());
        const size_t len = end ? static_cast<size_t>(static_cast<uint8_t*>(end) - buffer.data()) : buffer.size();
        result.assign(reinterpret_cast<const char*>(buffer.data()), len);
      } else if (type == platform::REG_DWORD) {
        // The bytes are joined lowest first, whatever the host's byte order: 10 27 00 00 (hex)
        // gives "10000". The result is signed, so FF FF FF FF gives "-1".
        int32_t v = static_cast<int32_t>(static_cast<uint32_t>(buffer[0]) | static_cast<uint32_t>(buffer[1]) << 8 |
                                         static_cast<uint32_t>(buffer[2]) << 16 |
                                         static_cast<uint32_t>(buffer[3]) << 24);
        result = std::to_string(v);
      }
    }
    // 4. close
    platform::RegCloseKey(key);
    return result;
  } catch (...) {
    return "";
  }
}

std::string GetHostExePath() noexcept {
  try {
    return platform::HostExecutablePath();
  } catch (...) {
    return "";
  }
}

}  // namespace xp::basError
