// SPDX-License-Identifier: MIT
#include "xpPicture/platform/os/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <type_traits>

#include "xpPicture/platform/os/LargeBuffer.h"
#include "xpPicture/platform/runtime/Errors.h"

namespace xp::platform {
namespace {

constexpr int32_t errTooManyFiles = 67;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FileFault FaultOf(int err, const std::string& path) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return IsFolder(FolderOf(path)) ? FileFault::kNotFound : FileFault::kPathNotFound;
    case EISDIR: return FileFault::kFolder;
    case ENXIO:  // a socket, or a device without its hardware
    case ENODEV: return FileFault::kNotRegular;
    case EACCES:
    case EPERM:
    case EROFS: return FileFault::kAccessDenied;
    case ENOSPC:
    case EDQUOT: return FileFault::kDiskFull;
    case EMFILE:
    case ENFILE: return FileFault::kTooManyFiles;
    case ENAMETOOLONG: return FileFault::kBadName;
    case EIO: return FileFault::kDeviceIO;
    default: return FileFault::kOther;
  }
}

FileFault CheckName(const std::string& path) {
  if (path.empty()) return FileFault::kNoName;
  if (path.find('\0') != std::string::npos) return FileFault::kBadName;
  return FileFault::kNone;
}

FileFault KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileFault::kNone;
  return S_ISDIR(mode) ? FileFault::kFolder : FileFault::kNotRegular;
}

// The protected-symlink rule: in a folder that others may write, a link is
// followed only when it is the user's own or the folder owner's, so that
// another user cannot point our write (or read) at a file of their choice.
FileFault CheckLink(const std::string& path, const struct stat& link) {
  struct stat dir {};
  if (::stat(FolderOf(path).c_str(), &dir) != 0) return FileFault::kNone;
  if (!(dir.st_mode & S_IWOTH) || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid) return FileFault::kNone;
  return FileFault::kForeignLink;
}

FileFault CheckLinkAt(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return FileFault::kNone;
  return CheckLink(path, st);
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

FileFault OpenChecked(const std::string& path, int& out, struct stat& st, size_t limit) {
  out = -1;
  if (const FileFault f = CheckName(path); f != FileFault::kNone) return f;
  if (const FileFault f = CheckLinkAt(path); f != FileFault::kNone) return f;
  // Non-blocking, so that opening a FIFO without a writer returns at once.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return FaultOf(errno, path);
  if (::fstat(fd.get(), &st) != 0) return FaultOf(errno, path);
  if (const FileFault f = KindOf(st.st_mode); f != FileFault::kNone) return f;
  if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > limit) return FileFault::kTooLarge;
  out = fd.release();
  return FileFault::kNone;
}

template <class Buffer>
FileFault ReadInto(const std::string& path, Buffer& out, size_t limit) {
  out.clear();
  struct stat st {};
  int opened = -1;
  if (const FileFault f = OpenChecked(path, opened, st, limit); f != FileFault::kNone) return f;
  const Descriptor fd(opened);
  // One byte more than the size, so that the end shows without a second
  // buffer; a file that grows while it is read still stops at the limit.
  size_t have = 0;
  if constexpr (std::is_same_v<Buffer, std::vector<uint8_t>>) ReserveLarge(out, static_cast<size_t>(st.st_size) + 1);
  out.resize(static_cast<size_t>(st.st_size) + 1);
  for (;;) {
    if (have == out.size()) {
      if (have > limit) {
        out.clear();
        return FileFault::kTooLarge;
      }
      out.resize(std::min(limit + 1, std::max<size_t>(have * 2, 65536)));
    }
    const ssize_t n = ::read(fd.get(), out.data() + have, out.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      out.clear();
      return err == EISDIR ? FileFault::kFolder : FaultOf(err, path);
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
    // A read that reaches the size the file has is at its end (the buffer
    // has a byte more): no read more to see it (pseudo-files, of size 0,
    // read on to the end).
    if (st.st_size > 0 && have == static_cast<size_t>(st.st_size)) break;
  }
  if (have > limit) {
    out.clear();
    return FileFault::kTooLarge;
  }
  out.resize(have);
  return FileFault::kNone;
}

// Temporaries of the writes under way, for the signal handler: a fixed
// table, as a handler may not allocate. 0 free, 1 being filled, 2 in use.
constexpr int kTempSlots = 16;
struct TempSlot {
  std::atomic<int> state{0};
  char path[PATH_MAX]{};
};
// Zero before the program starts (no initialiser that writes its 64 KiB of
// pages at start-up).
constinit TempSlot g_temps[kTempSlots];

int TrackTemporary(const std::string& path) noexcept {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kTempSlots; ++i) {
    int free = 0;
    if (!g_temps[i].state.compare_exchange_strong(free, 1)) continue;
    path.copy(g_temps[i].path, path.size());
    g_temps[i].path[path.size()] = '\0';
    g_temps[i].state.store(2);
    return i;
  }
  return -1;  // a write beyond the table is cleaned by the next write of its target
}

