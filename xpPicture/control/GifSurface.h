#pragma once
// The surface of the constituent GIF player: a child user control with its
// own window, whose code is ctlGif. Registered with the framework as "ctlGif".
#include <memory>

#include "xpPicture/media/ctlGif.h"
#include "xpPicture/platform/framework/Framework.h"

namespace xp {

class ctlGifControl : public platform::UserControlCode, public ctlGifSite {
 public:
  static constexpr const char* kClassName = "ctlGif";

  ctlGif* Player() const noexcept { return gif_.get(); }

  void Notify(std::string_view notification, rt::Args args) override;
  std::string_view ClassName() const override { return kClassName; }

  // ctlGifSite
  platform::HWND hWnd() override;
  platform::HDC hDC() override;
  platform::OLE_COLOR BackColor() override;
  int32_t Width() override;
  int32_t Height() override;
  void SetWidth(int32_t twips) override;
  void SetHeight(int32_t twips) override;
  int32_t ScaleWidth() override;
  int32_t ScaleHeight() override;
  int32_t TwipsPerPixelX() override;
  int32_t TwipsPerPixelY() override;
  bool UserMode() override;
  Boolean ExtenderVisible() override;
  void SetExtenderVisible(Boolean visible) override;
  void PropertyChanged(const std::string& name) override;
  void KeepDrawing() override;
  uintptr_t SetTimer(platform::HWND hwnd, uintptr_t idEvent, uint32_t elapse, TIMERPROC proc) override;
  bool KillTimer(platform::HWND hwnd, uintptr_t idEvent) override;

 private:
  platform::UserControl& Surface() const;
  std::unique_ptr<ctlGif> gif_;
};

}  // namespace xp
