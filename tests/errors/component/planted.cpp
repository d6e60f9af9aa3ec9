// A library that leaves a mark the moment it is loaded: its constructor
// runs before anyone could ask it for a class. The mark goes to the file
// named by OMBRIX_TEST_PLANTED_MARK, else to "planted-mark" in the working
// folder (a run under `env -i` has no environment).
#include <cstdio>
#include <cstdlib>

__attribute__((constructor)) static void LeaveMark() {
  const char* path = std::getenv("OMBRIX_TEST_PLANTED_MARK");
  if (std::FILE* f = std::fopen(path && *path ? path : "planted-mark", "ab")) {
    std::fputs("loaded\n", f);
    std::fclose(f);
  }
}