void UntrackTemporary(int slot) noexcept {
  if (slot >= 0) g_temps[slot].state.store(0);
}

extern "C" void RemoveTemporariesAndEnd(int sig) {
  const int saved = errno;
  for (auto& t : g_temps)
    if (t.state.load() == 2) ::unlink(t.path);
  // The handler was reset on entry: the signal, raised again, ends the
  // process as it would have, once this handler returns.
  ::raise(sig);
  errno = saved;
}

bool IsTempSuffix(std::string_view s) {
  return s.size() == 6 && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
         });
}

// Temporaries of `leaf` in `folder` that no writer holds any more (their
// lock goes with the process that made them): the user's own regular files
// only, never another's and never through a link.
void RemoveStaleTemporaries(const std::string& folder, const std::string& leaf, const std::string& own) noexcept {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  const std::string prefix = "." + leaf + ".";
  const std::string ownName = own.substr(own.rfind('/') + 1);
  const int dfd = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name(e->d_name);
    if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix ||
        !IsTempSuffix(name.substr(prefix.size())) || name == ownName)
      continue;
    const int fd = ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) continue;
    struct stat st {}, now {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(dfd, e->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_dev == st.st_dev && now.st_ino == st.st_ino)
      ::unlinkat(dfd, e->d_name, 0);
    ::close(fd);
  }
  ::closedir(d);
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

const char* FileFaultText(FileFault fault) noexcept {
  switch (fault) {
    case FileFault::kNone: return "no fault";
    case FileFault::kNoName: return "no file name";
    case FileFault::kBadName: return "not a usable file name";
    case FileFault::kNotFound: return "no such file";
    case FileFault::kPathNotFound: return "no such folder";
    case FileFault::kFolder: return "is a folder";
    case FileFault::kNotRegular: return "is not a regular file (a device, FIFO or socket)";
    case FileFault::kBrokenLink: return "is a symbolic link to nothing";
    case FileFault::kForeignLink: return "is another user's symbolic link in a folder others may write";
    case FileFault::kTooLarge: return "is larger than 1 GiB";
    case FileFault::kAccessDenied: return "permission denied";
    case FileFault::kDiskFull: return "no space left on device";
    case FileFault::kTooManyFiles: return "too many open files";
    case FileFault::kDeviceIO: return "input/output error";
    case FileFault::kOther: break;
  }
  return "cannot be used";
}

int32_t FileFaultError(FileFault fault) noexcept {
  switch (fault) {
    case FileFault::kNone: return 0;
    case FileFault::kBadName: return rt::errBadFileName;
    case FileFault::kNotFound: return rt::errFileNotFound;
    case FileFault::kPathNotFound: return rt::errPathNotFound;
    case FileFault::kTooLarge: return rt::errOutOfMemory;
    case FileFault::kAccessDenied:
    case FileFault::kForeignLink: return rt::errPermissionDenied;
    case FileFault::kDiskFull: return rt::errDiskFull;
    case FileFault::kTooManyFiles: return errTooManyFiles;
    case FileFault::kDeviceIO: return rt::errDeviceIO;
    case FileFault::kNoName:
    case FileFault::kFolder:
    case FileFault::kNotRegular:
    case FileFault::kBrokenLink:
    case FileFault::kOther: break;
  }
  return rt::errPathFileAccess;
}

FileFault ReadRegularFile(const std::string& path, std::string& out, size_t limit) {
  return ReadInto(path, out, limit);
}

FileFault ReadRegularFile(const std::string& path, std::vector<uint8_t>& out, size_t limit) {
  return ReadInto(path, out, limit);
}

FileFault OpenRegularFile(const std::string& path, int& fd, int64_t& size, size_t limit) {
  struct stat st {};
  size = 0;
  const FileFault f = OpenChecked(path, fd, st, limit);
  if (f == FileFault::kNone) size = static_cast<int64_t>(st.st_size);
  return f;
}

ReplacementFile::~ReplacementFile() { Discard(); }

void ReplacementFile::Discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  Forget();
}

void ReplacementFile::Forget() noexcept {
  UntrackTemporary(slot_);
  slot_ = -1;
  if (lock_ >= 0) ::close(lock_);
  lock_ = -1;
  temp_.clear();
}

