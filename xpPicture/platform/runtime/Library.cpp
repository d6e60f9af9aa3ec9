// SPDX-License-Identifier: MIT
#include "xpPicture/platform/runtime/Library.h"

#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <stdlib.h>

#include <array>

#ifndef OMBRIX_VERSION_MAJOR
// The three defaults apply together, so a build that sets the major number must set the other two
// as well.
#define OMBRIX_VERSION_MAJOR 2
#define OMBRIX_VERSION_MINOR 8
#define OMBRIX_VERSION_PATCH 0
#endif

namespace xp::rt {

namespace {

std::string RealPath(const std::string& path) {
  char real[PATH_MAX];
  return realpath(path.c_str(), real) ? std::string(real) : path;
}

}  // namespace

std::string LibraryPath() {
  Dl_info info{};
  link_map* map = nullptr;
  if (dladdr1(reinterpret_cast<void*>(&LibraryPath), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0)
    return "";
#ifdef OMBRIX_PROGRAM_TO_LIBRARY
  // Built into a program (the tool links the library in, for its start-up):
  // the library file is where the program's own install puts it, beside the
  // modules and the settings that belong to it. The program is named by the
  // kernel, never by its argv[0].
  if (map && !map->l_prev) {
    const std::string program = RealPath("/proc/self/exe");
    const size_t slash = program.rfind('/');
    if (program.empty() || program[0] != '/' || slash == std::string::npos) return "";
    return RealPath(program.substr(0, slash + 1) + OMBRIX_PROGRAM_TO_LIBRARY);
  }
#endif
  if (!info.dli_fname) return "";
  return RealPath(info.dli_fname);
}

std::string LibraryFolder() {
  std::string p = LibraryPath();
  auto slash = p.rfind('/');
  if (slash == std::string::npos) return "";
  // The root keeps its slash: "/a.so" gives "/", while "/x/a.so" gives "/x".
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

std::string LibraryFileName() { return "OmbrixPicture"; }

LibraryVersion LibraryVersionInfo() { return {OMBRIX_VERSION_MAJOR, OMBRIX_VERSION_MINOR, OMBRIX_VERSION_PATCH}; }

namespace {

class App : public Object {
 public:
  std::string_view ClassName() const override { return "App"; }
  std::span<const MemberInfo> Members() const override {
    // The ids in this table must match the cases in Invoke.
    static constexpr std::array<MemberInfo, 6> kMembers{{
        {"Title", 1, DISPATCH_PROPERTYGET, "String", ""},
        {"EXEName", 2, DISPATCH_PROPERTYGET, "String", ""},
        {"Path", 3, DISPATCH_PROPERTYGET, "String", ""},
        {"Major", 4, DISPATCH_PROPERTYGET, "Integer", ""},
        {"Minor", 5, DISPATCH_PROPERTYGET, "Integer", ""},
        {"Revision", 6, DISPATCH_PROPERTYGET, "Integer", ""},
    }};
    return kMembers;
  }
  Variant Invoke(int32_t id, uint16_t kind, Args args) override {
    if (kind != DISPATCH_PROPERTYGET || !args.empty()) Raise(errNotSupported);
    const auto v = LibraryVersionInfo();
    switch (id) {
      case 1: case 2: return Variant(LibraryFileName());
      case 3: return Variant(LibraryFolder());
      case 4: return Variant(static_cast<int16_t>(v.major));
      case 5: return Variant(static_cast<int16_t>(v.minor));
      case 6: return Variant(static_cast<int16_t>(v.revision));
      default: Raise(errNotSupported);
    }
  }
};

}  // namespace

ObjectRef LibraryObject() {
  static ObjectRef app = std::make_shared<App>();
  return app;
}

}  // namespace xp::rt
