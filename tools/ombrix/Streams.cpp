// SPDX-License-Identifier: MIT
#include "Streams.h"

#include <ext/stdio_sync_filebuf.h>

#include <cstdio>

namespace ombrix {

// The buffer is declared before the stream that points to it, so it is also destroyed after it.
std::istream& StandardInput() {
  static __gnu_cxx::stdio_sync_filebuf<char> buffer(stdin);
  static std::istream stream(&buffer);
  return stream;
}

std::ostream& StandardOutput() {
  static __gnu_cxx::stdio_sync_filebuf<char> buffer(stdout);
  static std::ostream stream(&buffer);
  return stream;
}

std::ostream& StandardError() {
  static __gnu_cxx::stdio_sync_filebuf<char> buffer(stderr);
  static std::ostream& stream = [] () -> std::ostream& {
    // Static, so the returned reference outlives the lambda, which runs once and so sets the flag
    // once.
    static std::ostream made(&buffer);
    made.setf(std::ios::unitbuf);  // as std::cerr
    return made;
  }();
  return stream;
}

}  // namespace ombrix
