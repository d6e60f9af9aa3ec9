#include "xpPicture/Server.h"

#include <atomic>

#include "xpPicture/errors/Error.h"
#include "xpPicture/platform/os/Registry.h"
#include "xpPicture/platform/runtime/Library.h"
#include "xpPicture/platform/runtime/Text.h"

namespace xp {
namespace {

constexpr int32_t S_OK = 0;
constexpr int32_t S_FALSE = 1;
constexpr int32_t SELFREG_E_CLASS = static_cast<int32_t>(0x80040201u);
constexpr int32_t E_OUTOFMEMORY = static_cast<int32_t>(0x8007000Eu);

struct Entry {
  std::string progid;
  rt::ClassFactoryRef factory;
};

// What keeps the library in use: objects of its classes still held, and
// factories handed out by DllGetClassObject.
std::atomic<int32_t> g_objects{0};
std::atomic<int32_t> g_locks{0};

struct ObjectToken {
  rt::ObjectRef object;
  explicit ObjectToken(rt::ObjectRef o) : object(std::move(o)) { ++g_objects; }
  ~ObjectToken() { --g_objects; }
};

class ServerFactory : public rt::ClassFactory {
 public:
  explicit ServerFactory(std::function<rt::ObjectRef()> create) : create_(std::move(create)) {}
  rt::ObjectRef CreateInstance() override {
    rt::ObjectRef inner = create_();
    if (!inner) return nullptr;
    // The caller's reference shares the token, so the count drops with its last copy.
    auto token = std::make_shared<ObjectToken>(inner);
    return rt::ObjectRef(token, inner.get());
  }

 private:
  std::function<rt::ObjectRef()> create_;
};

// A factory as a caller holds it: the library stays in use while it lives.
class LockedFactory : public rt::ClassFactory {
 public:
  explicit LockedFactory(rt::ClassFactoryRef inner) : inner_(std::move(inner)) { ++g_locks; }
  ~LockedFactory() override { --g_locks; }
  rt::ObjectRef CreateInstance() override { return inner_->CreateInstance(); }

 private:
  rt::ClassFactoryRef inner_;
};

std::vector<Entry>& Table() {
  static std::vector<Entry> t;
  return t;
}

const ServerClass kErrorClass(kProgIdError, [] { return std::make_shared<Error>(); });

}  // namespace

ServerClass::ServerClass(const char* progid, std::function<rt::ObjectRef()> create) {
  auto factory = std::make_shared<ServerFactory>(std::move(create));
  Table().push_back({progid, factory});
  // Hosts in this process create them without any registration.
  rt::RegisterClass(progid, factory);
}

std::vector<std::string> ServerProgIds() {
  std::vector<std::string> ids;
  for (const auto& e : Table()) ids.push_back(e.progid);
  return ids;
}

}  // namespace xp

// No exception leaves an entry point: a failure becomes its result code.
extern "C" int32_t DllRegisterServer() {
  try {
    const std::string path = xp::rt::LibraryPath();
    if (path.empty()) return xp::SELFREG_E_CLASS;
    for (const auto& e : xp::Table())
      if (xp::platform::WriteRegistryString(xp::platform::HKEY_CURRENT_USER, xp::rt::ServerKey(e.progid), "", path) !=
          xp::platform::ERROR_SUCCESS)
        return xp::SELFREG_E_CLASS;
    return xp::S_OK;
  } catch (...) {
    return xp::SELFREG_E_CLASS;
  }
}

extern "C" int32_t DllUnregisterServer() {
  try {
    for (const auto& e : xp::Table()) {
      const long rc = xp::platform::RegDeleteTreeA(xp::platform::HKEY_CURRENT_USER, "Software\\Classes\\" + e.progid);
      if (rc != xp::platform::ERROR_SUCCESS && rc != xp::platform::ERROR_FILE_NOT_FOUND) return xp::SELFREG_E_CLASS;
    }
    return xp::S_OK;
  } catch (...) {
    return xp::SELFREG_E_CLASS;
  }
}

extern "C" int32_t DllGetClassObject(const char* progid, xp::rt::ClassFactoryRef* out) {
  if (!progid || !out) return xp::rt::CLASS_E_CLASSNOTAVAILABLE_;
  try {
    for (const auto& e : xp::Table())
      if (xp::rt::IEquals(e.progid, progid)) {
        *out = std::make_shared<xp::LockedFactory>(e.factory);
        return xp::S_OK;
      }
  } catch (...) {
    return xp::E_OUTOFMEMORY;
  }
  return xp::rt::CLASS_E_CLASSNOTAVAILABLE_;
}

extern "C" int32_t DllCanUnloadNow() {
  return xp::g_objects.load() == 0 && xp::g_locks.load() == 0 ? xp::S_OK : xp::S_FALSE;
}
