// SPDX-License-Identifier: MIT
#pragma once
// A form that a program shows on the test's X server: its window, its client
// pixels, and the pointer moved over it as a hand moves it.
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/TestCommand.h"
#include "RealXTest.h"

namespace realx {

class FormOnScreenTest : public RealXTest {
 protected:
  using Clock = std::chrono::steady_clock;

  // The window "Form1" of `show`, once it is on the screen.
  bool FindForm(xp::test::ChildProcess& show) {
    form_ = {};
    const auto form = X().WaitForWindow("Form1", &show);
    EXPECT_TRUE(form) << "no window \"Form1\"";
    if (form) form_ = *form;
    return form.has_value();
  }
  // Form client pixels on the screen.
  uint32_t Pixel(int32_t cx, int32_t cy) { return X().Grab(form_.x + cx, form_.y + cy, 1, 1).Row(0)[0]; }
  bool MoveTo(int32_t cx, int32_t cy) {
    lastMove_ = Clock::now();  // before the move: the program cannot see it earlier
    pointer_ = {cx, cy};
    return X().MovePointer(form_.x + cx, form_.y + cy);
  }
  // Moves onto the client point as a hand does, a pixel to and fro, until the
  // control has seen the pointer arrive (the first move only starts its
  // hover timer, a later one raises MouseEnter).
  // At a scale, moves go from block to block (`stride` screen pixels).
  bool Enter(xp::test::ChildProcess& show, const std::string& control, int32_t cx, int32_t cy, int32_t stride = 1) {
    int step = 0;
    return WaitUntil(
        [&] {
          show.Pump();
          if (show.HasLine("event " + control + ".MouseEnter")) return true;
          MoveTo(cx + (step++ & 1) * stride, cy);
          return false;
        },
        kPatience, std::chrono::milliseconds(50));
  }
  // The events the program printed, without the moves.
  static std::vector<std::string> Events(const xp::test::ChildProcess& show) {
    std::vector<std::string> e;
    for (const std::string& l : show.Lines())
      if (l.rfind("event ", 0) == 0 && l.find(".MouseMove") == std::string::npos) e.push_back(l.substr(6));
    return e;
  }

  TopWindow form_;
  Clock::time_point lastMove_;
  std::pair<int32_t, int32_t> pointer_;  // the pointer's last client point
};

}  // namespace realx
