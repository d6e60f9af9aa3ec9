// SPDX-License-Identifier: MIT
#pragma once
// The library's entry points as an in-process server: registration of its
// creatable classes and their factories.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "xpPicture/platform/runtime/Export.h"
#include "xpPicture/platform/runtime/CreateObject.h"

namespace xp {

inline constexpr const char* kProgIdPicture = "OmbrixPicture.xpPicture";
inline constexpr const char* kProgIdSpEv = "OmbrixPicture.SpEv";
inline constexpr const char* kProgIdError = "OmbrixPicture.Error";

/// A creatable class of this library. Modules declare theirs with a static
/// ServerClass object; DllGetClassObject hands out exactly these.
struct OMBRIX_API ServerClass {
  /// Registers `create` as the factory of `progid` ("OmbrixPicture.xpPicture", ...).
  ServerClass(const char* progid, std::function<rt::ObjectRef()> create);
};

// The ProgIDs this library serves, in registration order.
std::vector<std::string> ServerProgIds();

}  // namespace xp

// The in-process server's entry points. DllGetClassObject fills `out` with a
// factory for the ProgID (0) or gives CLASS_E_CLASSNOTAVAILABLE; DllCanUnloadNow
// is 0 (S_OK) once no object of the library's classes and no factory handed
// out is held any more, else 1 (S_FALSE).
extern "C" {
int32_t DllRegisterServer();
int32_t DllUnregisterServer();
int32_t DllGetClassObject(const char* progid, xp::rt::ClassFactoryRef* out);
int32_t DllCanUnloadNow();
}
