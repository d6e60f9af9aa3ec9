#pragma once
// A test with its own X server: programs started on it, and on a failure a
// screenshot of the whole screen (PNG, under <build>/realx-shots/) and the
// programs' error output, so that what went wrong can be seen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/TestFiles.h"
#include "XServer.h"
#include "xpPicture/platform/gdi/ImageFile.h"

namespace realx {

class RealXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = xp::test::FreshTestDir("realx-");
    x_ = std::make_unique<XServer>(dir_);
    ASSERT_TRUE(x_->Ok()) << x_->Error() << "\n" << xp::test::Slurp(dir_ / "xvfb.log");
  }
  void TearDown() override {
    if (HasFailure()) {
      Snap("end");
      for (const auto& [name, child] : children_)
        std::cerr << "--- " << name << ": standard output\n"
                  << child->Out() << "--- " << name << ": standard error\n"
                  << xp::test::Slurp(dir_ / (name + ".err"));
    }
    for (auto& [name, child] : children_) child->Stop();
    children_.clear();
    x_.reset();
    if (!HasFailure()) std::filesystem::remove_all(dir_);
  }

  // Runs a program on this test's server, with more environment variables
  // if given; it is stopped at the end of the test at the latest.
  xp::test::ChildProcess& Start(const std::string& name, std::vector<std::string> argv,
                                const std::vector<std::pair<std::string, std::optional<std::string>>>& env = {}) {
    xp::test::ChildOptions o;
    o.argv = std::move(argv);
    o.env = {{"DISPLAY", x_->Name()}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", "xcb"}};
    o.env.insert(o.env.end(), env.begin(), env.end());
    o.workdir = dir_;
    o.stderrFile = dir_ / (name + ".err");
    children_.emplace_back(name, std::make_unique<xp::test::ChildProcess>(o));
    xp::test::ChildProcess& c = *children_.back().second;
    EXPECT_TRUE(c.Started()) << name << ": " << c.StartError();
    return c;
  }

  // The screen as it is now, kept as <build>/realx-shots/<test>-<label>.png.
  void Snap(const std::string& label) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path shots = OMBRIX_BINARY_DIR "/realx-shots";
    std::filesystem::create_directories(shots);
    const std::string file =
        (shots / (std::string(info->test_suite_name()) + "." + info->name() + "-" + label + ".png")).string();
    if (x_ && x_->Ok() && xp::platform::WritePng(x_->Grab(), file)) std::cerr << "screenshot: " << file << "\n";
  }

  // With OMBRIX_REALX_SHOTS naming a folder, a part of the screen is kept
  // there as <name>.png (the README's pictures of the real windows).
  void Keep(const std::string& name, int32_t x, int32_t y, int32_t width, int32_t height) {
    const char* folder = std::getenv("OMBRIX_REALX_SHOTS");
    if (!folder || !*folder) return;
    std::filesystem::create_directories(folder);
    const std::string file = (std::filesystem::path(folder) / (name + ".png")).string();
    EXPECT_TRUE(xp::platform::WritePng(x_->Grab(x, y, width, height), file)) << file;
  }

  XServer& X() { return *x_; }
  const std::filesystem::path& Dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<XServer> x_;
  std::vector<std::pair<std::string, std::unique_ptr<xp::test::ChildProcess>>> children_;
};

}  // namespace realx
