#include "xpPicture/platform/runtime/CreateObject.h"

#include <dlfcn.h>

#include <map>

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
  // RTLD_NOW binds the library's symbols here, so an unresolved one gives null now instead of
  // stopping a later call.
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  // Failed loads are not remembered, so the next call tries the path again.
  if (h) loaded[path] = h;
  return h;
}

ServerPathLookup g_serverPathLookup = nullptr;

}  // namespace

void SetServerPathLookup(ServerPathLookup lookup) { g_serverPathLookup = lookup; }

ClassFactoryRef MakeFactory(std::function<ObjectRef()> create) {
  auto f = std::make_shared<FunctionFactory>();
  f->create = std::move(create);
  return f;
}

// Registering a ProgID again replaces its earlier factory.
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
    // The store gives only a library it may trust (see SetServerPathLookup).
    const auto path = g_serverPathLookup ? g_serverPathLookup(progid) : std::nullopt;
    if (!path || path->empty()) Raise(errCantCreateObject);
    void* h = LoadServer(*path);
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
