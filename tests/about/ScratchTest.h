#pragma once
// A fixture with a folder of its own per test: its bin/ comes first on PATH
// and, when asked, its registry.txt is the settings store. Both are restored
// and the folder removed after the test, once started programs have ended.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/common/TestFiles.h"
#include "xpPicture/platform/os/Shell.h"

namespace xp::test {

class ScratchTest : public ::testing::Test {
 protected:
  ScratchTest(const char* prefix, bool ownRegistry) : prefix_(prefix), ownRegistry_(ownRegistry) {}

  void SetUp() override {
    dir_ = std::filesystem::weakly_canonical(FreshTestDir(prefix_));
    std::filesystem::create_directories(dir_ / "bin");
    if (ownRegistry_) {
      oldRegistry_ = getenv("OMBRIX_REGISTRY") ? getenv("OMBRIX_REGISTRY") : "";
      setenv("OMBRIX_REGISTRY", (dir_ / "registry.txt").c_str(), 1);
    }
    oldPath_ = getenv("PATH") ? getenv("PATH") : "";
    PutBinFirstOnPath();
  }
  void TearDown() override {
    platform::ReapShellChildren(5000);
    setenv("PATH", oldPath_.c_str(), 1);
    if (ownRegistry_) setenv("OMBRIX_REGISTRY", oldRegistry_.c_str(), 1);
    std::filesystem::remove_all(dir_);
  }
  void PutBinFirstOnPath() const { setenv("PATH", ((dir_ / "bin").string() + ":" + oldPath_).c_str(), 1); }

  std::filesystem::path dir_;

 private:
  std::string prefix_;
  bool ownRegistry_;
  std::string oldRegistry_, oldPath_;
};

}  // namespace xp::test
