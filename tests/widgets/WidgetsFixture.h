// SPDX-License-Identifier: MIT
#pragma once
// The Qt desktop on the offscreen platform for the whole program, and a
// window with a layout to put widgets in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "xpPicture/platform/qt/QtDesktop.h"

namespace widgetstest {

class OffscreenEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string why;
    ASSERT_TRUE(xp::platform::qt::StartDesktop(&why)) << why;
  }
  void TearDown() override { xp::platform::qt::StopDesktop(); }
};

inline bool Until(const std::function<bool()>& condition, uint32_t ms = 5000) {
  xp::platform::qt::RunEventLoop(condition, ms);
  return condition();
}
inline void Settle(uint32_t ms = 40) { Until([] { return false; }, ms); }

// A picture of one colour.
inline QImage Solid(int w, int h, QColor c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

inline bool SamePixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) return false;
  return true;
}

// The colour at the middle of what a widget shows.
inline QColor Middle(QWidget& w) {
  const QImage shot = w.grab().toImage();
  return shot.pixelColor(shot.width() / 2, shot.height() / 2);
}

}  // namespace widgetstest
