// ombrix reg get|set|delete: edits the settings store.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Command.h"
#include "xpPicture/platform/os/Files.h"
#include "xpPicture/platform/os/Registry.h"

namespace {

using namespace xp::platform;

int Fail(const std::string& what) {
  std::fprintf(stderr, "ombrix reg: %s\n", what.c_str());
  return 1;
}

// A write the store refused, with what it ran into; a lock that another
// writer kept is exit status 2, as the write can be tried again.
int WriteFailed(long rc) {
  const std::string why = RegistryProblem();
  Fail(why.empty() ? "cannot write " + RegistryFilePath() : why);
  return rc == ERROR_LOCK_FAILED ? 2 : 1;
}

// Bad arguments: the message, the usage and the usage exit code.
int UsageError(const std::string& what) { return ombrix::UsageError("reg", what); }

constexpr const char* kUsage =
    "reg get KEY NAME\n"
    "reg set KEY NAME VALUE [--type sz|expand_sz|dword]\n"
    "reg delete KEY NAME\n"
    "\n"
    "Reads, writes or removes a value of the settings store: $OMBRIX_REGISTRY,\n"
    "else $XDG_CONFIG_HOME/Ombrix/registry.txt, else\n"
    "$HOME/.config/Ombrix/registry.txt, each only as an absolute path.\n"
    "KEY is written like 'HKCU\\Software\\Ombrix'. A DWORD is given in decimal\n"
    "(negative numbers allowed) or as 0x hex; get prints it as a signed number.\n"
    "  --type sz|expand_sz|dword   the type of the value set (default sz)\n"
    "A writer waits for the store's lock while other writers keep changing the\n"
    "store, at most 5 s without a change and 60 s in all.\n"
    "Exit status: 0 done; 1 no such key or value, or the store cannot be\n"
    "written; 2 bad arguments, or the store's lock could not be taken.";

// A value as the library reads it: texts up to their first zero byte, a
// DWORD as a signed decimal number, anything else as hex bytes.
std::string FormatValue(uint32_t type, const std::vector<uint8_t>& data) {
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    auto end = std::find(data.begin(), data.end(), uint8_t{0});
    return std::string(data.begin(), end);
  }
  if (type == REG_DWORD && data.size() == 4) {
    const uint32_t v = data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
    return std::to_string(static_cast<int32_t>(v));
  }
  std::string hex;
  for (uint8_t b : data) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", b);
    hex += buf;
  }
  return hex;
}

// A 32-bit number in decimal (signed or not) or with 0x in hex.
bool ParseDword(const std::string& text, uint32_t& out) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, hex ? 16 : 10);
  if (errno || *end || v < INT32_MIN || v > static_cast<long long>(UINT32_MAX)) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

int RunReg(const std::vector<std::string>& all) {
  // A store half written when a signal ends the tool leaves no temporary.
  RemoveTemporariesOnSignals();
  // Values may be negative numbers: only --type and -- are options here.
  const ombrix::Arguments args = ombrix::ParseArguments(all, {}, {"--type"}, true);
  if (!args.error.empty()) return UsageError(args.error);
  const std::vector<std::string>& a = args.operands;
  if (a.size() < 3) return UsageError("");
  // A line break in a key path would write a section of its own into the store.
  if (!IsStorableName(a[1])) return UsageError("the key path holds a control character (line break, NUL, ...)");
  if (!IsStorableName(a[2])) return UsageError("the value name holds a control character (line break, NUL, ...)");
  HKEY root = 0;
  std::string sub;
  if (!ParseKeyPath(a[1], root, sub)) return UsageError("unknown root key in '" + a[1] + "'");
  // Never a store in the working folder: without a home there is none.
  if (RegistryFilePath().empty())
    return Fail("no settings store: none of OMBRIX_REGISTRY, XDG_CONFIG_HOME and HOME is set to an absolute path");
  const std::string& verb = a[0];
  const std::string& name = a[2];
  const bool typed = !args.options.empty();
  if (verb == "get" && a.size() == 3 && !typed) {
    HKEY k = 0;
    if (RegOpenKeyExA(root, sub, 0, 0x20019, &k) != ERROR_SUCCESS) return Fail("no such key");
    uint32_t type = 0, size = 0;
    std::vector<uint8_t> data;
    long rc = RegQueryValueExA(k, name, &type, nullptr, &size);
    if (rc == ERROR_SUCCESS) {
      data.resize(size);
      rc = RegQueryValueExA(k, name, &type, data.data(), &size);
      data.resize(size);
    }
    RegCloseKey(k);
    if (rc != ERROR_SUCCESS) return Fail("no such value");
    std::printf("%s\n", FormatValue(type, data).c_str());
    return 0;
  }
  if (verb == "set" && a.size() == 4) {
    const std::string type = typed ? args.options.back().second : "sz";
    long rc;
    if (type == "sz" || type == "expand_sz") {
      rc = WriteRegistryString(root, sub, name, a[3], type == "sz" ? REG_SZ : REG_EXPAND_SZ);
    } else if (type == "dword") {
      uint32_t v = 0;
      if (!ParseDword(a[3], v)) return UsageError("not a 32-bit number: " + a[3]);
      rc = WriteRegistryDword(root, sub, name, v);
    } else {
      return UsageError("unknown type '" + type + "'");
    }
    return rc == ERROR_SUCCESS ? 0 : WriteFailed(rc);
  }
  if (verb == "delete" && a.size() == 3 && !typed) {
    HKEY k = 0;
    if (RegOpenKeyExA(root, sub, 0, 0x2003F, &k) != ERROR_SUCCESS) return Fail("no such key");
    const long rc = RegDeleteValueA(k, name);
    RegCloseKey(k);
    if (rc == ERROR_FILE_NOT_FOUND) return Fail("no such value");
    return rc == ERROR_SUCCESS ? 0 : WriteFailed(rc);
  }
  return UsageError("");
}

const ombrix::Command kReg("reg", kUsage, RunReg);

}  // namespace
