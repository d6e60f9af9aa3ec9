#pragma once
// Subcommands of `ombrix` register themselves with a static Command object.
#include <functional>
#include <string>
#include <vector>

namespace ombrix {

using CommandFn = std::function<int(const std::vector<std::string>& args)>;

struct Command {
  Command(const char* name, const char* usage, CommandFn run);
};

// Exit codes shared by the commands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 2;

}  // namespace ombrix
