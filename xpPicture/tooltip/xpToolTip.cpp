/*
 * Drives one native tooltip window by messages and registers controls with it as tools, keyed by
 * their window handles. Create makes the window and keeps its handle in hWndTip; until then the
 * methods that message it return early, apart from GetToolInfo, which leaves that check to its
 * callers. Adding, removing and the text methods look a control up through GetToolInfo, which
 * walks the window's own tool list, so no second list is kept here. Storing a text raises lMaxLen,
 * which later sizes the buffer for reading texts back. Class_Terminate, also run by the
 * destructor, destroys the window.
 */
#include "xpPicture/tooltip/xpToolTip.h"

#include "xpPicture/errors/Procedure.h"
#include "xpPicture/platform/runtime/Checked.h"
#include "xpPicture/platform/runtime/Object.h"
#include "xpPicture/platform/desktop/Desktop.h"
#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/desktop/Window.h"

namespace xp {

namespace {

constexpr const char* kModule = "xpToolTip";
constexpr uint32_t kToolInfoSize = 40;
// TTF_IDISHWND makes uId a window handle, which is what GetToolInfo compares; TTF_SUBCLASS lets
// the tooltip pick up the tool's mouse messages itself, so no caller has to relay them.
constexpr uint32_t kToolFlags = platform::TTF_IDISHWND | platform::TTF_SUBCLASS;
// A character of UTF-8 text takes at most this many bytes.
constexpr size_t kBytesPerChar = 4;

// `obj.Name` read late-bound; an argument that holds no object is 424.
rt::Variant Member(const rt::Variant& obj, std::string_view name) {
  if (!obj.IsObject()) rt::Raise(rt::errObjectRequired);
  return rt::GetProperty(obj.ToObject(), name);
}

int32_t HwndOf(const rt::Variant& ctrl) { return Member(ctrl, "hWnd").ToLong(); }

// Len: characters, not bytes.
int32_t Len(const std::string& s) {
  int32_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped. The two bytes C3 A9 count as
  // one character: C3 & C0 is C0, A9 & C0 is 80.
  for (char c : s)
    if ((static_cast<uint8_t>(c) & 0xC0) != 0x80) n = rt::Add<int32_t>(n, 1);
  return n;
}

platform::LRESULT Send(platform::HWND hwnd, uint32_t msg, platform::WPARAM w, platform::LPARAM l) {
  return platform::SendMessageA(hwnd, msg, w, l);
}
platform::LPARAM Ptr(const void* p) { return reinterpret_cast<platform::LPARAM>(p); }

}  // namespace

// Returns whether a tooltip window exists afterwards. An argument that is not a form gives False,
// even when a window was made earlier, and leaves that window as it is.
Boolean xpToolTip::Create(rt::Variant& frm) {
  Boolean result = False;
  Procedure p("Create", kKindClass, kModule);
  bool form = false;
  XP_STEP_R(p, result, form = frm.IsObject() && platform::IsForm(frm.ToObject()));
  if (!form) return result;
  // Made once: a later call with another form keeps the window and its first owner.
  if (hWndTip == 0) {
    // Has to come before CreateWindowExA, since it registers the tooltip window class.
    XP_STEP_R(p, result, platform::InitCommonControls());
    XP_STEP_R(p, result,
              hWndTip = platform::CreateWindowExA(0, platform::TOOLTIPS_CLASSA, "", platform::TTS_ALWAYSTIP, 0, 0,
                                                  0, 0, static_cast<platform::HWND>(HwndOf(frm)), 0,
                                                  platform::AppInstance(), nullptr));
  }
  XP_STEP_R(p, result, result = ToBoolean(hWndTip != 0));
  return result;
}

// Looks for the tool whose uId is hWnd and leaves its data in ti, ready for the caller's next
// message. After a miss, ti may hold the data of some other tool. With bText, ti.lpszText points
// into buffer, so buffer must stay alive and unchanged while ti is in use.
Boolean xpToolTip::GetToolInfo(int32_t hWnd, platform::TOOLINFOA& ti, Boolean bText, std::string& buffer) {
  Boolean result = False;
  Procedure p("GetToolInfo", kKindClass, kModule);
  XP_STEP_R(p, result, ti.cbSize = kToolInfoSize);
  if (IsTrue(bText)) {
    // lMaxLen counts characters with the terminator, so a longest text of 9 characters gives 10
    // and a buffer of 40 bytes.
    XP_STEP_R(p, result, {
      buffer.assign(static_cast<size_t>(lMaxLen) * kBytesPerChar, '\0');
      ti.lpszText = buffer.data();
      ti.cchTextMax = static_cast<uint32_t>(buffer.size());
    });
  }
  // Index of the last tool: 3 tools give 2, and no tools give -1, so the loop below does not run.
  int64_t last = -1;
  XP_STEP_R(p, result, last = int64_t{Send(hWndTip, platform::TTM_GETTOOLCOUNT, 0, 0)} - 1);
  bool found = false;
  // The counter is 16-bit: past 32768 tools it overflows.
  XP_STEP_R(p, result, {
    for (int16_t i = 0; i <= last; i = rt::Add<int16_t>(i, 1)) {
      // The message fills ti on each pass, so leaving the loop at the match keeps that tool's data
      // in it.
      if (Send(hWndTip, platform::TTM_ENUMTOOLSA, static_cast<platform::WPARAM>(i), Ptr(&ti)) != 0 &&
          static_cast<int32_t>(ti.uId) == hWnd) {
        found = true;
        break;
      }
    }
  });
  if (found) result = True;
  return result;
}

Boolean xpToolTip::AddTool(rt::Variant& ctrl) {
  // The other overload takes its text by non-const reference, so an empty named string is needed.
  std::string sText;
  return AddTool(ctrl, sText);
}

// True only when the tool was added by this call: a control that is already a tool gives False, as
// does a missing window.
Boolean xpToolTip::AddTool(rt::Variant& ctrl, std::string& sText) {
  Boolean result = False;
  Procedure p("AddTool", kKindClass, kModule);
  if (hWndTip == 0) return result;
  platform::TOOLINFOA ti{};
  std::string buffer;
  int32_t hWnd = 0;
  bool found = false;
  XP_STEP_R(p, result, hWnd = HwndOf(ctrl));
  XP_STEP_R(p, result, found = IsTrue(GetToolInfo(hWnd, ti, False, buffer)));
  // An existing tool keeps its text.
  if (found) return result;

  // The search above may have left another tool's data in ti, so it starts again from zeros.
  ti = platform::TOOLINFOA{};
  ti.cbSize = kToolInfoSize;
  ti.uFlags = kToolFlags;
  try {
    ti.hwnd = static_cast<platform::HWND>(Member(Member(ctrl, "Container"), "hWnd").ToLong());
  } catch (...) {
    ti.hwnd = 0;  // a control without a readable container still becomes a tool
  }
  // An own copy gives the writable pointer that lpszText takes, and it outlives the message sent
  // below.
  std::string text;
  XP_STEP_R(p, result, ti.uId = static_cast<uint32_t>(HwndOf(ctrl)));
  XP_STEP_R(p, result, if (Len(sText) >= 1) text = sText);
  XP_STEP_R(p, result, ti.lpszText = text.data());
  // One more for the terminator. Max lets the value only grow, so a short text added after a long
  // one does not shrink the read buffer of GetToolInfo.
  XP_STEP_R(p, result, lMaxLen = Max(lMaxLen, rt::Add<int32_t>(Len(text), 1)));
  XP_STEP_R(p, result, result = ToBoolean(Send(hWndTip, platform::TTM_ADDTOOLA, 0, Ptr(&ti)) != 0));
  return result;
}

Boolean xpToolTip::RemoveTool(rt::Variant& ctrl) {
  Boolean result = False;
  Procedure p("RemoveTool", kKindClass, kModule);
  if (hWndTip == 0) return result;
  platform::TOOLINFOA ti{};
  std::string buffer;
  bool found = false;
  // The search fills ti with the owner and id by which the delete message finds the tool.
  XP_STEP_R(p, result, found = IsTrue(GetToolInfo(HwndOf(ctrl), ti, False, buffer)));
  if (!found) return result;
  XP_STEP_R(p, result, Send(hWndTip, platform::TTM_DELTOOLA, 0, Ptr(&ti)));
  // The delete message returns no value, so success here means that the tool was found and the
  // message sent.
  XP_STEP_R(p, result, result = True);
  return result;
}

// 0 stands for a missing window as well as for black.
int32_t xpToolTip::GetBackColor() {
  int32_t result = 0;
  Procedure p("BackColor", kKindClass, kModule);
  if (hWndTip == 0) return result;
  XP_STEP_R(p, result, result = static_cast<int32_t>(Send(hWndTip, platform::TTM_GETTIPBKCOLOR, 0, 0)));
  return result;
}

void xpToolTip::SetBackColor(int32_t& clr) {
  Procedure p("BackColor", kKindClass, kModule);
  if (hWndTip == 0) return;
  // Cast through uint32_t, so a value with the top bit set is not sign-extended in a wider WPARAM.
  XP_STEP(p, Send(hWndTip, platform::TTM_SETTIPBKCOLOR, static_cast<uint32_t>(clr), 0));
}

// dwType picks the delay: 0 automatic, 1 reshow, 2 auto-pop, 3 initial. The mask keeps just the
// two low bits, so 6 is read as 2.
int32_t xpToolTip::GetDelayTime(int32_t& dwType) {
  int32_t result = 0;
  Procedure p("DelayTime", kKindClass, kModule);
  if (hWndTip == 0) return result;
  XP_STEP_R(p, result,
            result = static_cast<int32_t>(
                Send(hWndTip, platform::TTM_GETDELAYTIME, static_cast<platform::WPARAM>(dwType & 3), 0)));
  return result;
}

void xpToolTip::SetDelayTime(int32_t& dwType, int32_t& dwMilliSecs) {
  Procedure p("DelayTime", kKindClass, kModule);
  if (hWndTip == 0) return;
  XP_STEP(p, Send(hWndTip, platform::TTM_SETDELAYTIME, static_cast<platform::WPARAM>(dwType & 3),
                  static_cast<platform::LPARAM>(dwMilliSecs)));
}

int32_t xpToolTip::GetForeColor() {
  int32_t result = 0;
  Procedure p("ForeColor", kKindClass, kModule);
  if (hWndTip == 0) return result;
  XP_STEP_R(p, result, result = static_cast<int32_t>(Send(hWndTip, platform::TTM_GETTIPTEXTCOLOR, 0, 0)));
  return result;
}

void xpToolTip::SetForeColor(int32_t& clr) {
  Procedure p("ForeColor", kKindClass, kModule);
  if (hWndTip == 0) return;
  XP_STEP(p, Send(hWndTip, platform::TTM_SETTIPTEXTCOLOR, static_cast<uint32_t>(clr), 0));
}

int32_t xpToolTip::GethWnd() {
  int32_t result = 0;
  Procedure p("hwnd", kKindClass, kModule);
  XP_STEP_R(p, result, result = static_cast<int32_t>(hWndTip));
  return result;
}

// dwType picks the side, 0 to 3 for left, top, right and bottom; another value gives 0.
int32_t xpToolTip::GetMargin(int32_t& dwType) {
  int32_t result = 0;
  Procedure p("Margin", kKindClass, kModule);
  if (hWndTip == 0) return result;
  platform::RECT r{0, 0, 0, 0};
  XP_STEP_R(p, result, Send(hWndTip, platform::TTM_GETMARGIN, 0, Ptr(&r)));
  XP_STEP_R(p, result, switch (dwType) {
    case 0: result = r.left; break;
    case 1: result = r.top; break;
    case 2: result = r.right; break;
    case 3: result = r.bottom; break;
    default: result = 0; break;
  });
  return result;
}

void xpToolTip::SetMargin(int32_t& dwType, int32_t& cPixels) {
  Procedure p("Margin", kKindClass, kModule);
  if (hWndTip == 0) return;
  platform::RECT r{0, 0, 0, 0};
  // The set message replaces all four sides at once, so the present ones are read first and one is
  // changed. With dwType 1 and 5 pixels, only top becomes 5; an unknown dwType sends the margins
  // back as read.
  XP_STEP(p, Send(hWndTip, platform::TTM_GETMARGIN, 0, Ptr(&r)));
  XP_STEP(p, switch (dwType) {
    case 0: r.left = cPixels; break;
    case 1: r.top = cPixels; break;
    case 2: r.right = cPixels; break;
    case 3: r.bottom = cPixels; break;
    default: break;
  });
  XP_STEP(p, Send(hWndTip, platform::TTM_SETMARGIN, 0, Ptr(&r)));
}

int16_t xpToolTip::GetMaxTipWidth() {
  int16_t result = 0;
  Procedure p("MaxTipWidth", kKindClass, kModule);
  if (hWndTip == 0) return result;
  // No limit comes back as -1: its low word FFFF is read as a signed number.
  XP_STEP_R(p, result,
            result = LoWord2(static_cast<int32_t>(Send(hWndTip, platform::TTM_GETMAXTIPWIDTH, 0, 0))));
  return result;
}

void xpToolTip::SetMaxTipWidth(int16_t cx) {
  Procedure p("MaxTipWidth", kKindClass, kModule);
  if (hWndTip == 0) return;
  XP_STEP(p, if (cx < 1) cx = -1);  // no limit
  // Widened as a signed number, so -1 stays -1 and does not turn into 65535.
  XP_STEP(p, Send(hWndTip, platform::TTM_SETMAXTIPWIDTH, 0, static_cast<platform::LPARAM>(int32_t{cx})));
}

int16_t xpToolTip::GetToolCount() {
  int16_t result = 0;
  Procedure p("ToolCount", kKindClass, kModule);
  if (hWndTip == 0) return result;
  XP_STEP_R(p, result, result = rt::ToInt16(Send(hWndTip, platform::TTM_GETTOOLCOUNT, 0, 0)));
  return result;
}

// Empty both for a control that is no tool and for a tool with an empty text.
std::string xpToolTip::GetToolText(rt::Variant& ctrl) {
  std::string result;
  Procedure p("ToolText", kKindClass, kModule);
  if (hWndTip == 0) return result;
  platform::TOOLINFOA ti{};
  std::string buffer;
  bool found = false;
  XP_STEP_R(p, result, found = IsTrue(GetToolInfo(HwndOf(ctrl), ti, True, buffer)));
  if (!found) return result;
  // The buffer keeps its full size with zero bytes behind the text, so the result is cut at the
  // first one.
  XP_STEP_R(p, result, result = GetStrFromBufferA(buffer));
  return result;
}

// Changes only a control that is already a tool; others have to go through AddTool first. An empty
// text is sent as it is, and the tool stays registered.
void xpToolTip::SetToolText(rt::Variant& ctrl, std::string& sText) {
  Procedure p("ToolText", kKindClass, kModule);
  if (hWndTip == 0) return;
  platform::TOOLINFOA ti{};
  std::string buffer;
  bool found = false;
  XP_STEP(p, found = IsTrue(GetToolInfo(HwndOf(ctrl), ti, False, buffer)));
  if (!found) return;
  std::string text = sText;
  // ti keeps the owner and id found by the search, and only its text pointer is set to the new
  // text.
  XP_STEP(p, ti.lpszText = text.data());
  // Raised here too, or a later GetToolText could get a buffer too small for the new text.
  XP_STEP(p, lMaxLen = Max(lMaxLen, rt::Add<int32_t>(Len(sText), 1)));
  XP_STEP(p, Send(hWndTip, platform::TTM_UPDATETIPTEXTA, 0, Ptr(&ti)));
}

// Tells whether the argument has a nonzero hWnd; the system is not asked whether that window still
// exists.
Boolean xpToolTip::IsWindow(rt::Variant& ctrl) {
  Boolean result = False;
  Procedure p("IsWindow", kKindClass, kModule);
  XP_STEP_R(p, result, {
    try {
      result = ToBoolean(HwndOf(ctrl) != 0);
    } catch (...) {
      // Having no readable hWnd is an ordinary answer here, so the failure is caught before it
      // leaves the step.
      result = False;
    }
  });
  return result;
}

int32_t xpToolTip::Max(int32_t a, int32_t b) {
  int32_t result = 0;
  Procedure p("Max", kKindClass, kModule);
  XP_STEP_R(p, result, result = a > b ? a : b);
  return result;
}

int16_t xpToolTip::LoWord2(int32_t l) {
  int16_t result = 0;
  Procedure p("LoWord2", kKindClass, kModule);
  // Keeps the low 16 bits and reads them as signed: 0x0001FFFF gives -1, 0x00010005 gives 5.
  XP_STEP_R(p, result, result = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(l) & 0xFFFFu)));
  return result;
}

// A string without a zero byte is returned whole.
std::string xpToolTip::GetStrFromBufferA(const std::string& s) {
  std::string result;
  Procedure p("GetStrFromBufferA", kKindClass, kModule);
  XP_STEP_R(p, result, {
    const size_t nul = s.find('\0');
    result = nul == std::string::npos ? s : s.substr(0, nul);
  });
  return result;
}

void xpToolTip::Class_Terminate() {
  Procedure p("Class_Terminate", kKindClass, kModule);
  if (hWndTip == 0) return;
  XP_STEP(p, platform::DestroyWindow(hWndTip));
  // Cleared so that a second run, such as the destructor's after an explicit call, returns above
  // and does not destroy the handle twice.
  hWndTip = 0;
}

xpToolTip::~xpToolTip() { Class_Terminate(); }

}  // namespace xp
