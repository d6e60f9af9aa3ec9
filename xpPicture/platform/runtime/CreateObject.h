#pragma once
// Objects by programmatic identifier, as COM's CoCreateInstance gives them.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "xpPicture/platform/runtime/Object.h"

namespace xp::rt {

// Hands out instances of one class.
class ClassFactory {
 public:
  virtual ~ClassFactory() = default;
  virtual ObjectRef CreateInstance() = 0;
};
using ClassFactoryRef = std::shared_ptr<ClassFactory>;

// A factory from a function.
ClassFactoryRef MakeFactory(std::function<ObjectRef()> create);

// In-process registration (a class of this process, found before the store).
void RegisterClass(std::string progid, ClassFactoryRef factory);
void UnregisterClass(std::string_view progid);
// The in-process factory of a ProgID, or none.
ClassFactoryRef FindClass(std::string_view progid);

// The key under HKEY_CURRENT_USER where a ProgID's server is recorded; its
// default value is the path of the shared library.
std::string ServerKey(std::string_view progid);

// Entry point that a server library exports, as DllGetClassObject does.
// Returns 0 and fills `out` when it serves the ProgID.
using GetClassObjectFn = int32_t (*)(const char* progid, ClassFactoryRef* out);
inline constexpr const char* kGetClassObjectSymbol = "DllGetClassObject";
inline constexpr int32_t S_OK_ = 0;
inline constexpr int32_t CLASS_E_CLASSNOTAVAILABLE_ = static_cast<int32_t>(0x80040111u);

// Where CreateObject finds the server library of a ProgID it does not know:
// the path to load, or none. The settings store installs its reader of
// ServerKey here (the runtime lies below the store); it gives only a library
// that no one else could have changed, by its real path. Without a lookup,
// only in-process classes are found.
using ServerPathLookup = std::optional<std::string> (*)(std::string_view progid);
void SetServerPathLookup(ServerPathLookup lookup);

// Creates an instance: in-process classes first, then a server library named
// in the settings store by its absolute path. Raises 429 when no class can be
// found or made.
ObjectRef CreateObject(std::string_view progid);

}  // namespace xp::rt
