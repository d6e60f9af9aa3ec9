#pragma once
// The Qt desktop on Qt's offscreen platform, started once for the program,
// and a form with an event log on it.
#include <gtest/gtest.h>

#include <QWidget>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "xpPicture/platform/desktop/Desktop.h"
#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/qt/QtDesktop.h"

namespace qttest {

namespace pf = xp::platform;
namespace qt = xp::platform::qt;

class QtDesktopEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string why;
    ASSERT_TRUE(qt::StartDesktop(&why)) << why;
  }
  void TearDown() override { qt::StopDesktop(); }
};

// The real event loop until the condition holds, for at most `ms`.
inline bool Until(const std::function<bool()>& condition, uint32_t ms = 5000) {
  qt::RunEventLoop(condition, ms);
  return condition();
}

// The native window once it shows.
inline QWidget* Shown(pf::HWND h) {
  Until([h] {
    QWidget* w = qt::NativeWindow(h);
    return w && w->isVisible();
  });
  return qt::NativeWindow(h);
}

class QtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_shared<pf::Form>("Form1");
    form->SetScaleMode(pf::vbPixels);
    form->SetCaption("Qt test");
    form->Move(60 * 15, 40 * 15, 240 * 15, 160 * 15);
    form->SetEventSink([this](pf::Control* c, std::string_view e, xp::rt::Args a) {
      if (e == "MouseMove" && !logMoves) return;
      std::string s = std::string(c ? c->Name() : "Form") + "." + std::string(e);
      if (logArgs && !a.empty()) {
        s += "(";
        for (size_t i = 0; i < a.size(); ++i) s += (i ? "," : "") + (a[i].IsObject() ? "obj" : a[i].ToString());
        s += ")";
      }
      log.push_back(s);
    });
  }
  void TearDown() override {
    form.reset();
    Until([] { return false; }, 20);  // the native windows go
  }
  QWidget* ShowForm() {
    form->Show();
    return Shown(form->hWnd());
  }

  pf::FormRef form;
  std::vector<std::string> log;
  bool logMoves = false;
  bool logArgs = false;
};

}  // namespace qttest
