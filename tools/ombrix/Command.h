// SPDX-License-Identifier: MIT
#pragma once
// Subcommands of `ombrix` register themselves with a static Command object.
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace ombrix {

using CommandFn = std::function<int(const std::vector<std::string>& args)>;

// `summary` is the one line the overview (ombrix --help) gives the command;
// `usage` is the command's one text for `ombrix help NAME` and for its usage
// errors: its synopsis lines (each starting with the name), then after an
// empty line what it does, its options and exit statuses.
struct Command {
  Command(const char* name, const char* summary, const char* usage, CommandFn run);
};

// Exit codes shared by the commands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 2;

// Prints "ombrix NAME: why" (unless why is empty) and the command's usage to
// standard error; returns kExitUsage.
int UsageError(std::string_view name, const std::string& why = "");

// A command's arguments, options apart from operands. "--" ends the
// options: every argument after it is an operand, also one beginning with
// '-'. "-" alone is an operand (standard input where a command reads one).
struct Arguments {
  std::vector<std::pair<std::string, std::string>> options;  // name, value ("" for a flag)
  std::vector<std::string> operands;
  std::string error;  // an unknown option or one without its value
};

// `flags` are the options without a value, `valued` those that take the
// next argument. Other arguments beginning with '-' are refused unless
// `dashOperands` lets them through as operands (negative numbers).
Arguments ParseArguments(const std::vector<std::string>& args, std::initializer_list<std::string_view> flags,
                         std::initializer_list<std::string_view> valued, bool dashOperands = false);

}  // namespace ombrix
