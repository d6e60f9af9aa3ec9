#pragma once
// ctlGif: the animated GIF player inside the picture control. It decodes the
// file through GDI+, draws one frame at a time onto its own surface and
// advances on one-shot timers, one per frame with that frame's delay.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "xpPicture/platform/gdi/Gdi.h"
#include "xpPicture/platform/gdiplus/GdiPlus.h"
#include "xpPicture/platform/runtime/Boolean.h"
#include "xpPicture/platform/runtime/Variant.h"

namespace xp {

using TIMERPROC = void (*)(platform::HWND hwnd, uint32_t uMsg, uintptr_t idEvent, uint32_t dwTime);

// What the player needs of its control surface, its container and the
// window system; the control framework supplies it.
class ctlGifSite {
 public:
  virtual ~ctlGifSite() = default;
  virtual platform::HWND hWnd() = 0;
  virtual platform::HDC hDC() = 0;
  virtual platform::OLE_COLOR BackColor() = 0;
  // Outer size and inner (scale) size, all in twips.
  virtual int32_t Width() = 0;
  virtual int32_t Height() = 0;
  virtual void SetWidth(int32_t twips) = 0;
  virtual void SetHeight(int32_t twips) = 0;
  virtual int32_t ScaleWidth() = 0;
  virtual int32_t ScaleHeight() = 0;
  virtual int32_t TwipsPerPixelX() = 0;
  virtual int32_t TwipsPerPixelY() = 0;
  // The ambient UserMode: False in a form designer.
  virtual bool UserMode() = 0;
  // The container's Visible setting for the control (its extender).
  virtual Boolean ExtenderVisible() = 0;
  virtual void SetExtenderVisible(Boolean visible) = 0;
  virtual void PropertyChanged(const std::string& name) = 0;
  // Picture = Image: what has been drawn stays on every later repaint.
  virtual void KeepDrawing() = 0;
  // user32 timers, delivered by the message loop of the control's thread.
  virtual uintptr_t SetTimer(platform::HWND hwnd, uintptr_t idEvent, uint32_t elapse, TIMERPROC proc) = 0;
  virtual bool KillTimer(platform::HWND hwnd, uintptr_t idEvent) = 0;
};

// The host's property bag as the player reads and writes it.
class ctlGifBag {
 public:
  virtual ~ctlGifBag() = default;
  virtual rt::Variant ReadProperty(const std::string& key, const rt::Variant& defaultValue) = 0;
  virtual void WriteProperty(const std::string& key, const rt::Variant& value, const rt::Variant& defaultValue) = 0;
};

class ctlGif {
 public:
  // Initialize: GDI+ is started here and stays started while the player lives.
  explicit ctlGif(ctlGifSite& site);
  // Terminate, unless it has run already.
  ~ctlGif();
  ctlGif(const ctlGif&) = delete;
  ctlGif& operator=(const ctlGif&) = delete;

  // Members the picture control and MultiMedia call.
  void GifPlay();
  void GifPause();
  void GifStop();
  std::string GetFilename() const;
  void SetFilename(const std::string& New_Filename);
  Boolean GetAutoPlay() const;
  void SetAutoPlay(Boolean New_AutoPlay);
  Boolean GetAutoResize() const;
  void SetAutoResize(Boolean New_AutoResize);
  void playGif();
  uintptr_t TimerID() const;
  Boolean GetcVisible();
  void SetcVisible(Boolean New_cVisible);

  // Notifications of the control framework.
  void UserControl_InitProperties();
  void UserControl_ReadProperties(ctlGifBag& PropBag);
  void UserControl_WriteProperties(ctlGifBag& PropBag);
  void UserControl_Show();
  void UserControl_Resize();
  void UserControl_Terminate();
  void UserControl_MouseDown(int16_t Button, int16_t Shift, float X, float Y);

  // The control's own mouse-down event (arguments by reference).
  std::function<void(int16_t& Button, int16_t& Shift, float& X, float& Y)> MouseDown;

  // The timer's event id: a number of the table of live players, never the
  // player's address, so that a tick for a player that is gone finds nothing.
  uintptr_t EventId() const noexcept { return eventId_; }
  static ctlGif* FromEventId(uintptr_t idEvent) noexcept;
  ctlGifSite& Site() noexcept { return site_; }