FileFault ReplacementFile::Open(const std::string& path, Flush flush) {
  Discard();
  flush_ = flush;
  fault_ = CheckName(path);
  if (fault_ != FileFault::kNone) return fault_;
  target_ = path;
  // A new file's mode from the umask, read only when there is no file (two
  // calls that a replacement does not need).
  std::optional<mode_t> mode;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      if ((fault_ = CheckLink(path, st)) != FileFault::kNone) return fault_;
      // Through the link to the file it names; the link itself stays.
      char* real = ::realpath(path.c_str(), nullptr);
      if (!real) return fault_ = FileFault::kBrokenLink;
      target_ = real;
      std::free(real);
      if (::stat(target_.c_str(), &st) != 0) return fault_ = FileFault::kBrokenLink;
    }
    if ((fault_ = KindOf(st.st_mode)) != FileFault::kNone) return fault_;
    if (::access(target_.c_str(), W_OK) != 0) return fault_ = FaultOf(errno, target_);
    mode = st.st_mode & 07777;
  }
  const std::string folder = FolderOf(target_);
  const size_t slash = target_.rfind('/');
  const std::string leaf = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  if (leaf.empty()) return fault_ = FileFault::kOther;
  std::string name = (folder == "/" ? std::string("/") : folder + "/") + "." + leaf + ".XXXXXX";
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) {
    const int err = errno;
    return fault_ = (err == ENOENT || err == ENOTDIR) ? FileFault::kPathNotFound : FaultOf(err, target_);
  }
  temp_ = name;
  slot_ = TrackTemporary(temp_);
  // Locked for as long as it may become the target: a temporary without
  // its lock is one whose writer is gone. The duplicate keeps the lock
  // past the close before the rename.
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) lock_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  ::fchmod(fd_, mode ? *mode : NewFileMode());
  RemoveStaleTemporaries(folder, leaf, temp_);
  return FileFault::kNone;
}

FileFault ReplacementFile::Write(std::string_view bytes) {
  if (fault_ != FileFault::kNone) return fault_;
  if (fd_ < 0) return FileFault::kBadName;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fault_ = FaultOf(errno, target_);
      return fault_;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return FileFault::kNone;
}

FileFault ReplacementFile::WriteAt(int64_t offset, std::string_view bytes) {
  if (fault_ != FileFault::kNone) return fault_;
  if (fd_ < 0 || offset < 0) return FileFault::kBadName;
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      fault_ = FaultOf(errno, target_);
      return fault_;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
    offset += n;
  }
  return FileFault::kNone;
}

FileFault ReplacementFile::Commit() {
  if (fd_ < 0) return fault_ != FileFault::kNone ? fault_ : FileFault::kBadName;
  if (fault_ != FileFault::kNone) {
    // a write went wrong (the disk full, ...): the old content stays
    Discard();
    return fault_;
  }
  const int fd = fd_;
  fd_ = -1;
  FileFault f = FileFault::kNone;
  if (flush_ == Flush::kToDisk && ::fsync(fd) != 0 && errno != EINVAL) f = FaultOf(errno, target_);
  if (::close(fd) != 0 && f == FileFault::kNone) f = FaultOf(errno, target_);
  if (f == FileFault::kNone && ::rename(temp_.c_str(), target_.c_str()) != 0) f = FaultOf(errno, target_);
  if (f != FileFault::kNone) {
    Discard();
    return fault_ = f;
  }
  Forget();
  return FileFault::kNone;
}

void RemoveTemporariesOnSignals() noexcept {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
    struct sigaction act {};
    act.sa_handler = RemoveTemporariesAndEnd;
    act.sa_flags = SA_RESETHAND;
    sigemptyset(&act.sa_mask);
    ::sigaction(sig, &act, nullptr);
  }
}

std::string WhyNotLoadable(const std::string& path, std::string& real) {
  real.clear();
  if (path.empty() || path.front() != '/') return "not an absolute path";
  if (path.find('\0') != std::string::npos) return "not a usable file name";
  for (size_t at = 1; at <= path.size();) {
    const size_t end = std::min(path.find('/', at), path.size());
    const std::string_view part(path.data() + at, end - at);
    if (part.empty() || part == "." || part == "..") return "not a normalised path (an empty, . or .. part)";
    at = end + 1;
  }
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return std::strerror(errno);
  real = resolved;
  std::free(resolved);
  const uid_t me = ::geteuid();
  const auto othersMay = [&](const std::string& name, const struct stat& st, bool stickyAllowed) -> std::string {
    if (st.st_uid != 0 && st.st_uid != me) return name + " belongs to another user";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(stickyAllowed && (st.st_mode & S_ISVTX)))
      return name + " can be changed by other users";
    return "";
  };
  // The folders from the root down; the real path has no link, ".." or "//".
  const size_t leaf = real.rfind('/');
  for (size_t end = 0; end <= leaf; end = real.find('/', end + 1)) {
    const std::string folder = end == 0 ? "/" : real.substr(0, end);
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return folder + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return folder + " is not a folder";
    if (std::string why = othersMay("the folder " + folder, st, end < leaf); !why.empty()) return why;
    if (end == leaf) break;
  }
  struct stat st {};
  if (::lstat(real.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return real + " is not a regular file";
  return othersMay("the file " + real, st, false);
}

FileFault WriteRegularFile(const std::string& path, std::string_view bytes, Flush flush) {
  ReplacementFile file;
  if (const FileFault f = file.Open(path, flush); f != FileFault::kNone) return f;
  if (const FileFault f = file.Write(bytes); f != FileFault::kNone) return f;
  return file.Commit();
}

}  // namespace xp::platform
