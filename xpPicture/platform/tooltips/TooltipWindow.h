#pragma once
// What a "tooltips_class32" window does, apart from where it lives: the
// tools and their texts, delays, colours, margins and maximum width, the
// show / hide timing on the pointer's movements over the tools, and the
// drawing of the tip. A backend owns the window and gives it a Host.
#include <cstdint>
#include <string>
#include <vector>

#include "xpPicture/platform/gdi/Font.h"
#include "xpPicture/platform/gdi/Surface.h"
#include "xpPicture/platform/tooltips/CommCtrl.h"

namespace xp::platform {

class TooltipWindow {
 public:
  // The window the tip is shown in and the clock it runs on.
  class Host {
   public:
    virtual ~Host() = default;
    virtual void SetTimer(uint32_t id, uint32_t milliseconds) = 0;  // repeating until killed
    virtual void KillTimer(uint32_t id) = 0;
    // Places the popup in screen coordinates on top of everything and shows it.
    virtual void ShowTip(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void HideTip() = 0;
    virtual void Invalidate() = 0;
    virtual void CursorPos(int32_t& x, int32_t& y) = 0;
    virtual void ScreenSize(int32_t& width, int32_t& height) = 0;
    // Whether the pointer is still over the given tool window.
    virtual bool PointerOver(HWND window) = 0;
  };

  struct Tool {
    uint32_t flags = 0;
    HWND hwnd = 0;
    uint32_t id = 0;
    RECT rect{0, 0, 0, 0};
    uint32_t hinst = 0;
    std::string text;
  };

  static constexpr uint32_t kTimerShow = 1;
  static constexpr uint32_t kTimerPop = 2;
  static constexpr uint32_t kTimerLeave = 3;
  static constexpr uint32_t kLeavePollMs = 100;
  // Between the text and the edge, beside the margins the caller sets.
  static constexpr int32_t kTextPadding = 2;
  static constexpr int32_t kBorder = 1;
  // The tip appears this far below the pointer's hot spot (the cursor's height).
  static constexpr int32_t kCursorOffset = 20;

  TooltipWindow(Host& host, uint32_t style);
  TooltipWindow(const TooltipWindow&) = delete;
  TooltipWindow& operator=(const TooltipWindow&) = delete;

  // Answers a TTM_ message; other messages give 0 and do nothing.
  intptr_t Message(uint32_t msg, uintptr_t wParam, intptr_t lParam);

  // Pointer messages of a tool window (the watching of TTF_SUBCLASS tools):
  // WM_MOUSEMOVE or a button press at a point of the window's client area.
  void Relay(uint32_t msg, HWND window, int32_t clientX, int32_t clientY);
  void Timer(uint32_t id);
  // The window goes: every tool with it.
  void Destroy();

  // Draws the shown tip into the window's pixels (its size as ShowTip gave).
  void Paint(Surface& target) const;

  // The tip's state, for the desktop and for tests.
  bool Visible() const noexcept { return shown_ >= 0; }
  const std::vector<std::string>& ShownLines() const noexcept { return lines_; }
  const std::vector<Tool>& Tools() const noexcept { return tools_; }
  uint32_t Style() const noexcept { return style_; }

  // The tool a record names (window tools by their window alone), or -1.
  int FindTool(const TOOLINFOA& ti) const;

  // The text as the tip shows it (see TTS_NOPREFIX).
  std::string DisplayText(const std::string& text) const;

  // The size a tip for this text would have.
  void TipSize(const std::string& text, int32_t& width, int32_t& height, std::vector<std::string>* lines) const;

 private:
  int ToolAt(HWND window, int32_t x, int32_t y) const;
  void Show();
  void Hide();
  void Reset();
  void ToolRemoved(int index);

  Host& host_;
  uint32_t style_;
  std::vector<Tool> tools_;
  bool active_ = true;
  int32_t initial_ = kTipInitialDelay;
  int32_t autoPop_ = kTipAutoPopDelay;
  int32_t reshow_ = kTipReshowDelay;
  uint32_t bkColor_;
  uint32_t textColor_;
  int32_t maxWidth_ = -1;
  RECT margin_{0, 0, 0, 0};
  const FontRef& TipFont() const;
  mutable FontRef font_;
  mutable bool fontOpened_ = false;

  int hot_ = -1;          // the tool under the pointer
  int shown_ = -1;        // the tool whose tip is shown
  bool done_ = false;     // the tip of the hot tool has popped or a button was pressed
  uint32_t showDelay_ = 0;
  std::vector<std::string> lines_;
};

}  // namespace xp::platform
