#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Command.h"

namespace ombrix {
namespace {
struct Entry {
  const char* usage;
  CommandFn run;
};
std::map<std::string, Entry>& Commands() {
  static std::map<std::string, Entry> m;
  return m;
}
}  // namespace

Command::Command(const char* name, const char* usage, CommandFn run) { Commands()[name] = {usage, std::move(run)}; }

}  // namespace ombrix

static void Usage() {
  std::fprintf(stderr, "usage: ombrix COMMAND [ARGS]\n");
  for (const auto& [name, e] : ombrix::Commands()) std::fprintf(stderr, "  ombrix %s\n", e.usage);
}

int main(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
    Usage();
    return argc < 2 ? ombrix::kExitUsage : ombrix::kExitOk;
  }
  auto it = ombrix::Commands().find(argv[1]);
  if (it == ombrix::Commands().end()) {
    std::fprintf(stderr, "ombrix: unknown command '%s'\n", argv[1]);
    Usage();
    return ombrix::kExitUsage;
  }
  return it->second.run(std::vector<std::string>(argv + 2, argv + argc));
}
