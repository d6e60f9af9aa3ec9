// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <exception>
#include <string>

namespace xp::rt {

// Run-time error numbers of the automation runtime.
enum ErrorNumber : int32_t {
  errReturnWithoutGoSub = 3,
  errInvalidCall = 5,
  errOverflow = 6,
  errOutOfMemory = 7,
  errSubscript = 9,
  errDivisionByZero = 11,
  errTypeMismatch = 13,
  errOutOfStringSpace = 14,
  errOutOfStack = 28,
  errSubNotDefined = 35,
  errDllLoad = 48,
  errInternal = 51,
  errBadFileName = 52,
  errFileNotFound = 53,
  errBadFileMode = 54,
  errFileAlreadyOpen = 55,
  errDeviceIO = 57,
  errFileExists = 58,
  errDiskFull = 61,
  errInputPastEnd = 62,
  errTooManyFiles = 67,
  errPermissionDenied = 70,
  errFileRename = 74,
  errPathFileAccess = 75,
  errPathNotFound = 76,
  errObjectNotSet = 91,
  errInvalidUseOfNull = 94,
  errInvalidPropertyValue = 380,
  errInvalidPropertyIndex = 381,
  errReadOnlyProperty = 383,
  errWriteOnlyProperty = 394,
  errPropertyNotFound = 422,
  errObjectRequired = 424,
  errCantCreateObject = 429,
  errNoAutomation = 430,
  errNotSupported = 438,
  errAutomation = 440,
  errActionNotSupported = 445,
  errNamedArgument = 446,
  errArgumentNotOptional = 449,
  errWrongArgCount = 450,
  errNotCollection = 451,
  errDllEntryNotFound = 453,
  errInvalidPicture = 481,
};

// The standard description of an error number ("Application-defined or
// object-defined error" for numbers without one).
std::string Description(int32_t number);

// The one exception type of the runtime: an error number and its description.
class RuntimeError : public std::exception {
 public:
  explicit RuntimeError(int32_t number);
  RuntimeError(int32_t number, std::string description);
  int32_t Number() const noexcept { return number_; }
  const std::string& Text() const noexcept { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  int32_t number_;
  std::string description_;
};

[[noreturn]] void Raise(int32_t number);
[[noreturn]] void Raise(int32_t number, std::string description);

// Turns whatever a statement threw into a run-time error: the runtime's own
// errors as they are, memory exhaustion as 7, a failed file system call as
// 75, anything else as 51.
RuntimeError CurrentError() noexcept;

}  // namespace xp::rt
