// SPDX-License-Identifier: MIT
#include "xpPicture/platform/runtime/Errors.h"

#include <filesystem>
#include <new>
#include <stdexcept>
#include <utility>

namespace xp::rt {

// Numbers outside the table share the default text, so a caller with a number of its own passes a
// description too: 1000 alone reads "Application-defined or object-defined error".
std::string Description(int32_t number) {
  switch (number) {
    case 3: return "Return without GoSub";
    case 5: return "Invalid procedure call or argument";
    case 6: return "Overflow";
    case 7: return "Out of memory";
    case 9: return "Subscript out of range";
    case 10: return "This array is fixed or temporarily locked";
    case 11: return "Division by zero";
    case 13: return "Type mismatch";
    case 14: return "Out of string space";
    case 28: return "Out of stack space";
    case 35: return "Sub or Function not defined";
    case 48: return "Error in loading DLL";
    case 51: return "Internal error";
    case 52: return "Bad file name or number";
    case 53: return "File not found";
    case 54: return "Bad file mode";
    case 55: return "File already open";
    case 57: return "Device I/O error";
    case 58: return "File already exists";
    case 61: return "Disk full";
    case 62: return "Input past end of file";
    case 67: return "Too many files";
    case 70: return "Permission denied";
    case 74: return "Can't rename with different drive";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    case 91: return "Object variable or With block variable not set";
    case 94: return "Invalid use of Null";
    case 380: return "Invalid property value";
    case 381: return "Invalid property array index";
    case 383: return "Property is read-only";
    case 394: return "Property is write-only";
    case 422: return "Property not found";
    case 424: return "Object required";
    case 429: return "ActiveX component can't create object";
    case 430: return "Class does not support Automation or does not support expected interface";
    case 438: return "Object doesn't support this property or method";
    case 440: return "Automation error";
    case 445: return "Object doesn't support this action";
    case 446: return "Object doesn't support named arguments";
    case 449: return "Argument not optional";
    case 450: return "Wrong number of arguments or invalid property assignment";
    case 451: return "Property let procedure not defined and property get procedure did not return an object";
    case 453: return "Specified DLL function not found";
    case 481: return "Invalid picture";
    default: return "Application-defined or object-defined error";
  }
}

RuntimeError::RuntimeError(int32_t number) : number_(number), description_(Description(number)) {}
RuntimeError::RuntimeError(int32_t number, std::string description)
    : number_(number), description_(std::move(description)) {}

void Raise(int32_t number) { throw RuntimeError(number); }
void Raise(int32_t number, std::string description) { throw RuntimeError(number, std::move(description)); }

// Call it only while an exception is being handled: the bare throw raises that exception again to
// sort it by type, and with none active the program terminates.
RuntimeError CurrentError() noexcept {
  try {
    throw;
  } catch (const RuntimeError& e) {
    // Returned as a copy, so the number and any custom text outlive the handled exception.
    return e;
  } catch (const std::bad_alloc&) {
    return RuntimeError(errOutOfMemory);
  } catch (const std::length_error&) {
    // Strings and containers throw length_error when asked to grow past their maximum size, so it
    // counts as memory exhaustion.
    return RuntimeError(errOutOfMemory);
  } catch (const std::filesystem::filesystem_error&) {
    return RuntimeError(errPathFileAccess);
  } catch (...) {
    // Takes in the remaining standard exceptions too: an out_of_range from a container's at()
    // becomes 51, not subscript error 9.
    return RuntimeError(errInternal);
  }
}

}  // namespace xp::rt
