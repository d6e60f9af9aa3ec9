/*
 * Forwards reads and writes to the functions of Files.h and turns every fault they return into a
 * run-time error through RaiseOn.
 */
#include "xpPicture/platform/os/TextFile.h"

#include "xpPicture/platform/runtime/Errors.h"

namespace xp::platform {
namespace {

void RaiseOn(FileFault fault) {
  if (fault != FileFault::kNone) rt::Raise(FileFaultError(fault));
}

}  // namespace

std::string ReadFileBytes(const std::string& path) {
  std::string data;
  RaiseOn(ReadRegularFile(path, data));
  return data;
}

OutputFile::OutputFile(const std::string& path) { RaiseOn(file_.Open(path)); }

void OutputFile::Write(std::string_view bytes) { RaiseOn(file_.Write(bytes)); }

// Call after the last Write; Commit puts the bytes in place.
void OutputFile::Close() { RaiseOn(file_.Commit()); }

}  // namespace xp::platform
