/*
 * Reads a file whole, and replaces one by writing a hidden temporary file and renaming it over the
 * target. Failed system calls end in RaiseFor, which turns errno into a run-time error. An
 * OutputFile takes any number of Write calls and then one Close; only Close touches the target,
 * and destruction without it discards the temporary file.
 */
#include "xpPicture/platform/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "xpPicture/platform/runtime/Errors.h"

namespace xp::platform {
namespace {

constexpr int32_t errTooManyFiles = 67;

// "/x/a.txt" gives "/x", "/a.txt" gives "/" and a bare "a.txt" gives ".".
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

[[noreturn]] void RaiseFor(int err, const std::string& path) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      // ENOENT alone does not tell whether the file or its folder is missing, so the folder is
      // looked up.
      rt::Raise(IsFolder(FolderOf(path)) ? rt::errFileNotFound : rt::errPathNotFound);
    case EACCES:
    case EPERM:
    case EROFS:
      rt::Raise(rt::errPermissionDenied);
    case ENOSPC:
    case EDQUOT:
      rt::Raise(rt::errDiskFull);
    case EMFILE:
    case ENFILE:
      rt::Raise(errTooManyFiles);
    case ENAMETOOLONG:
      rt::Raise(rt::errBadFileName);
    case EIO:
      rt::Raise(rt::errDeviceIO);
    default:
      rt::Raise(rt::errPathFileAccess);
  }
}

void CheckName(const std::string& path) {
  if (path.empty()) rt::Raise(rt::errPathFileAccess);
  // c_str() would end the name at the NUL and reach a different file.
  if (path.find('\0') != std::string::npos) rt::Raise(rt::errBadFileName);
}

// A link is written through to the file it names.
std::string ResolveTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      std::string r = real;
      std::free(real);
      return r;
    }
  }
  // A link whose target does not exist also ends here, so the rename in Close replaces the link
  // itself.
  return path;
}

mode_t NewFileMode() {
  // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives mode
  // 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string ReadFileBytes(const std::string& path) {
  CheckName(path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) RaiseFor(errno, path);
  struct stat st {};
  // Opening a folder read-only succeeds, so it has to be refused here.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    rt::Raise(rt::errPathFileAccess);
  }
  std::string data;
  // The size is only a hint: the loop reads until read returns 0.
  if (S_ISREG(st.st_mode)) data.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, as close may change errno.
      const int err = errno;
      ::close(fd);
      RaiseFor(err, path);
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

OutputFile::OutputFile(const std::string& path) {
  CheckName(path);
  target_ = ResolveTarget(path);
  struct stat st {};
  mode_t mode = NewFileMode();
  if (::stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) rt::Raise(rt::errPathFileAccess);
    if (!S_ISREG(st.st_mode)) rt::Raise(rt::errPathFileAccess);
    // A rename needs rights on the folder only, so a write-protected target must be refused
    // explicitly.
    if (::access(target_.c_str(), W_OK) != 0) RaiseFor(errno, target_);
    mode = st.st_mode & 07777;
  }
  const std::string folder = FolderOf(target_);
  const size_t slash = target_.rfind('/');
  const std::string leaf = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  if (leaf.empty()) rt::Raise(rt::errPathFileAccess);
  // The same folder keeps the rename within one file system: "/x/a.txt" gives "/x/.a.txt.XXXXXX".
  std::string pattern = (folder == "/" ? std::string("/") : folder + "/") + "." + leaf + ".XXXXXX";
  // mkostemp overwrites the X's in place, so it needs a writable, terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) rt::Raise(rt::errPathNotFound);
    RaiseFor(err, target_);
  }
  temp_ = name.data();
  ::fchmod(fd_, mode);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

void OutputFile::Write(std::string_view bytes) {
  if (fd_ < 0) rt::Raise(rt::errBadFileName);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      // Makes a later Close refuse to install the incomplete content.
      failed_ = true;
      RaiseFor(errno, target_);
    }
    // write may take fewer bytes than asked; the rest goes round again.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void OutputFile::Close() {
  if (fd_ < 0) rt::Raise(rt::errBadFileName);
  const int fd = fd_;
  // Cleared before anything can raise, so the destructor does not close the descriptor twice.
  fd_ = -1;
  // EINVAL means the file does not support syncing, which is no write failure.
  if (::fsync(fd) != 0 && errno != EINVAL) {
    const int err = errno;
    ::close(fd);
    RaiseFor(err, target_);
  }
  if (::close(fd) != 0) RaiseFor(errno, target_);
  if (failed_) rt::Raise(rt::errDeviceIO);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) RaiseFor(errno, target_);
  temp_.clear();
}

}  // namespace xp::platform
