// SPDX-License-Identifier: MIT
// ombrix --help, ombrix help COMMAND, --version and the man page agree with
// the commands the tool has.
#include <gtest/gtest.h>

#include <regex>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/TestCommand.h"
#include "tests/common/TestFiles.h"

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

// Each command in the overview has a line of its own on what it does, after
// its synopses; each command's help ends with its exit statuses.
TEST(Help, OverviewSaysWhatEachCommandDoes) {
  const std::vector<std::string> lines = Lines(RunCommand(kTool + " --help").out);
  size_t commands = 0;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].rfind("  ombrix ", 0) != 0 || lines[i + 1].rfind("  ombrix ", 0) == 0) continue;
    ++commands;
    SCOPED_TRACE(lines[i]);
    const std::string& summary = lines[i + 1];
    ASSERT_EQ(summary.rfind("      ", 0), 0u) << summary;
    EXPECT_GT(summary.size(), 20u) << summary;
    const std::string name = NameOf(lines[i].substr(2));
    EXPECT_NE(RunCommand(kTool + " help " + name).out.find("\nExit status: "), std::string::npos) << name;
  }
  EXPECT_EQ(commands, std::set<std::string>({"decode", "help", "info", "reg", "regsvr", "script", "show"}).size());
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
  // every command's entry names its exit statuses
  const size_t commands = page.out.find("\nCOMMANDS\n"), options = page.out.find("\nOPTIONS\n");
  ASSERT_LT(commands, options);
  for (const std::string& synopsis : Synopses()) {
    const std::string name = NameOf(synopsis);
    size_t entry = page.out.find("\n       " + name + " ", commands);
    if (entry > options) entry = page.out.find("\n       " + name + "\n", commands);
    ASSERT_LT(entry, options) << name;
    const size_t next = page.out.find("\n\n", entry);  // the next entry
    EXPECT_LT(page.out.find("Exit status: ", entry), std::min(next, options)) << name;
  }
}

std::string Source(const char* path) { return xp::test::Slurp(std::string(OMBRIX_BINARY_DIR) + "/" + path); }

// Every key that info --json prints is described in the man page.
TEST(Help, ManPageDescribesEveryJsonKey) {
  const auto json = RunCommand(kTool + " info --json '" + std::string(OMBRIX_PNGSUITE_DIR) + "/ctzn0g04.png'");
  ASSERT_EQ(json.code, 0) << json.out;
  const std::string page = Source("ombrix.1");
  const size_t section = page.find("\n.SH JSON INFO\n"), end = page.find("\n.SH ", section + 1);
  ASSERT_NE(section, std::string::npos);
  const std::string keys = page.substr(section, end - section);
  int found = 0;
  for (size_t at = json.out.find('"'); at != std::string::npos; at = json.out.find(", \"", at)) {
    if (json.out[at] == ',') at += 2;
    const std::string key = json.out.substr(at + 1, json.out.find('"', at + 1) - at - 1);
    ++found;
    EXPECT_TRUE(keys.find(".B " + key + "\n") != std::string::npos || keys.find(".B " + key + "\\fR") != std::string::npos ||
                keys.find("\\fB" + key + "\n") != std::string::npos)
        << key;
    at = json.out.find("\": ", at);
  }
  EXPECT_EQ(found, 16);
}

// The man page's example script runs as it stands, beside the pictures it names.
TEST(Help, ManPageExampleScriptRuns) {
  const std::string page = Source("ombrix.1");
  const size_t example = page.find("\n.SS Example\n.nf\n"), end = page.find("\n.fi\n", example);
  ASSERT_LT(example, end);
  std::string script = page.substr(example + 17, end + 1 - example - 17);
  for (size_t at; (at = script.find("\\&")) != std::string::npos;) script.erase(at, 2);
  const std::filesystem::path dir = xp::test::FreshTestDir("ombrix-man-example");
  for (const char* picture : {"normal.png", "over.bmp"})
    std::filesystem::copy_file(std::string(OMBRIX_SOURCE_DIR) + "/examples/" + picture, dir / picture);
  xp::test::Spit(dir / "example.txt", script);
  const auto r = RunCommand("cd '" + dir.string() + "' && OMBRIX_REGISTRY='" + dir.string() + "/registry.txt' " + kTool +
                            " script example.txt 2>&1");
  EXPECT_EQ(r.code, 0) << script << r.out;
  for (const char* line : {"LoadPNG: True\n", "event P1.MouseEnter\n", "event P1.MouseLeave\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;
  EXPECT_TRUE(std::filesystem::exists(dir / "over.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "form.frm"));
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// What the bash completion offers for the words typed so far (the last one
// being completed).
std::set<std::string> Completion(const std::string& words) {
  const auto r = RunCommand("bash -c 'source \"" + std::string(OMBRIX_SOURCE_DIR) +
                            "/tools/ombrix/ombrix.bash\"; COMP_WORDS=(" + words +
                            "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _ombrix; printf \"%s\\n\" \"${COMPREPLY[@]}\"'");
  EXPECT_EQ(r.code, 0) << words;
  std::set<std::string> out;
  for (const std::string& line : Lines(r.out))
    if (!line.empty()) out.insert(line);
  return out;
}

// The completion knows every command and, for each, the options its
// synopsis lines name.
TEST(Completion, CommandsAndOptionsAsTheToolHasThem) {
  std::set<std::string> names = {"--help", "--version", "-h"};
  std::map<std::string, std::set<std::string>> options;
  const std::regex option(R"((^|[ \[|])(--?[a-z][a-z-]*|--)(?=[ \]|]|$))");
  for (const std::string& synopsis : Synopses()) {
    const std::string name = NameOf(synopsis);
    names.insert(name);
    auto& set = options[name];
    for (std::sregex_iterator it(synopsis.begin(), synopsis.end(), option), end; it != end; ++it) set.insert((*it)[2]);
  }
  EXPECT_EQ(Completion("ombrix \"\""), names);
  for (const auto& [name, want] : options) {
    SCOPED_TRACE(name);
    if (name == "help") continue;  // its operand is a command
    EXPECT_EQ(Completion("ombrix " + name + (name == "reg" ? " set K N V -" : " -")), want);
  }
  EXPECT_EQ(Completion("ombrix help s"), (std::set<std::string>{"script", "show"}));
  EXPECT_EQ(Completion("ombrix reg \"\""), (std::set<std::string>{"get", "set", "delete"}));
  EXPECT_EQ(Completion("ombrix reg set K N V --type \"\""), (std::set<std::string>{"sz", "expand_sz", "dword"}));
  // after -- only file names: those of the command's kind, and folders
  const std::string pictures = std::string(OMBRIX_SOURCE_DIR) + "/examples/";
  EXPECT_EQ(Completion("ombrix decode -- " + pictures + "n"), (std::set<std::string>{pictures + "normal.png"}));
  EXPECT_EQ(Completion("ombrix info -- " + pictures + "o"), (std::set<std::string>{}));  // over.bmp is no PNG
  EXPECT_EQ(Completion("ombrix decode -- -"), (std::set<std::string>{}));
}

}  // namespace
