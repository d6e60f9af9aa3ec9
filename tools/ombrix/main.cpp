// SPDX-License-Identifier: MIT
#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Command.h"
#include "RealDesktop.h"
#include "xpPicture/platform/runtime/Library.h"

namespace ombrix {
namespace {
// The texts are kept as bare pointers, so they must live as long as the program, as string
// literals do.
struct Entry {
  const char* summary;
  const char* usage;
  CommandFn run;
};
// The map is a local static because Command objects are globals in several source files, whose
// order of initialisation is not fixed; the first one to register creates it. Being sorted by
// name, it also sets the order of the command list.
std::map<std::string, Entry>& Commands() {
  static std::map<std::string, Entry> m;
  return m;
}
}  // namespace

Command::Command(const char* name, const char* summary, const char* usage, CommandFn run) {
  // This runs before main for the global Command objects. Registering a name twice silently
  // replaces the earlier entry.
  Commands()[name] = {summary, usage, std::move(run)};
}

// Options and operands may be mixed, and both keep their order. With --type as a valued option and
// dashOperands set, "set K N -5 --type dword" gives the operands set, K, N, -5 and the option pair
// (--type, dword). On an error the result is returned half filled, so callers must test error
// before they trust the rest.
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
      // From here on everything is an operand, even a second "--" or a known option.
      options = false;
    } else if (options && in(flags, a)) {
      r.options.emplace_back(a, "");
    } else if (options && in(valued, a)) {
      if (i + 1 >= args.size()) {
        r.error = a + " needs a value";
        return r;
      }
      // The next argument is taken as the value whatever it looks like, and the increment keeps
      // the loop from seeing it again.
      r.options.emplace_back(a, args[++i]);
    } else if (options && a.size() > 1 && a[0] == '-' && !dashOperands) {
      r.error = "unknown option " + a;
      return r;
    } else {
      // A lone "-" lands here too, because the unknown-option test asks for more than one
      // character; the script command reads it as standard input.
      r.operands.push_back(a);
    }
  }
  return r;
}

}  // namespace ombrix

namespace ombrix {
namespace {

// Calls `each` with every line of `text` (without its line end).
template <class Each>
void ForEachLine(std::string_view text, Each each) {
  // An empty line in the middle is passed on, but a final line end adds no extra empty line:
  // "a\n\nb\n" gives "a", "" and "b".
  while (!text.empty()) {
    const size_t end = text.find('\n');
    each(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
}

// "usage: ombrix SYNOPSIS" for each synopsis line, then the rest as written.
void PrintUsage(std::FILE* to, const char* usage) {
  // The first empty line ends the synopsis for good and is itself printed as written. Later
  // synopsis lines get six spaces, the width of "usage:", so that the commands line up.
  bool synopsis = true, first = true;
  ForEachLine(usage, [&](std::string_view line) {
    if (line.empty()) synopsis = false;
    if (synopsis) {
      std::fprintf(to, "%s ombrix %.*s\n", first ? "usage:" : "      ", static_cast<int>(line.size()), line.data());
      first = false;
    } else {
      std::fprintf(to, "%.*s\n", static_cast<int>(line.size()), line.data());
    }
  });
}

// Every command's synopsis lines and what it does.
void PrintOverview(std::FILE* to) {
  std::fprintf(to,
               "usage: ombrix COMMAND [ARGS]\n"
               "       ombrix help COMMAND | --help | --version\n\n"
               "Commands:\n");
  for (const auto& [name, e] : Commands()) {
    const std::string_view usage(e.usage);
    // The synopsis is everything before the first empty line; with none, find returns npos and the
    // whole usage is taken.
    ForEachLine(usage.substr(0, usage.find("\n\n")), [&](std::string_view line) {
      std::fprintf(to, "  ombrix %.*s\n", static_cast<int>(line.size()), line.data());
    });
    std::fprintf(to, "      %s\n", e.summary);
  }
  std::fprintf(to, "\n`ombrix help COMMAND` describes a command, its options and exit statuses.\n");
}

int RunHelp(const std::vector<std::string>& a) {
  const Arguments args = ParseArguments(a, {}, {});
  if (!args.error.empty() || args.operands.size() > 1) return UsageError("help", args.error);
  if (args.operands.empty()) {
    PrintOverview(stdout);
    return kExitOk;
  }
  const auto it = Commands().find(args.operands[0]);
  if (it == Commands().end()) return UsageError("help", "unknown command '" + args.operands[0] + "'");
  PrintUsage(stdout, it->second.usage);
  return kExitOk;
}

const Command kHelp("help", "describe a command, its options and exit statuses",
                    "help [COMMAND]\n"
                    "\n"
                    "Prints the usage of COMMAND, or without one the list of commands.\n"
                    "Exit status: 0 printed; 2 an unknown command.",
                    RunHelp);

}  // namespace

// An empty why prints the usage alone. The returned status lets a command write "return
// UsageError(...)" in one step.
int UsageError(std::string_view name, const std::string& why) {
  if (!why.empty()) std::fprintf(stderr, "ombrix %.*s: %s\n", static_cast<int>(name.size()), name.data(), why.c_str());
  const auto it = Commands().find(std::string(name));
  if (it != Commands().end()) PrintUsage(stderr, it->second.usage);
  return kExitUsage;
}

}  // namespace ombrix

int main(int argc, char** argv) {
  ombrix::KeepArguments(argv);
  // argv[1] may be null when argc is below 2, so it must not be turned into a string then.
  const std::string first = argc < 2 ? "" : argv[1];
  if (argc < 2) {
    // A call without a command is an error, so the list goes to standard error; --help prints the
    // same list to standard output with status 0.
    ombrix::PrintOverview(stderr);
    return ombrix::kExitUsage;
  }
  if (first == "--help" || first == "-h") {
    ombrix::PrintOverview(stdout);
    return ombrix::kExitOk;
  }
  if (first == "--version") {
    // The version of the library the tool runs on.
    const xp::rt::LibraryVersion v = xp::rt::LibraryVersionInfo();
    std::printf("ombrix %d.%d.%d\n", v.major, v.minor, v.revision);
    return ombrix::kExitOk;
  }
  auto it = ombrix::Commands().find(first);
  if (it == ombrix::Commands().end()) {
    std::fprintf(stderr, "ombrix: unknown command '%s'\n", argv[1]);
    ombrix::PrintOverview(stderr);
    return ombrix::kExitUsage;
  }
  // Whatever a command lets escape ends it with a message, never an abort.
  try {
    // The command sees just what follows its name; with argc of 2 the vector is empty.
    return it->second.run(std::vector<std::string>(argv + 2, argv + argc));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ombrix %s: %s\n", argv[1], e.what());
  } catch (...) {
    std::fprintf(stderr, "ombrix %s: failed\n", argv[1]);
  }
  return 1;
}
