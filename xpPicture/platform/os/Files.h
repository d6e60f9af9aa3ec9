// SPDX-License-Identifier: MIT
#pragma once
// Files by path, for every reader and writer of the library and the tool.
//
// Reading takes regular files only: the file is opened once, without
// waiting (a FIFO never blocks the open), and its kind is checked on the
// open descriptor; a folder, device, FIFO or socket is refused before a byte
// is read, and so is a file larger than the limit.
//
// Writing only ever replaces a regular file. The bytes go to a temporary
// file beside the target, which then takes the target's place in one
// rename, so a failure leaves the old content and never a half-written
// file. A target that is a folder, device, FIFO or socket is refused and
// left as it is. A symbolic link is written through to the regular file it
// names and stays a link; a link that names nothing is refused, and so is,
// for reading and writing, a link in a folder that others may write unless
// it is the user's own or the folder owner's (the kernel's protected-symlink
// rule, kept also where the kernel does not enforce it). A new file
// gets the permissions the process's umask allows; a replaced file keeps its own.
//
// The temporary is named ".NAME.XXXXXX" beside the target and removed on
// every failure. A program that calls RemoveTemporariesOnSignals loses none
// to SIGTERM, SIGINT or SIGHUP either; any left by a process that died
// otherwise are removed by the next write of the same target.
//
// Whether the new bytes reach the disk before the rename is the writer's
// choice: settings and text a person typed are flushed (a power cut leaves
// the old or the new content); pictures, which are made again from their
// source, are not, as image tools do not, since flushing a large file costs
// more than making it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xp::platform {

// The largest file read whole: 1 GiB.
inline constexpr size_t kMaxFileBytes = size_t{1} << 30;

enum class FileFault : uint8_t {
  kNone,
  kNoName,        // an empty path
  kBadName,       // a NUL in the path, or a name too long
  kNotFound,      // no such file in an existing folder
  kPathNotFound,  // the folder does not exist
  kFolder,        // a folder where a file is wanted
  kNotRegular,    // a device, FIFO or socket
  kBrokenLink,    // a symbolic link that names nothing (writing)
  kForeignLink,   // another user's symbolic link in a folder others may write
  kTooLarge,      // more bytes than the limit (reading)
  kAccessDenied,
  kDiskFull,
  kTooManyFiles,
  kDeviceIO,
  kOther,
};

// The reason for a message: "no such file", "is a folder", ...
const char* FileFaultText(FileFault fault) noexcept;
// The run-time error of the file statements for the fault: 53 file not
// found, 76 path not found, 75 path/file access error, 70 permission
// denied, 7 out of memory (too large), 61 disk full, 67 too many files,
// 52 bad file name, 57 device I/O error.
int32_t FileFaultError(FileFault fault) noexcept;

// The whole content of a regular file of at most `limit` bytes; `out` is
// empty on every fault.
FileFault ReadRegularFile(const std::string& path, std::string& out, size_t limit = kMaxFileBytes);
FileFault ReadRegularFile(const std::string& path, std::vector<uint8_t>& out, size_t limit = kMaxFileBytes);
// The same file opened to be read in pieces: `fd` is the caller's to close,
// -1 on every fault; `size` is the file's size when opened.
FileFault OpenRegularFile(const std::string& path, int& fd, int64_t& size, size_t limit = kMaxFileBytes);

enum class Flush : uint8_t {
  kToDisk,    // fsync before the rename
  kRenameOnly,
};

// The new content of a regular file, written in pieces and put in place by
// Commit. Without Commit (or after any fault) the target stays as it was.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  FileFault Open(const std::string& path, Flush flush = Flush::kToDisk);
  FileFault Write(std::string_view bytes);
  // The bytes at `offset` of the new content, in any order (a gap left
  // between reads as zeros).
  FileFault WriteAt(int64_t offset, std::string_view bytes);
  FileFault Commit();

 private:
  void Discard() noexcept;
  void Forget() noexcept;

  std::string target_;
  std::string temp_;
  int fd_ = -1;
  int lock_ = -1;  // holds the temporary's lock until it is renamed or removed
  int slot_ = -1;  // its place in the list removed on a signal
  Flush flush_ = Flush::kToDisk;
  FileFault fault_ = FileFault::kNone;
};

// The whole new content at once.
FileFault WriteRegularFile(const std::string& path, std::string_view bytes, Flush flush = Flush::kToDisk);

// For programs (the tool calls it first thing): SIGTERM, SIGINT and SIGHUP,
// where they would end the process, first remove the temporaries of the
// writes still under way, then end it as before. A signal the program
// handles or ignores itself is left to it.
void RemoveTemporariesOnSignals() noexcept;

// Why the file at `path` may not be trusted with code (a library to load),
// or empty when it may: the path is absolute and normalised (no empty, "."
// or ".." part), and the file it resolves to (`real`) is a regular file that
// only root or this user can change, in folders that only they can change,
// up to "/". A folder with the sticky bit (such as /tmp) may be writable by
// others above the file's own folder: nobody can rename what another owns
// there.
std::string WhyNotLoadable(const std::string& path, std::string& real);

}  // namespace xp::platform
