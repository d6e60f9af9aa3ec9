// SPDX-License-Identifier: MIT
#pragma once
// Things in the file system that are not regular files, made in a test's folder.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace files_test {

enum class Node { kFolder, kFifo, kSocket, kNullDevice, kLinkToFifo };

inline const char* NodeName(Node n) {
  switch (n) {
    case Node::kFolder: return "folder";
    case Node::kFifo: return "FIFO";
    case Node::kSocket: return "socket";
    case Node::kNullDevice: return "device";
    case Node::kLinkToFifo: return "link to a FIFO";
  }
  return "?";
}

// Makes the node at `path`; false when this process may not (a device node
// needs the superuser).
inline bool MakeNode(Node n, const std::filesystem::path& path) {
  switch (n) {
    case Node::kFolder: return std::filesystem::create_directory(path);
    case Node::kFifo: return ::mkfifo(path.c_str(), 0644) == 0;
    case Node::kSocket: {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      if (fd < 0 || path.string().size() >= sizeof addr.sun_path) return false;
      std::strcpy(addr.sun_path, path.c_str());
      const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
      ::close(fd);
      return ok;
    }
    case Node::kNullDevice: return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    case Node::kLinkToFifo: {
      const std::filesystem::path fifo = path.string() + ".fifo";
      return ::mkfifo(fifo.c_str(), 0644) == 0 && ::symlink(fifo.c_str(), path.c_str()) == 0;
    }
  }
  return false;
}

// The kind of what is at `path` now, links not followed (S_IFMT bits; 0 for nothing).
inline mode_t KindAt(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

}  // namespace files_test
