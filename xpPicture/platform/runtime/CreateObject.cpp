#include "xpPicture/platform/runtime/CreateObject.h"

#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <set>

#include "xpPicture/platform/os/Files.h"
#include "xpPicture/platform/os/Registry.h"
#include "xpPicture/platform/runtime/Text.h"

namespace xp::rt {
namespace {

struct FunctionFactory : ClassFactory {
  std::function<ObjectRef()> create;
  ObjectRef CreateInstance() override { return create(); }
};

std::map<std::string, ClassFactoryRef>& Classes() {
  static std::map<std::string, ClassFactoryRef> m;
  return m;
}

// Server libraries stay loaded for the life of the process, as COM keeps
// them until CoFreeUnusedLibraries.
void* LoadServer(const std::string& path) {
  static std::map<std::string, void*> loaded;
  auto it = loaded.find(path);
  if (it != loaded.end()) return it->second;
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (h) loaded[path] = h;
  return h;
}

// A registration that names a library no one else could have changed: its
// real path, or empty after one line on standard error (once per library,
// class and reason) that says why it is not loaded.
std::string TrustedServer(std::string_view progid, const std::string& path) {
  std::string real;
  const std::string why = platform::WhyNotLoadable(path, real);
  if (why.empty()) return real;
  static std::set<std::string> told;
  if (told.insert(std::string(progid) + '\0' + path + '\0' + why).second)
    std::fprintf(stderr, "OmbrixPicture: the library %s of the class %.*s is not loaded: %s\n", path.c_str(),
                 static_cast<int>(progid.size()), progid.data(), why.c_str());
  return "";
}

}  // namespace

ClassFactoryRef MakeFactory(std::function<ObjectRef()> create) {
  auto f = std::make_shared<FunctionFactory>();
  f->create = std::move(create);
  return f;
}

void RegisterClass(std::string progid, ClassFactoryRef factory) { Classes()[Lower(progid)] = std::move(factory); }
void UnregisterClass(std::string_view progid) { Classes().erase(Lower(progid)); }

ClassFactoryRef FindClass(std::string_view progid) {
  auto it = Classes().find(Lower(progid));
  return it != Classes().end() ? it->second : nullptr;
}

std::string ServerKey(std::string_view progid) {
  return "Software\\Classes\\" + std::string(progid) + "\\InprocServer32";
}

ObjectRef CreateObject(std::string_view progid) {
  if (progid.empty()) Raise(errCantCreateObject);
  ClassFactoryRef factory = FindClass(progid);
  if (!factory) {
    const auto path = platform::ReadRegistryString(platform::HKEY_CURRENT_USER, ServerKey(progid), "");
    if (!path || path->empty()) Raise(errCantCreateObject);
    // Only an absolute path to a file that only root or this user can
    // change: a bare name would send the loader searching LD_LIBRARY_PATH
    // and the system folders, and a file others may write is their code.
    const std::string real = TrustedServer(progid, *path);
    if (real.empty()) Raise(errCantCreateObject);
    void* h = LoadServer(real);
    if (!h) Raise(errCantCreateObject);
    auto get = reinterpret_cast<GetClassObjectFn>(dlsym(h, kGetClassObjectSymbol));
    if (!get) Raise(errCantCreateObject);
    const std::string id(progid);
    if (get(id.c_str(), &factory) != S_OK_ || !factory) Raise(errCantCreateObject);
  }
  ObjectRef obj = factory->CreateInstance();
  if (!obj) Raise(errCantCreateObject);
  return obj;
}

}  // namespace xp::rt
