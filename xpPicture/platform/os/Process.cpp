/*
 * Asks the system for the running program's path and the local time, both returned as text.
 */
#include "xpPicture/platform/os/Process.h"

#include <limits.h>
#include <time.h>
#include <unistd.h>

namespace xp::platform {

std::string HostExecutablePath() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  // readlink writes no terminating NUL, so the string takes its length from n.
  return std::string(buf, static_cast<size_t>(n));
}

std::string ShortDateTimeNow() {
  const time_t now = time(nullptr);
  struct tm tm {};
  localtime_r(&now, &tm);
  char buf[32];
  strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

}  // namespace xp::platform
