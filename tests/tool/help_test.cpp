// SPDX-License-Identifier: MIT
// ombrix --help, ombrix help COMMAND, --version and the man page agree with
// the commands the tool has.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/TestCommand.h"

namespace {

using xp::test::RunCommand;

const std::string kTool = std::string("'") + OMBRIX_BINARY_DIR + "/bin/ombrix'";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The synopsis lines of the overview ("ombrix decode [...] IN.png ..."), each once.
std::vector<std::string> Synopses() {
  const auto r = RunCommand(kTool + " --help");
  EXPECT_EQ(r.code, 0);
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& line : Lines(r.out)) {
    if (line == "Commands:") in = true;
    else if (line.empty()) in = false;
    else if (in && line.rfind("  ombrix ", 0) == 0) out.push_back(line.substr(2));
  }
  return out;
}

std::string NameOf(const std::string& synopsis) {
  const std::string rest = synopsis.substr(std::string("ombrix ").size());
  return rest.substr(0, rest.find(' '));
}

TEST(Help, ListsEveryCommandOnStandardOutput) {
  const std::vector<std::string> synopses = Synopses();
  std::set<std::string> names;
  for (const auto& s : synopses) names.insert(NameOf(s));
  EXPECT_EQ(names, (std::set<std::string>{"decode", "help", "info", "reg", "regsvr", "script", "show"}));
  // -h is the same; without a command the list goes to standard error as a usage error
  EXPECT_EQ(RunCommand(kTool + " -h").out, RunCommand(kTool + " --help").out);
  EXPECT_EQ(RunCommand(kTool + " help").out, RunCommand(kTool + " --help").out);
  const auto bare = RunCommand(kTool + " 2>&1 >/dev/null");
  EXPECT_EQ(bare.code, 2);
  EXPECT_EQ(bare.out, RunCommand(kTool + " --help").out);
}

// `help NAME` prints on standard output the text a usage error prints on
// standard error (after the line naming the fault), for every command.
TEST(Help, CommandHelpIsTheUsageErrorText) {
  for (const std::string& synopsis : Synopses()) {
    const std::string name = NameOf(synopsis);
    SCOPED_TRACE(name);
    const auto help = RunCommand(kTool + " help " + name);
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("usage: ombrix " + name, 0), 0u) << help.out;
    EXPECT_NE(help.out.find(synopsis.substr(std::string("ombrix ").size())), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("\n\n"), std::string::npos) << "no description: " << help.out;
    const auto bad = RunCommand(kTool + " " + name + " --no-such-option 2>&1 >/dev/null");
    EXPECT_EQ(bad.code, 2);
    std::string text = bad.out;
    if (text.rfind("ombrix " + name + ":", 0) == 0) text = text.substr(text.find('\n') + 1);
    EXPECT_EQ(text, help.out);
  }
  const auto unknown = RunCommand(kTool + " help nosuch 2>&1");
  EXPECT_EQ(unknown.code, 2);
  EXPECT_NE(unknown.out.find("unknown command 'nosuch'"), std::string::npos) << unknown.out;
}

TEST(Help, VersionIsTheLibrarysVersion) {
  const auto r = RunCommand(kTool + " --version");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, std::string("ombrix ") + OMBRIX_PROJECT_VERSION + "\n");
}

// The man page as built names every synopsis the tool prints, and the version.
TEST(Help, ManPageHasEverySynopsis) {
  const auto page = RunCommand("groff -man -Tascii -rLL=250n -P-cbou '" + std::string(OMBRIX_BINARY_DIR) +
                               "/ombrix.1' 2>&1");
  ASSERT_EQ(page.code, 0) << page.out;
  std::set<std::string> lines;
  for (std::string line : Lines(page.out)) lines.insert(line.substr(std::min(line.find_first_not_of(' '), line.size())));
  for (const std::string& synopsis : Synopses()) EXPECT_TRUE(lines.count(synopsis)) << synopsis;
  EXPECT_NE(page.out.find(std::string("OmbrixPicture ") + OMBRIX_PROJECT_VERSION), std::string::npos);
}

}  // namespace
