#pragma once
// A private settings store and folder per test, and helpers to run the tool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/common/ErrorOf.h"
#include "tests/common/TestCommand.h"
#include "tests/common/TestFiles.h"
#include "xpPicture/errors/Error.h"
#include "xpPicture/platform/os/Registry.h"

namespace fs = std::filesystem;
using xp::test::Slurp;
using xp::test::Spit;

// Works in another folder for as long as it lives.
class InFolder {
 public:
  explicit InFolder(const fs::path& p) : old_(fs::current_path()) { fs::current_path(p); }
  ~InFolder() {
    std::error_code ec;
    fs::current_path(old_, ec);
  }

 private:
  fs::path old_;
};

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = xp::test::FreshTestDir("ombrix-err-");
    fs::create_directories(dir_ / "logs");
    store_ = dir_ / "registry.txt";
    setenv("OMBRIX_REGISTRY", store_.c_str(), 1);
    xp::SilentSwitch() = xp::False;
  }
  void TearDown() override {
    xp::SilentSwitch() = xp::False;
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  void SetLog(const std::string& v) {
    ASSERT_EQ(xp::platform::WriteRegistryString(xp::platform::HKEY_CURRENT_USER, "Software\\Ombrix", "ErrorLog", v),
              0);
  }
  // Runs the real `ombrix` with the test's store; standard output and the exit code.
  xp::test::CommandResult Ombrix(const std::string& args) const {
    return xp::test::RunCommand(std::string(OMBRIX_BINARY_DIR) + "/bin/ombrix " + args + " 2>/dev/null");
  }
  fs::path dir_;
  fs::path store_;
};
