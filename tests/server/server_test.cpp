/*
 * Exercises the library as a registered server, both from outside through the regsvr command and
 * in-process through the Dll functions and CreateObject. Registration stores the library's path
 * under each ProgID, and CreateObject falls back on that entry when the process does not know the
 * class itself. The tests share process-wide state, namely the class table and the count of live
 * objects and factories. A test that removes a class must therefore put it back, and one that
 * counts must release what it holds.
 */
#include "tests/common/StoreFixture.h"
#include "xpPicture/Server.h"
#include "xpPicture/platform/runtime/CreateObject.h"
#include "xpPicture/platform/runtime/Library.h"

using namespace xp;

namespace {

using ServerTest = StoreTest;

std::string Registered(const std::string& progid) {
  return platform::ReadRegistryString(platform::HKEY_CURRENT_USER, rt::ServerKey(progid), "").value_or("<none>");
}

// The object of a successful creation is dropped at once; only the error number matters.
int32_t CreateError(const std::string& progid) {
  return xp::test::ErrorOf([&] { rt::CreateObject(progid); });
}

}  // namespace

TEST_F(ServerTest, RegsvrWritesAndRemovesTheProgIds) {
  const auto r = Ombrix("regsvr");
  ASSERT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("registered OmbrixPicture.Error\n"), std::string::npos);
  // The stored path is compared as text, so the expected one must be absolute and have its links
  // resolved too.
  const std::string lib = fs::canonical(OMBRIX_LIBRARY_FILE).string();
  EXPECT_EQ(Registered("OmbrixPicture.Error"), lib);
  EXPECT_EQ(rt::LibraryPath(), lib);
  for (const auto& id : ServerProgIds()) EXPECT_EQ(Registered(id), lib) << id;
  // An unrelated value in the same store, there to show that unregistering leaves it alone.
  platform::WriteRegistryString(platform::HKEY_CURRENT_USER, "Software\\Ombrix", "ErrorLog", "/x");
  const auto u = Ombrix("regsvr -u");
  ASSERT_EQ(u.code, 0);
  EXPECT_NE(u.out.find("unregistered OmbrixPicture.Error\n"), std::string::npos);
  for (const auto& id : ServerProgIds()) EXPECT_EQ(Registered(id), "<none>") << id;
  platform::HKEY k = 0;
  // A missing value would not prove enough: the key itself must be gone, so opening it has to
  // fail.
  EXPECT_NE(platform::RegOpenKeyExA(platform::HKEY_CURRENT_USER, "Software\\Classes\\OmbrixPicture.Error", 0,
                                    0x20019, &k),
            platform::ERROR_SUCCESS);
  // nothing else of the store goes with them
  EXPECT_EQ(platform::ReadRegistryString(platform::HKEY_CURRENT_USER, "Software\\Ombrix", "ErrorLog").value_or(""),
            "/x");
  EXPECT_EQ(Ombrix("regsvr -u").code, 0);  // twice is fine
  EXPECT_EQ(Ombrix("regsvr --bogus").code, 2);
}

TEST_F(ServerTest, RegsvrFailsWhereTheStoreCannotBeWritten) {
  // A folder in that place cannot be opened as a file, whatever rights the user has. The command
  // must then fail with 1 and not claim any registration.
  fs::create_directories(store_);  // a folder where the store file should be
  const auto r = Ombrix("regsvr");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Ombrix("regsvr -u").code, 1);
  EXPECT_TRUE(fs::is_directory(store_));
}

TEST_F(ServerTest, CreateObjectThroughTheRegisteredServer) {
  // Registered by another process; this one no longer knows the class itself.
  ASSERT_EQ(Ombrix("regsvr").code, 0);
  // Kept so that the class can be registered again at the end, as the removal affects the whole
  // process.
  const rt::ClassFactoryRef inProcess = rt::FindClass(kProgIdError);
  ASSERT_NE(inProcess, nullptr);
  rt::UnregisterClass(kProgIdError);
  // With the in-process entry gone, this can only succeed through the path in the store. The
  // lower-case name must be found as well.
  rt::ObjectRef e = rt::CreateObject("ombrixpicture.error");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->ClassName(), "Error");
  rt::PutProperty(e, "SilentError", rt::Variant(true));
  // The switch belongs to the library and not to the object: it is visible here and through a
  // second, new object.
  EXPECT_EQ(SilentSwitch(), True);
  EXPECT_EQ(rt::GetProperty(rt::CreateObject(kProgIdError), "SilentError").ToBoolean(), True);
  ASSERT_EQ(Ombrix("regsvr -u").code, 0);
  // Now neither the process nor the store knows the class, so creation has no way left.
  EXPECT_EQ(CreateError(kProgIdError), rt::errCantCreateObject);
  rt::RegisterClass(kProgIdError, inProcess);
}

TEST_F(ServerTest, ClassObjectsAndUnloading) {
  // 0 means that the library may be unloaded, 1 that something still holds it. Starting from 0
  // requires that no earlier test left an object alive.
  EXPECT_EQ(DllCanUnloadNow(), 0);
  rt::ClassFactoryRef f;
  EXPECT_EQ(DllGetClassObject("OmbrixPicture.Nope", &f), rt::CLASS_E_CLASSNOTAVAILABLE_);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(DllGetClassObject(nullptr, &f), rt::CLASS_E_CLASSNOTAVAILABLE_);
  // Without a place for the result the call is refused, even though the class exists.
  EXPECT_EQ(DllGetClassObject(kProgIdError, nullptr), rt::CLASS_E_CLASSNOTAVAILABLE_);
  ASSERT_EQ(DllGetClassObject("OMBRIXPICTURE.ERROR", &f), 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(DllCanUnloadNow(), 1);  // a factory is held
  rt::ObjectRef a = f->CreateInstance();
  rt::ObjectRef b = f->CreateInstance();
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);  // a new object each time
  f.reset();
  EXPECT_EQ(DllCanUnloadNow(), 1);  // objects are held
  a.reset();
  // Both pointers share one object, so releasing b alone must not bring the count to zero.
  rt::ObjectRef copy = b;
  b.reset();
  EXPECT_EQ(DllCanUnloadNow(), 1);
  copy.reset();
  EXPECT_EQ(DllCanUnloadNow(), 0);
  // objects made in-process count as well
  rt::ObjectRef c = rt::CreateObject(kProgIdError);
  EXPECT_EQ(DllCanUnloadNow(), 1);
  c.reset();
  EXPECT_EQ(DllCanUnloadNow(), 0);
}

TEST_F(ServerTest, TheLibraryObject) {
  rt::ObjectRef app = rt::LibraryObject();
  EXPECT_EQ(rt::GetProperty(app, "Title").ToString(), "OmbrixPicture");
  EXPECT_EQ(rt::GetProperty(app, "exename").ToString(), "OmbrixPicture");
  // The folder that holds the library, not the library file itself.
  EXPECT_EQ(rt::GetProperty(app, "Path").ToString(), fs::canonical(OMBRIX_LIBRARY_FILE).parent_path().string());
  EXPECT_EQ(rt::GetProperty(app, "Major").ToInteger(), 2);
  EXPECT_EQ(rt::GetProperty(app, "Minor").ToInteger(), 8);
  EXPECT_EQ(rt::GetProperty(app, "Revision").ToInteger(), 0);
  // Title can only be read, so the put has to raise.
  EXPECT_THROW(rt::PutProperty(app, "Title", rt::Variant("x")), rt::RuntimeError);
}
