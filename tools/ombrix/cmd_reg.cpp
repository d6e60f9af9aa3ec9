// ombrix reg get|set|delete: edits the settings store.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Command.h"
#include "xpPicture/errors/basError.h"
#include "xpPicture/platform/Registry.h"

namespace {

using namespace xp::platform;

int Fail(const std::string& what) {
  std::fprintf(stderr, "ombrix reg: %s\n", what.c_str());
  return 1;
}

int RunReg(const std::vector<std::string>& a) {
  if (a.size() < 3) return Fail("usage: reg get KEY NAME | set KEY NAME VALUE [--type sz|expand_sz|dword] | delete KEY NAME"), ombrix::kExitUsage;
  HKEY root = 0;
  std::string sub;
  if (!ParseKeyPath(a[1], root, sub)) return Fail("unknown root key in '" + a[1] + "'"), ombrix::kExitUsage;
  const std::string& verb = a[0];
  const std::string& name = a[2];
  if (verb == "get" && a.size() == 3) {
    HKEY k = 0;
    if (RegOpenKeyExA(root, sub, 0, 0x20019, &k) != ERROR_SUCCESS) return Fail("no such key");
    uint32_t type = 0, size = 0;
    const bool exists = RegQueryValueExA(k, name, &type, nullptr, &size) == ERROR_SUCCESS;
    RegCloseKey(k);
    if (!exists) return Fail("no such value");
    std::printf("%s\n", xp::basError::ReadRegistryValue(root, sub, name).c_str());
    return 0;
  }
  if (verb == "set" && (a.size() == 4 || a.size() == 6)) {
    std::string type = "sz";
    if (a.size() == 6) {
      if (a[4] != "--type") return Fail("expected --type"), ombrix::kExitUsage;
      type = a[5];
    }
    long rc;
    if (type == "sz" || type == "expand_sz") {
      rc = WriteRegistryString(root, sub, name, a[3], type == "sz" ? REG_SZ : REG_EXPAND_SZ);
    } else if (type == "dword") {
      char* end = nullptr;
      const long long v = std::strtoll(a[3].c_str(), &end, 0);
      if (a[3].empty() || *end || v < INT32_MIN || v > UINT32_MAX) return Fail("not a 32-bit number: " + a[3]), ombrix::kExitUsage;
      rc = WriteRegistryDword(root, sub, name, static_cast<uint32_t>(v));
    } else {
      return Fail("unknown type '" + type + "'"), ombrix::kExitUsage;
    }
    return rc == ERROR_SUCCESS ? 0 : Fail("cannot write " + RegistryFilePath());
  }
  if (verb == "delete" && a.size() == 3) {
    HKEY k = 0;
    if (RegOpenKeyExA(root, sub, 0, 0x2003F, &k) != ERROR_SUCCESS) return Fail("no such key");
    const long rc = RegDeleteValueA(k, name);
    RegCloseKey(k);
    return rc == ERROR_SUCCESS ? 0 : Fail(rc == ERROR_FILE_NOT_FOUND ? "no such value" : "cannot write the store");
  }
  return Fail("usage: reg get KEY NAME | set KEY NAME VALUE [--type sz|expand_sz|dword] | delete KEY NAME"), ombrix::kExitUsage;
}

const ombrix::Command kReg("reg", "reg get KEY NAME | set KEY NAME VALUE [--type sz|expand_sz|dword] | delete KEY NAME",
                           RunReg);

}  // namespace