  // State for tests and the picture control.
  int32_t FrameCount() const noexcept { return frameCount_; }
  int32_t LoopCount() const noexcept { return loopCount_; }
  int32_t CurrentFrame() const noexcept { return currentFrame_; }
  int32_t LoopsLeft() const noexcept { return loopsLeft_; }
  const std::vector<int32_t>& FrameDelays() const noexcept { return frameDelays_; }
  bool HasImage() const noexcept { return image_ != 0; }
  bool Started() const noexcept { return token_ != 0; }
  // How many files this player has loaded, so a caller can tell that a
  // Filename it set has been loaded.
  uint32_t LoadCount() const noexcept { return loadCount_; }
  // The off-screen frame buffer, in pixels.
  platform::HDC PicTempDC() const noexcept { return picTempDC_; }

  static std::string GdiErrorString(platform::GpStatus lError);
  static std::string GetFileExtension(const std::string& sPath);
  static Boolean FileFound(const std::string& sPath);

 private:
  platform::GpStatus StartUpGDIPlus(uint32_t lGdipVersion);
  void ShutdownGDIPlus();
  platform::GpStatus Execute(platform::GpStatus lReturn, Boolean bShowMsg);
  void ResizeCtrl();
  void GetFrameDelays();
  void GetLoopCount();
  void StopTimer();
  void LoadGif();
  void DrawFrame(int32_t lFrame);
  void StartTimer(int32_t lDelay);

  // Thin GDI+ wrappers: the status goes through Execute without a message.
  platform::GpStatus LoadImageFromFile(const std::string& sFile, platform::GpImage& hImage);
  platform::GpStatus DisposeImage(platform::GpImage hImage);
  platform::GpStatus CreateFromHDC(platform::HDC hDC, platform::GpGraphics& hGraphics);
  platform::GpStatus DeleteGraphics(platform::GpGraphics hGraphics);
  platform::GpStatus ImageGetFrameCount(platform::GpImage hImage, const platform::GUID& dimension, uint32_t& count);
  platform::GpStatus ImageSelectActiveFrame(platform::GpImage hImage, const platform::GUID& dimension,
                                            uint32_t lFrame);
  platform::GpStatus GetPropertyItemSize(platform::GpImage hImage, platform::PROPID propId, uint32_t& size);
  platform::GpStatus GetPropertyItem(platform::GpImage hImage, platform::PROPID propId, uint32_t size,
                                     platform::PropertyItem& item, std::vector<uint8_t>& value);
  platform::GpStatus GetImageBounds(platform::GpImage hImage, platform::RectF& bounds, int32_t& unit);
  platform::GpStatus DrawImagePointRect(platform::GpGraphics hGraphics, platform::GpImage hImage,
                                        const platform::RECT& r);
  platform::GpStatus DrawImageRect(platform::GpGraphics hGraphics, platform::GpImage hImage, float x, float y,
                                   float width, float height);

  // picTemp: a memory context with a colour bitmap, sized in pixels.
  void SizePicTemp(int32_t widthPx, int32_t heightPx);
  void FreePicTemp();

  ctlGifSite& site_;
  uint32_t token_ = 0;
  platform::GpImage image_ = 0;
  platform::GpGraphics graphics_ = 0;
  int32_t frameCount_ = 0;
  int32_t loopCount_ = 0;
  std::vector<int32_t> frameDelays_;
  int32_t currentFrame_ = 0;
  int32_t loopsLeft_ = 0;
  uintptr_t timerId_ = 0;
  platform::GUID frameDimension_{};
  platform::RectF bounds_{};
  std::string filename_;
  Boolean autoPlay_ = True;
  Boolean autoResize_ = True;

  platform::HDC picTempDC_ = 0;
  platform::HBITMAP picTempBitmap_ = 0;
  platform::HGDIOBJ picTempOld_ = 0;
  int32_t picTempWidth_ = 0, picTempHeight_ = 0;
  platform::OLE_COLOR picTempBackColor_ = 0x8000000F;
  // What picTemp and the control show: the next frame of the same image on
  // both, unchanged in size and colour, needs only the area that changes.
  struct Shown {
    platform::GpImage image = 0;
    int32_t frame = -1;
    platform::COLORREF back = 0;
    int32_t tempWidth = 0, tempHeight = 0, siteWidth = 0, siteHeight = 0;
  } shown_;

  uintptr_t eventId_ = 0;
  uint32_t loadCount_ = 0;
  bool terminated_ = false;
};

}  // namespace xp
