// SPDX-License-Identifier: MIT
#pragma once
// The central error handler and its two helpers.
#include <cstdint>
#include <string>

namespace xp::basError {

// Reports one failure: message, optional log entry, outside component or
// message box. Never throws.
void ErrorHandler(int32_t lngErrNumber, const std::string& sErrDescription, const std::string& sProcedure,
                  int32_t lngLine, const std::string& sKind, const std::string& sModule) noexcept;

// The six-line message of a report, lines joined by CR LF.
std::string BuildErrorMessage(int32_t lngErrNumber, const std::string& sErrDescription, const std::string& sProcedure,
                              int32_t lngLine, const std::string& sKind, const std::string& sModule);

// One value of the settings store as text; empty on every failure.
std::string ReadRegistryValue(uint32_t hKey, const std::string& sSubKey, const std::string& sValueName) noexcept;

// The full path of the host executable, or empty.
std::string GetHostExePath() noexcept;

inline constexpr const char* kErrorLogKey = "Software\\Ombrix";
inline constexpr const char* kErrorLogValue = "ErrorLog";
inline constexpr const char* kErrorLogFile = "OmbrixError.txt";
inline constexpr const char* kOutsideHandlerProgId = "OmbrixErrorHandler.ErrorHandler";

}  // namespace xp::basError
