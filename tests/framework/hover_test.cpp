// The polling hover test a picture control builds from the desktop's
// primitives: a fast timer, GetCursorPos, GetWindowRect and WindowFromPoint,
// with a see-through label over the surface and a child control inside it.
#include <gtest/gtest.h>

#include "Recorder.h"
#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/headless/HeadlessDesktop.h"

using namespace xp::platform;
using namespace desktop_test;
namespace hl = xp::platform::headless;
using Log = std::vector<std::string>;

namespace {

// Just enough of a hovering control: enter on the first move after a tick
// saw the pointer over it, leave on the first tick that does not.
class Hover : public UserControlCode {
 public:
  explicit Hover(Log& log) : log_(log) {}
  std::string_view ClassName() const override { return "Hover"; }
  void Notify(std::string_view n, xp::rt::Args) override {
    if (n == "Initialize") {
      Me()->SetScaleMode(vbPixels);
      timer = Me()->Add<TimerControl>("tmrMouseIn");
      timer->SetInterval(1);
      timer->SetEnabled(xp::False);
      timer->SetEventHandler([this](std::string_view, xp::rt::Args) { Tick(); });
      label = Me()->Add<Label>("lblTrans");
      label->SetBackStyle(0);
      label->SetEventHandler([this](std::string_view e, xp::rt::Args a) { Notify(e, a); });
    } else if (n == "Resize") {
      label->SetPixelBounds(0, 0, Me()->ScalePixelWidth(), Me()->ScalePixelHeight());
    } else if (n == "MouseMove") {
      if (over && !entered) {
        entered = true;
        log_.push_back("enter@" + std::to_string(hl::Now()));
      }
      timer->SetEnabled(xp::True);
    }
  }
  void Tick() {
    RECT r{};
    POINT p{};
    GetWindowRect(Me()->hWnd(), &r);
    GetCursorPos(&p);
    const HWND under = WindowFromPoint(p);
    const bool windowTest = Me()->BackStyle() == 0 || under == Me()->hWnd();
    if (windowTest && r.left < p.x && r.top < p.y && r.right > p.x && r.bottom > p.y) {
      over = true;
      return;
    }
    over = false;
    if (entered) {
      entered = false;
      log_.push_back("leave@" + std::to_string(hl::Now()));
    }
    timer->SetEnabled(xp::False);
  }
  std::shared_ptr<TimerControl> timer;
  std::shared_ptr<Label> label;
  bool over = false, entered = false;

 private:
  Log& log_;
};

TEST(Hover, EnterAndLeaveFollowThePointerAndAWindowInFront) {
  hl::ResetDesktop();
  Log log, childLog;
  {
    auto form = std::make_shared<Form>("frm");
    form->SetScaleMode(vbPixels);
    form->Move(0, 0, 200 * 15, 200 * 15);
    auto hover = std::make_shared<Hover>(log);
    auto uc = form->AddUserControl(hover, "xpPicture1");
    uc->SetBorderStyle(1);
    uc->SetPixelBounds(50, 50, 40, 40);
    auto gif = uc->AddUserControl(std::make_shared<Recorder>(childLog, "cGif"), "cGif");
    gif->SetPixelBounds(20, 20, 10, 10);
    form->Show();

    hl::MovePointer(60, 60);  // first move: only starts the timer
    hl::Advance(10);
    hl::MovePointer(61, 60);  // the tick saw the pointer: enter
    hl::Advance(50);
    hl::MovePointer(50, 60);  // the left-most column counts as outside
    hl::Advance(10);
    hl::MovePointer(65, 65);
    hl::Advance(10);
    hl::MovePointer(66, 65);
    hl::MovePointer(75, 75);  // over the child window: outside for an opaque surface
    hl::Advance(10);
    // The timer ticks every millisecond: a leave comes 1 ms after the move.
    EXPECT_EQ(log, (Log{"enter@10", "leave@61", "enter@80", "leave@81"}));
    EXPECT_FALSE(hover->timer->Enabled());

    // A transparent surface counts the whole rectangle, a window in front or
    // not; its see-through parts let moves pass to what lies below.
    uc->SetMaskColor(0xFF00FF);
    uc->SetMaskPicture(PictureFromSurface(Surface(36, 36, 0x00000000)));
    uc->SetBackStyle(0);
    hl::MovePointer(60, 60);
    hl::Advance(10);
    hl::MovePointer(61, 60);
    hl::MovePointer(75, 75);  // over the child
    hl::Advance(100);
    EXPECT_EQ(log.back(), "enter@100");
    EXPECT_TRUE(hover->timer->Enabled());
    uc->SetMaskPicture(nullptr);  // all see-through now: the form takes the moves
    childLog.clear();
    hl::MovePointer(60, 60);
    EXPECT_EQ(WindowFromPoint({60, 60}), form->hWnd());
    hl::Advance(10);
    EXPECT_EQ(log.back(), "enter@100");  // still inside the rectangle
  }
  hl::ResetDesktop();
}

}  // namespace
