#include <cstdio>
#include <exception>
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

Arguments ParseArguments(const std::vector<std::string>& args, std::initializer_list<std::string_view> flags,
                         std::initializer_list<std::string_view> valued, bool dashOperands) {
  auto in = [](std::initializer_list<std::string_view> list, const std::string& s) {
    for (std::string_view x : list)
      if (x == s) return true;
    return false;
  };
  Arguments r;
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options && a == "--") {
      options = false;
    } else if (options && in(flags, a)) {
      r.options.emplace_back(a, "");
    } else if (options && in(valued, a)) {
      if (i + 1 >= args.size()) {
        r.error = a + " needs a value";
        return r;
      }
      r.options.emplace_back(a, args[++i]);
    } else if (options && a.size() > 1 && a[0] == '-' && !dashOperands) {
      r.error = "unknown option " + a;
      return r;
    } else {
      r.operands.push_back(a);
    }
  }
  return r;
}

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
  // Whatever a command lets escape ends it with a message, never an abort.
  try {
    return it->second.run(std::vector<std::string>(argv + 2, argv + argc));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ombrix %s: %s\n", argv[1], e.what());
  } catch (...) {
    std::fprintf(stderr, "ombrix %s: failed\n", argv[1]);
  }
  return 1;
}
