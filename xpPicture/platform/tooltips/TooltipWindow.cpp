#include "xpPicture/platform/tooltips/TooltipWindow.h"

#include <algorithm>
#include <cstring>

namespace xp::platform {

namespace {

constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;

constexpr int32_t COLOR_WINDOWFRAME = 6;

// The text of a record as the caller gave it; none reads as empty.
std::string RecordText(const TOOLINFOA& ti) {
  if (ti.lpszText == nullptr) return {};
  return std::string(ti.lpszText);
}

// Copies `text` into the record's receive buffer, cut at a character
// boundary so that it and its NUL fit.
void CopyText(const std::string& text, TOOLINFOA& ti) {
  if (ti.lpszText == nullptr || ti.cchTextMax == 0) return;
  size_t n = std::min<size_t>(text.size(), ti.cchTextMax - 1);
  // Steps back while the first byte left out is a UTF-8 continuation byte. "aé" is 3 bytes; with
  // cchTextMax 3, n starts at 2, text[2] is the second half of "é", so n becomes 1 and only "a" is
  // copied.
  if (n < text.size())
    while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(ti.lpszText, text.data(), n);
  ti.lpszText[n] = '\0';
}

}  // namespace

std::string TooltipWindow::DisplayText(const std::string& text) const {
  if (style_ & TTS_NOPREFIX) return text;
  // Without TTS_NOPREFIX the text is shown as a menu item's would be: it
  // ends at a tab, "&&" shows one ampersand and a single one none.
  std::string out;
  // "A&&B&C", a tab and "D" come out as "A&BC".
  for (size_t i = 0; i < text.size() && text[i] != '\t'; ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') out.push_back('&'), ++i;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

TooltipWindow::TooltipWindow(Host& host, uint32_t style)
    : host_(host), style_(style), bkColor_(GetSysColor(COLOR_INFOBK)), textColor_(GetSysColor(COLOR_INFOTEXT)) {}

// The face is looked for when a tip is first measured or drawn: a form of
// many controls, each with its tooltip window, does not start with a search
// of the system's fonts.
const FontRef& TooltipWindow::TipFont() const {
  if (!fontOpened_) {
    font_ = Font::Default();
    fontOpened_ = true;
  }
  return font_;
}

int TooltipWindow::FindTool(const TOOLINFOA& ti) const {
  // Window tools are known by their window alone, area tools by owner and id.
  for (size_t i = 0; i < tools_.size(); ++i)
    if (!(tools_[i].flags & TTF_IDISHWND) && tools_[i].hwnd == ti.hwnd && tools_[i].id == ti.uId)
      return static_cast<int>(i);
  // Reached only when no area tool matched, so an area tool wins over a window tool with the same
  // id. The record's own flags are not consulted.
  for (size_t i = 0; i < tools_.size(); ++i)
    if ((tools_[i].flags & TTF_IDISHWND) && tools_[i].id == ti.uId) return static_cast<int>(i);
  return -1;
}

int TooltipWindow::ToolAt(HWND window, int32_t x, int32_t y) const {
  for (size_t i = 0; i < tools_.size(); ++i) {
    const Tool& t = tools_[i];
    if (t.flags & TTF_IDISHWND) {
      // The tool added first wins where several match. For area tools the right and bottom edges
      // are outside: left 10 and right 20 cover x from 10 to 19.
      if (t.id == window) return static_cast<int>(i);
    } else if (t.hwnd == window && x >= t.rect.left && x < t.rect.right && y >= t.rect.top && y < t.rect.bottom) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

intptr_t TooltipWindow::Message(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  auto* ti = reinterpret_cast<TOOLINFOA*>(lParam);
  switch (msg) {
    case TTM_ACTIVATE:
      active_ = wParam != 0;
      // hot_ stays set, and Show refuses to run while inactive. After reactivation the next move
      // over the tool starts the wait again.
      if (!active_) Hide();
      return 0;
    case TTM_SETDELAYTIME: {
      // The low word is the time; a negative one restores the default.
      const int32_t t = static_cast<int16_t>(static_cast<uint16_t>(lParam & 0xFFFF));
      switch (wParam & 3) {
        // One time sets all three in the ratio of the defaults: 1000 gives 1000 initial, 10000
        // auto-pop and 200 reshow.
        case TTDT_AUTOMATIC:
          initial_ = t < 0 ? kTipInitialDelay : t;
          autoPop_ = t < 0 ? kTipAutoPopDelay : t * 10;
          reshow_ = t < 0 ? kTipReshowDelay : t / 5;
          break;
        case TTDT_RESHOW:
          reshow_ = t < 0 ? kTipReshowDelay : t;
          break;
        case TTDT_AUTOPOP:
          autoPop_ = t < 0 ? kTipAutoPopDelay : t;
          break;
        case TTDT_INITIAL:
          initial_ = t < 0 ? kTipInitialDelay : t;
          break;
      }
      return 0;
    }
    case TTM_GETDELAYTIME:
      switch (wParam) {
        case TTDT_RESHOW:
          return reshow_;
        case TTDT_AUTOPOP:
          return autoPop_;
        case TTDT_INITIAL:
        case TTDT_AUTOMATIC:
          return initial_;
        default:
          return -1;
      }
    case TTM_ADDTOOLA: {
      if (ti == nullptr) return 0;
      Tool t;
      t.flags = ti->uFlags;
      t.hwnd = ti->hwnd;
      t.id = ti->uId;
      t.rect = ti->rect;
      t.hinst = ti->hinst;
      t.text = RecordText(*ti);
      // Appending leaves hot_ and shown_ valid. Duplicates are not rejected; FindTool then returns
      // the earlier one of the same kind.
      tools_.push_back(std::move(t));
      return 1;
    }
    case TTM_DELTOOLA: {
      if (ti == nullptr) return 0;
      const int i = FindTool(*ti);
      if (i >= 0) {
        tools_.erase(tools_.begin() + i);
        // The erase has shifted the later tools down by one, so the stored indexes must follow
        // before anything uses them.
        ToolRemoved(i);
      }
      return 0;
    }
    case TTM_UPDATETIPTEXTA: {
      if (ti == nullptr) return 0;
      const int i = FindTool(*ti);
      if (i < 0) return 0;
      tools_[static_cast<size_t>(i)].text = RecordText(*ti);
      // Only a tip on screen needs redrawing; otherwise the new text is picked up at the next
      // Show.
      if (i == shown_) {
        if (tools_[static_cast<size_t>(i)].text.empty()) {
          Hide();
        } else {
          Show();
        }
      }
      return 0;
    }
    case TTM_GETTOOLCOUNT:
      return static_cast<intptr_t>(tools_.size());
    case TTM_ENUMTOOLSA: {
      // wParam counts from 0, and 0 is returned past the end, so a caller can enumerate until it
      // gets 0. The caller sets lpszText and cchTextMax beforehand.
      if (ti == nullptr || wParam >= tools_.size()) return 0;
      const Tool& t = tools_[wParam];
      ti->uFlags = t.flags;
      ti->hwnd = t.hwnd;
      ti->uId = t.id;
      ti->rect = t.rect;
      ti->hinst = t.hinst;
      CopyText(t.text, *ti);
      return 1;
    }
    case TTM_SETTIPBKCOLOR:
      bkColor_ = static_cast<uint32_t>(wParam);
      if (Visible()) host_.Invalidate();
      return 0;
    case TTM_SETTIPTEXTCOLOR:
      textColor_ = static_cast<uint32_t>(wParam);
      if (Visible()) host_.Invalidate();
      return 0;
    case TTM_GETTIPBKCOLOR:
      return bkColor_;
    case TTM_GETTIPTEXTCOLOR:
      return textColor_;
    case TTM_SETMAXTIPWIDTH: {
      const int32_t old = maxWidth_;
      maxWidth_ = static_cast<int32_t>(lParam);
      return old;
    }
    case TTM_GETMAXTIPWIDTH:
      return maxWidth_;
    case TTM_SETMARGIN:
      if (lParam != 0) margin_ = *reinterpret_cast<const RECT*>(lParam);
      return 0;
    case TTM_GETMARGIN:
      if (lParam != 0) *reinterpret_cast<RECT*>(lParam) = margin_;
      return 0;
    case TTM_POP:
      Hide();
      return 0;
    default:
      return 0;
  }
}

void TooltipWindow::TipSize(const std::string& text, int32_t& width, int32_t& height,
                            std::vector<std::string>* lines) const {
  // A tip is never larger than the screen, nor does it cover the pointer
  // (which would take it from its tool): it shows the lines that fit below
  // or above the pointer, whichever has more room (the tool keeps its whole
  // text), and a line wider than the screen is cut at its edge. So the
  // window and the work follow the screen, not the length of the text.
  int32_t sw = 0, screenHeight = 0, cx = 0, cy = 0;
  host_.ScreenSize(sw, screenHeight);
  host_.CursorPos(cx, cy);
  const int32_t sh = static_cast<int32_t>(std::clamp<int64_t>(
      std::max<int64_t>(int64_t{screenHeight} - cy - kCursorOffset, cy), 0, std::max(screenHeight, 0)));
  const int64_t chromeX = 2 * (kTextPadding + kBorder) + int64_t{margin_.left} + margin_.right;
  const int64_t chromeY = 2 * (kTextPadding + kBorder) + int64_t{margin_.top} + margin_.bottom;
  const FontRef& tipFont = TipFont();
  const int32_t lineHeight = tipFont ? std::max(tipFont->LineHeight(), 1) : 1;
  const size_t maxLines = static_cast<size_t>(std::max<int64_t>(1, (int64_t{sh} - chromeY) / lineHeight));
  std::vector<std::string> l;
  if (maxWidth_ < 0) {
    // Without a maximum width the tip is one line: breaks show as nothing.
    std::string one;
    for (char c : text)
      if (c != '\r' && c != '\n') one.push_back(c);
    if (!one.empty()) l.push_back(std::move(one));
  } else if (const FontRef& font = TipFont()) {
    l = font->BreakLines(text, std::max(maxWidth_, 1), maxLines);
  }
  int32_t tw = 0, th = 0;
  if (const FontRef& font = TipFont()) font->MeasureLines(l, tw, th);
  const auto clamp = [](int64_t v, int32_t screen) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, std::max(screen, 0)));
  };
  width = clamp(tw + chromeX, sw);
  height = clamp(th + chromeY, sh);
  if (lines) *lines = std::move(l);
}

void TooltipWindow::Show() {
  // Host timers repeat, so the show timer is stopped first, even if no tip follows.
  host_.KillTimer(kTimerShow);
  if (hot_ < 0 || !active_) return;
  const Tool& t = tools_[static_cast<size_t>(hot_)];
  if (DisplayText(t.text).empty()) {
    Hide();
    return;
  }
  int32_t w = 0, h = 0;
  TipSize(DisplayText(t.text), w, h, &lines_);
  int32_t cx = 0, cy = 0, sw = 0, sh = 0;
  host_.CursorPos(cx, cy);
  host_.ScreenSize(sw, sh);
  int32_t x = cx, y = cy + kCursorOffset;
  // A tip too far right slides left, and one too low flips above the pointer. On a 1024 by 768
  // screen, a 100 by 20 tip with the pointer at (1000, 760) lands at (924, 740). The checks
  // against 0 keep the top left corner visible when the tip is too large to fit.
  if (x + w > sw) x = sw - w;
  if (x < 0) x = 0;
  if (y + h > sh) y = cy - h;
  if (y < 0) y = 0;
  const bool wasShown = shown_ == hot_;
  // Set before the host is called, so that a host which paints straight away finds shown_ and
  // lines_ already current.
  shown_ = hot_;
  host_.ShowTip(x, y, w, h);
  host_.Invalidate();
  // A new text on the shown tip keeps its time.
  if (!wasShown) {
    host_.KillTimer(kTimerPop);
    host_.SetTimer(kTimerPop, static_cast<uint32_t>(std::max(autoPop_, 0)));
  }
}

void TooltipWindow::Hide() {
  host_.KillTimer(kTimerPop);
  if (shown_ < 0) return;
  // hot_ is left alone, so callers can still tell that the pointer is on a tool and set done_.
  shown_ = -1;
  lines_.clear();
  host_.HideTip();
}

void TooltipWindow::Reset() {
  Hide();
  host_.KillTimer(kTimerShow);
  host_.KillTimer(kTimerLeave);
  hot_ = -1;
  done_ = false;
}

void TooltipWindow::ToolRemoved(int index) {
  if (hot_ == index || shown_ == index) {
    Reset();
    return;
  }
  // With hot_ at 3, removing tool 1 moves it to 2, the same tool's new place.
  if (hot_ > index) --hot_;
  if (shown_ > index) --shown_;
}

void TooltipWindow::Relay(uint32_t msg, HWND window, int32_t clientX, int32_t clientY) {
  if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN) {
    // A press ends the tip until the pointer leaves the tool.
    Hide();
    host_.KillTimer(kTimerShow);
    if (hot_ >= 0) done_ = true;
    return;
  }
  if (msg != WM_MOUSEMOVE) return;
  const int old = hot_;
  const int now = ToolAt(window, clientX, clientY);
  if (now < 0) {
    Reset();
    return;
  }
  hot_ = now;
  if (old < 0) {
    done_ = false;
    // Kept for later moves on the same tool: the initial delay after entering from outside, the
    // reshow delay after crossing from another tool. The leave timer started below keeps running
    // across such a crossing.
    showDelay_ = static_cast<uint32_t>(std::max(initial_, 0));
    host_.SetTimer(kTimerShow, showDelay_);
    host_.SetTimer(kTimerLeave, kLeavePollMs);
  } else if (old != now) {
    // From one tool to the next: the reshow delay.
    Hide();
    done_ = false;
    showDelay_ = static_cast<uint32_t>(std::max(reshow_, 0));
    host_.SetTimer(kTimerShow, showDelay_);
  } else if (shown_ < 0 && !done_) {
    // The pointer has to rest: every move starts the wait again.
    host_.SetTimer(kTimerShow, showDelay_);
  }
}

void TooltipWindow::Timer(uint32_t id) {
  switch (id) {
    case kTimerShow:
      host_.KillTimer(kTimerShow);
      if (hot_ >= 0 && !done_) Show();
      break;
    case kTimerPop:
      Hide();
      // Without this the next move over the same tool would start the wait again and bring the tip
      // back.
      if (hot_ >= 0) done_ = true;
      break;
    case kTimerLeave:
      if (hot_ >= 0) {
        const Tool& t = tools_[static_cast<size_t>(hot_)];
        // Relay hears nothing once the pointer is outside the tool windows, so this poll notices
        // the exit. For an area tool it tests the whole owner window; leaving just the area is
        // caught by Relay.
        if (!host_.PointerOver((t.flags & TTF_IDISHWND) ? t.id : t.hwnd)) Reset();
      } else {
        host_.KillTimer(kTimerLeave);
      }
      break;
    default:
      break;
  }
}

void TooltipWindow::Destroy() {
  // Clears hot_ and shown_ before the tools they index are gone.
  Reset();
  tools_.clear();
}

void TooltipWindow::Paint(Surface& target) const {
  if (target.width <= 0 || target.height <= 0) return;
  const uint32_t bk = PixelFromColorRef(bkColor_ & 0x00FFFFFF);
  const uint32_t frame = PixelFromColorRef(GetSysColor(COLOR_WINDOWFRAME));
  std::fill(target.pixels.begin(), target.pixels.end(), bk);
  for (int32_t x = 0; x < target.width; ++x) {
    target.Row(0)[x] = frame;
    target.Row(target.height - 1)[x] = frame;
  }
  for (int32_t y = 0; y < target.height; ++y) {
    target.Row(y)[0] = frame;
    target.Row(y)[target.width - 1] = frame;
  }
  const FontRef& font = TipFont();
  if (!font) return;
  const int32_t left = kBorder + kTextPadding + margin_.left;
  const int32_t top = kBorder + kTextPadding + margin_.top;
  const int32_t right = target.width - kBorder - kTextPadding - margin_.right;
  const int32_t bottom = target.height - kBorder - kTextPadding - margin_.bottom;
  int32_t y = top;
  for (const auto& line : lines_) {
    font->Draw(target, left, y, line, textColor_ & 0x00FFFFFF, left, top, right, bottom);
    y += font->LineHeight();
  }
}

}  // namespace xp::platform
