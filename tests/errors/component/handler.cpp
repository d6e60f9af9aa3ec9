// SPDX-License-Identifier: MIT
// A stand-in for the outside component "OmbrixErrorHandler.ErrorHandler":
// RaiseError appends what it was given to the file named by
// OMBRIX_TEST_HANDLER_RECORD. Built a second time with OMBRIX_HANDLER_FAILS,
// where RaiseError records and then raises.
#include <strings.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "xpPicture/platform/runtime/CreateObject.h"

namespace {

using namespace xp::rt;

std::atomic<int32_t> g_created{0};
std::atomic<int32_t> g_live{0};

std::string Describe(const Variant& v) {
  return std::to_string(static_cast<int>(v.Type())) + ":" + (v.IsObject() ? std::string("object") : v.ToString());
}

class ErrorHandler : public Object {
 public:
  ErrorHandler() : id_(++g_created) { ++g_live; }
  ~ErrorHandler() override { --g_live; }
  std::string_view ClassName() const override { return "ErrorHandler"; }
  std::span<const MemberInfo> Members() const override {
    static constexpr MemberInfo kMembers[] = {{"RaiseError", 1, DISPATCH_METHOD, "", ""}};
    return kMembers;
  }
  Variant Invoke(int32_t dispid, uint16_t kind, Args args) override {
    if (dispid != 1 || !(kind & DISPATCH_METHOD)) Raise(errNotSupported);
    CheckArgCount(args, 8, 8);
    std::string rec = "instance " + std::to_string(id_) + "\n";
    rec += "exe " + Describe(args[0]) + "\n";
    const ObjectRef app = args[1].ToObject();
    rec += "app " + GetProperty(app, "Title").ToString() + "|" + GetProperty(app, "Path").ToString() + "|" +
           GetProperty(app, "Major").ToString() + "." + GetProperty(app, "Minor").ToString() + "." +
           GetProperty(app, "Revision").ToString() + "\n";
    for (size_t i = 2; i < 8; ++i) rec += "arg" + std::to_string(i) + " " + Describe(args[i]) + "\n";
    rec += "end\n";
    if (const char* path = std::getenv("OMBRIX_TEST_HANDLER_RECORD")) {
      if (std::FILE* f = std::fopen(path, "ab")) {
        std::fwrite(rec.data(), 1, rec.size(), f);
        std::fclose(f);
      }
    }
    // The by-reference arguments are the caller's; writing them must change nothing there.
    args[2] = Variant(int32_t{0});
    args[3] = Variant("overwritten");
#ifdef OMBRIX_HANDLER_FAILS
    Raise(errInvalidCall, "handler refused");
#endif
    return {};
  }

 private:
  int32_t id_;
};

}  // namespace

extern "C" int32_t DllGetClassObject(const char* progid, ClassFactoryRef* out) {
  if (!progid || !out || strcasecmp(progid, "OmbrixErrorHandler.ErrorHandler") != 0) return CLASS_E_CLASSNOTAVAILABLE_;
  *out = MakeFactory([] { return std::make_shared<ErrorHandler>(); });
  return S_OK_;
}

// For the tests: instances made so far, and instances still alive.
extern "C" int32_t TestHandlerCreated() { return g_created.load(); }
extern "C" int32_t TestHandlerLive() { return g_live.load(); }
