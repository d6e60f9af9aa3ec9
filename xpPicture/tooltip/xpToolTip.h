// SPDX-License-Identifier: MIT
#pragma once
// xpToolTip: one tooltip window of the common controls for a form, with
// the form's controls as tools. It reaches the window only by messages.
#include <cstdint>
#include <string>

#include "xpPicture/platform/runtime/Boolean.h"
#include "xpPicture/platform/runtime/Variant.h"
#include "xpPicture/platform/tooltips/CommCtrl.h"

namespace xp {

class xpToolTip {
 public:
  xpToolTip() = default;
  ~xpToolTip();  // Class_Terminate
  xpToolTip(const xpToolTip&) = delete;
  xpToolTip& operator=(const xpToolTip&) = delete;

  Boolean Create(rt::Variant& frm);
  Boolean AddTool(rt::Variant& ctrl);
  Boolean AddTool(rt::Variant& ctrl, std::string& sText);
  Boolean RemoveTool(rt::Variant& ctrl);

  int32_t GetBackColor();
  void SetBackColor(int32_t& clr);
  int32_t GetDelayTime(int32_t& dwType);
  void SetDelayTime(int32_t& dwType, int32_t& dwMilliSecs);
  int32_t GetForeColor();
  void SetForeColor(int32_t& clr);
  int32_t GethWnd();
  int32_t GetMargin(int32_t& dwType);
  void SetMargin(int32_t& dwType, int32_t& cPixels);
  int16_t GetMaxTipWidth();
  void SetMaxTipWidth(int16_t cx);
  int16_t GetToolCount();
  std::string GetToolText(rt::Variant& ctrl);
  void SetToolText(rt::Variant& ctrl, std::string& sText);

  // No caller in the library; kept with the class.
  Boolean IsWindow(rt::Variant& ctrl);

  int32_t MaxLen() const noexcept { return lMaxLen; }

 private:
  // `buffer` holds the receive buffer while the record points into it.
  Boolean GetToolInfo(int32_t hWnd, platform::TOOLINFOA& ti, Boolean bText, std::string& buffer);
  int32_t Max(int32_t a, int32_t b);
  int16_t LoWord2(int32_t l);
  std::string GetStrFromBufferA(const std::string& s);
  void Class_Terminate();

  platform::HWND hWndTip = 0;
  int32_t lMaxLen = 0;
};

}  // namespace xp
