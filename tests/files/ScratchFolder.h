#pragma once
// A fresh folder for each test of the area, removed afterwards (also after
// a test took its permissions away).
#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>

#include "tests/common/TestFiles.h"

namespace files_test {

// A user other than the one running the tests ("nobody"), for files the
// superuser hands over.
inline constexpr uid_t kOtherUser = 65534;

class ScratchFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = xp::test::FreshTestDir("ombrix-files-"); }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path dir_;
};

}  // namespace files_test
