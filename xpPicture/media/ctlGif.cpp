/*
 * Plays a GIF on a control surface. LoadGif opens the file, sizes the buffer and draws the first
 * frame; playGif then draws a frame, sets a timer and moves on, and basPicture::TimerProc calls it
 * again when the timer fires. DrawFrame composes each frame in picTemp and copies the changed area
 * to the site. token_, image_ and timerId_ are 0 while there is no GDI+ session, image or timer,
 * and the playback methods test them. GDI+ has to be started before a file is opened, and image
 * and graphics are released before it is shut down.
 */
#include "xpPicture/media/ctlGif.h"

#include <glob.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>

#include "xpPicture/media/TimerProc.h"
#include "xpPicture/errors/Procedure.h"
#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/platform/runtime/ByteArray.h"
#include "xpPicture/platform/runtime/Checked.h"

namespace xp {

using namespace platform;

namespace {

constexpr const char* kModule = "ctlGif";

// The live players by event id. Ids are small numbers, never 0, never an
// address, and not handed out again while their player lives.
struct PlayerTable {
  // The pointers are not owned: a player enters itself in its constructor and leaves in its
  // destructor. There is no lock, so both must run on the thread that delivers the timers.
  std::map<uintptr_t, ctlGif*> players;
  // The last id handed out. It is raised before use, so the first player gets 1.
  uint32_t next = 0;
};

PlayerTable& Players() {
  static PlayerTable t;
  return t;
}

// Counts on from the last id until a free one turns up. When the 32-bit counter wraps from
// 4294967295 to 0 it is raised once more, to 1, and ids still held by living players are passed
// over.
uintptr_t RegisterPlayer(ctlGif* player) {
  auto& t = Players();
  do {
    if (++t.next == 0) ++t.next;
  } while (t.players.count(t.next));
  t.players[t.next] = player;
  return t.next;
}

// Rounds to the nearest twip, halves away from zero: 10.5 pixels at 15 twips each give 157.5, so
// 158. The result is held in 64 bits until ToInt32 narrows it.
int32_t TwipsFromPixels(float pixels, int32_t twipsPerPixel) {
  return rt::ToInt32(static_cast<int64_t>(std::llround(static_cast<double>(pixels) * twipsPerPixel)));
}

}  // namespace

ctlGif* ctlGif::FromEventId(uintptr_t idEvent) noexcept {
  auto& t = Players();
  auto it = t.players.find(idEvent);
  return it == t.players.end() ? nullptr : it->second;
}

// --- life events ---------------------------------------------------------

ctlGif::ctlGif(ctlGifSite& site) : site_(site) {
  eventId_ = RegisterPlayer(this);
  Procedure p("UserControl_Initialize", kKindControl, kModule);
  XP_STEP(p, token_ = 0; image_ = 0; graphics_ = 0);
  // Names time as the dimension along which frames are counted and selected, so it must be set
  // before a file is loaded.
  XP_STEP(p, CLSIDFromString(kFrameDimensionTimeText, &frameDimension_));
  // The status is not tested here. Later calls look at token_ instead: LoadGif, ResizeCtrl and the
  // Gif methods do nothing while it is 0.
  XP_STEP(p, Execute(StartUpGDIPlus(1), False));
}

// The buffer is freed after UserControl_Terminate because the graphics deleted there was made on
// the buffer's context.
ctlGif::~ctlGif() {
  if (!terminated_) UserControl_Terminate();
  FreePicTemp();
  Players().players.erase(eventId_);
}

void ctlGif::UserControl_InitProperties() {
  Procedure p("UserControl_InitProperties", kKindControl, kModule);
  XP_STEP(p, filename_ = "");
  XP_STEP(p, autoPlay_ = True);
  XP_STEP(p, autoResize_ = True);
}

// Only stores the values; the file is opened later, by UserControl_Show.
void ctlGif::UserControl_ReadProperties(ctlGifBag& PropBag) {
  Procedure p("UserControl_ReadProperties", kKindControl, kModule);
  XP_STEP(p, filename_ = PropBag.ReadProperty("FileName", rt::Variant("")).ToString());
  XP_STEP(p, autoPlay_ = PropBag.ReadProperty("AutoPlay", rt::Variant::FromBoolean(True)).ToBoolean());
  XP_STEP(p, autoResize_ = PropBag.ReadProperty("AutoResize", rt::Variant::FromBoolean(True)).ToBoolean());
}

// Keys and defaults must match those in UserControl_ReadProperties: a bag may leave out a value
// equal to its default, and reading must then give the same value back.
void ctlGif::UserControl_WriteProperties(ctlGifBag& PropBag) {
  Procedure p("UserControl_WriteProperties", kKindControl, kModule);
  XP_STEP(p, PropBag.WriteProperty("FileName", rt::Variant(filename_), rt::Variant("")));
  XP_STEP(p, PropBag.WriteProperty("AutoPlay", rt::Variant::FromBoolean(autoPlay_), rt::Variant::FromBoolean(True)));
  XP_STEP(p,
          PropBag.WriteProperty("AutoResize", rt::Variant::FromBoolean(autoResize_), rt::Variant::FromBoolean(True)));
}

void ctlGif::UserControl_Show() {
  Procedure p("UserControl_Show", kKindControl, kModule);
  XP_STEP(p, if (!filename_.empty()) LoadGif());
}

void ctlGif::UserControl_Resize() {
  Procedure p("UserControl_Resize", kKindControl, kModule);
  XP_STEP(p, ResizeCtrl());
}

// StopTimer comes first because it also draws frame 0 and so still needs the image, the graphics
// and GDI+. The flag is set at the start so that the destructor does not run this a second time.
void ctlGif::UserControl_Terminate() {
  terminated_ = true;
  Procedure p("UserControl_Terminate", kKindControl, kModule);
  if (token_ != 0) {
    XP_STEP(p, StopTimer());
  }
  if (image_ != 0) {
    // The handle is cleared only on success, so a nonzero value still stands for an object that
    // was not released.
    XP_STEP(p, if (DisposeImage(image_) == Ok) image_ = 0);
  }
  if (graphics_ != 0) {
    XP_STEP(p, if (DeleteGraphics(graphics_) == Ok) graphics_ = 0);
  }
  XP_STEP(p, ShutdownGDIPlus());
  XP_STEP(p, token_ = 0);
}

void ctlGif::UserControl_MouseDown(int16_t Button, int16_t Shift, float X, float Y) {
  Procedure p("UserControl_MouseDown", kKindControl, kModule);
  // The handler gets references to this method's own copies, so changes it makes do not travel
  // back to the caller.
  XP_STEP(p, if (MouseDown) MouseDown(Button, Shift, X, Y));
}

// --- members -------------------------------------------------------------

void ctlGif::GifPlay() {
  Procedure p("GifPlay", kKindControl, kModule);
  // Draws at once instead of waiting for a timer. After GifPause this shows the next frame,
  // because playGif had already moved currentFrame_ on.
  XP_STEP(p, if (token_ != 0 && image_ != 0) playGif());
}

void ctlGif::GifPause() {
  Procedure p("GifPause", kKindControl, kModule);
  // currentFrame_ and loopsLeft_ are left alone, which lets GifPlay resume; GifStop resets both
  // through StopTimer.
  XP_STEP(p, if (token_ != 0 && image_ != 0 && timerId_ != 0) {
    site_.KillTimer(site_.hWnd(), timerId_);
    timerId_ = 0;
  });
}

void ctlGif::GifStop() {
  Procedure p("GifStop", kKindControl, kModule);
  XP_STEP(p, if (token_ != 0 && image_ != 0) StopTimer());
}

std::string ctlGif::GetFilename() const { return filename_; }

void ctlGif::SetFilename(const std::string& New_Filename) {
  Procedure p("Filename", kKindControl, kModule);
  XP_STEP(p, filename_ = New_Filename);
  XP_STEP(p, site_.PropertyChanged("FileName"));
  // An empty name loads nothing and leaves the picture shown so far in place.
  XP_STEP(p, if (!New_Filename.empty()) LoadGif());
}

Boolean ctlGif::GetAutoPlay() const { return autoPlay_; }

void ctlGif::SetAutoPlay(Boolean New_AutoPlay) {
  Procedure p("AutoPlay", kKindControl, kModule);
  // Read by LoadGif only, so a change neither starts nor stops the animation now loaded.
  XP_STEP(p, autoPlay_ = New_AutoPlay);
  XP_STEP(p, site_.PropertyChanged("AutoPlay"));
}

Boolean ctlGif::GetAutoResize() const { return autoResize_; }

void ctlGif::SetAutoResize(Boolean New_AutoResize) {
  Procedure p("AutoResize", kKindControl, kModule);
  XP_STEP(p, autoResize_ = New_AutoResize);
  XP_STEP(p, site_.PropertyChanged("AutoResize"));
  // Switching it on fits the control to the image at once. Switching it off keeps the present
  // size, since ResizeCtrl then returns early.
  XP_STEP(p, ResizeCtrl());
}

uintptr_t ctlGif::TimerID() const { return timerId_; }

Boolean ctlGif::GetcVisible() {
  Boolean result = False;
  Procedure p("cVisible", kKindControl, kModule);
  XP_STEP_R(p, result, result = site_.ExtenderVisible());
  return result;
}

void ctlGif::SetcVisible(Boolean New_cVisible) {
  Procedure p("cVisible", kKindControl, kModule);
  XP_STEP(p, site_.SetExtenderVisible(New_cVisible));
}

// --- playback ------------------------------------------------------------

void ctlGif::playGif() {
  Procedure p("playGif", kKindControl, kModule);
  XP_STEP(p, DrawFrame(currentFrame_));
  // The delay belongs to the frame just drawn, so the timer is set before currentFrame_ moves on.
  XP_STEP(p, if (loopsLeft_ < 1) StopTimer(); else StartTimer(frameDelays_.at(static_cast<size_t>(currentFrame_))));
  XP_STEP(p, currentFrame_ = rt::Add(currentFrame_, 1));
  // A pass ends with the last frame. With 3 frames and loopCount_ 2, loopsLeft_ starts at 3 and
  // falls to 2, 1 and 0, so the GIF runs three times and the next call stops it. With loopCount_ 0
  // it stays at 1 and the animation has no end.
  XP_STEP(p, if (currentFrame_ > frameCount_ - 1) {
    currentFrame_ = 0;
    if (loopCount_ > 0) loopsLeft_ = rt::Sub(loopsLeft_, 1);
  });
}

void ctlGif::StartTimer(int32_t lDelay) {
  Procedure p("StartTimer", kKindControl, kModule);
  // A negative delay becomes 0, because the cast would turn -1 into 4294967295 milliseconds. With
  // the same window and event id, user32 replaces a pending timer instead of adding a second one.
  XP_STEP(p, timerId_ = site_.SetTimer(site_.hWnd(), eventId_, static_cast<uint32_t>(std::max(lDelay, 0)),
                                        basPicture::TimerProc));
}

// Rewinds as well as stopping, and does so even when no timer is pending. loopsLeft_ becomes
// loopCount_ plus one because the first showing is not a repeat.
void ctlGif::StopTimer() {
  Procedure p("StopTimer", kKindControl, kModule);
  XP_STEP(p, if (timerId_ != 0) {
    site_.KillTimer(site_.hWnd(), timerId_);
    timerId_ = 0;
  });
  XP_STEP(p, currentFrame_ = 0);
  XP_STEP(p, loopsLeft_ = rt::Add(loopCount_, 1));
  XP_STEP(p, DrawFrame(0));
}

void ctlGif::LoadGif() {
  Procedure p("LoadGif", kKindControl, kModule);
  GpStatus st = Ok;
  if (token_ == 0) return;
  Boolean found = False;
  // A missing file or another extension ends the load before anything is touched, so the old image
  // stays open and keeps playing.
  XP_STEP(p, found = FileFound(filename_));
  if (!IsTrue(found)) return;
  std::string ext;
  XP_STEP(p, ext = GetFileExtension(filename_));
  if (ext != "gif") return;
  // Has to come before the old image is disposed of: a pending tick would otherwise draw from a
  // closed image, and StopTimer itself draws frame 0.
  XP_STEP(p, StopTimer());
  XP_STEP(p, currentFrame_ = 0);
  if (image_ != 0) {
    XP_STEP(p, if (DisposeImage(image_) == Ok) image_ = 0);
  }
  if (graphics_ != 0) {
    XP_STEP(p, if (DeleteGraphics(graphics_) == Ok) graphics_ = 0);
  }
  XP_STEP(p, st = LoadImageFromFile(filename_, image_));
  if (st != Ok) return;
  // Counted as soon as the image is open, even if a later step ends the load early.
  ++loadCount_;
  XP_STEP(p, ResizeCtrl());
  XP_STEP(p, picTempBackColor_ = site_.BackColor());
  // The buffer holds at least the whole image, whatever the control's size.
  XP_STEP(p, {
    RectF b{};
    int32_t unit = 0;
    if (GetImageBounds(image_, b, unit) == Ok)
      SizePicTemp(std::max(picTempWidth_, static_cast<int32_t>(b.Width)),
                  std::max(picTempHeight_, static_cast<int32_t>(b.Height)));
  });
  // On a first load picTempDC_ does not exist until SizePicTemp has run, so the graphics cannot be
  // made earlier.
  XP_STEP(p, st = CreateFromHDC(picTempDC_, graphics_));
  if (st != Ok) return;
  uint32_t count = 0;
  XP_STEP(p, st = ImageGetFrameCount(image_, frameDimension_, count));
  if (st != Ok) return;
  XP_STEP(p, frameCount_ = rt::ToInt32(count));
  if (frameCount_ != 1) {
    // These zeros remain the delays when the file carries none, since GetFrameDelays then returns
    // without writing.
    XP_STEP(p, frameDelays_.assign(static_cast<size_t>(std::max(frameCount_, 0)), 0));
    XP_STEP(p, GetFrameDelays());
    XP_STEP(p, GetLoopCount());
    XP_STEP(p, loopsLeft_ = rt::Add(loopCount_, 1));
    XP_STEP(p, DrawFrame(currentFrame_));
    // With UserMode false or autoPlay_ off, the frame just drawn stays on display until GifPlay is
    // called.
    XP_STEP(p, if (site_.UserMode() && IsTrue(autoPlay_)) playGif());
  } else {
    // A still image is drawn once and no timer is set here. The single zero gives playGif a valid
    // entry for frame 0 if GifPlay is called.
    XP_STEP(p, frameDelays_.assign(1, 0));
    XP_STEP(p, loopCount_ = 0);
    XP_STEP(p, loopsLeft_ = 1);
    XP_STEP(p, DrawFrame(currentFrame_));
  }
}

void ctlGif::GetFrameDelays() {
  Procedure p("GetFrameDelays", kKindControl, kModule);
  GpStatus st = Ok;
  uint32_t size = 0;
  XP_STEP(p, st = GetPropertyItemSize(image_, PropertyTagFrameDelay, size));
  if (st != Ok) return;
  PropertyItem item{};
  std::vector<uint8_t> value;
  XP_STEP(p, st = GetPropertyItem(image_, PropertyTagFrameDelay, size, item, value));
  if (st != Ok) return;
  rt::ByteArray bytes;
  int32_t elementSize = 0;
  XP_STEP(p, {
    bytes = rt::ByteArray(value.data(), std::min<size_t>(value.size(), item.length));
    elementSize = item.type == PropertyTagTypeByte ? 1 : item.type == PropertyTagTypeShort ? 2
                                                     : item.type == PropertyTagTypeLong    ? 4
                                                                                           : 0;
  });
  // The value is an array with one element per frame: with 2-byte elements, frame 2 is read from
  // bytes 4 and 5. v starts at 0 so that the bytes not copied stay zero. The file counts in
  // hundredths of a second and SetTimer in milliseconds, so 7 becomes 70.
  XP_STEP(p, for (int32_t i = 0; i < frameCount_; ++i) {
    uint32_t v = 0;
    const uint8_t* src = bytes.Span(int64_t{i} * elementSize, elementSize);
    std::memcpy(&v, src, static_cast<size_t>(elementSize));
    frameDelays_.at(static_cast<size_t>(i)) = rt::Mul(static_cast<int32_t>(v), int32_t{10});
  });
}

// Asks for the size first, because GetPropertyItem needs it to make its buffer. A count of 0 means
// endless play, as playGif never lowers loopsLeft_ then.
void ctlGif::GetLoopCount() {
  Procedure p("GetLoopCount", kKindControl, kModule);
  GpStatus st = Ok;
  uint32_t size = 0;
  XP_STEP(p, st = GetPropertyItemSize(image_, PropertyTagLoopCount, size));
  if (st != Ok) return;
  PropertyItem item{};
  std::vector<uint8_t> value;
  XP_STEP(p, st = GetPropertyItem(image_, PropertyTagLoopCount, size, item, value));
  if (st != Ok) return;
  XP_STEP(p, {
    rt::ByteArray bytes(value.data(), std::min<size_t>(value.size(), item.length));
    int32_t elementSize = item.type == PropertyTagTypeByte ? 1 : item.type == PropertyTagTypeShort ? 2
                                                             : item.type == PropertyTagTypeLong    ? 4
                                                                                                   : 0;
    uint32_t v = static_cast<uint32_t>(loopCount_);
    // Only the low bytes are replaced, as the copy into the field does.
    std::memcpy(&v, bytes.Span(0, elementSize), static_cast<size_t>(elementSize));
    loopCount_ = static_cast<int32_t>(v);
  });
}

// Selects the frame, works out which area differs from what is on show, composes that area in
// picTemp and copies it to the control. If the frame cannot be selected or measured, the surfaces
// and shown_ stay as they were.
void ctlGif::DrawFrame(int32_t lFrame) {
  Procedure p("DrawFrame", kKindControl, kModule);
  GpStatus st = Ok;
  XP_STEP(p, st = ImageSelectActiveFrame(image_, frameDimension_, static_cast<uint32_t>(lFrame)));
  if (st != Ok) return;
  int32_t unit = 0;
  XP_STEP(p, st = GetImageBounds(image_, bounds_, unit));
  if (st != Ok) return;
  // Resolved once, because the same value must fill both surfaces and serve as the transparent key
  // of the copy.
  const COLORREF back = TranslateOleColor(site_.BackColor());
  const int32_t w = static_cast<int32_t>(bounds_.Width), h = static_cast<int32_t>(bounds_.Height);
  // The next frame of what picTemp and the control show redraws only the
  // area where it differs; anything else redraws the whole.
  Shown now{image_, lFrame, back, picTempWidth_, picTempHeight_, 0, 0};
  RECT r{0, 0, w, h};
  // A whole redraw is the fallback; the block below narrows it only when shown_ matches in image,
  // colour and sizes.
  bool whole = true;
  XP_STEP(p, {
    now.siteWidth = site_.ScaleWidth();
    now.siteHeight = site_.ScaleHeight();
    const Shown& was = shown_;
    const bool same = was.image == now.image && was.back == back && was.tempWidth == now.tempWidth &&
                      was.tempHeight == now.tempHeight && was.siteWidth == now.siteWidth &&
                      was.siteHeight == now.siteHeight;
    if (same && lFrame == was.frame) {
      // With an empty area the copy to the control is skipped, though KeepDrawing still runs.
      r = {0, 0, 0, 0};  // shown already
      whole = false;
    } else if (same && frameCount_ > 0 && lFrame == (was.frame + 1) % frameCount_) {
      // The change area holds only against the frame just before, so a skipped frame does not come
      // here. The modulo covers the wrap: with 4 frames, frame 0 follows frame 3. If the call
      // fails, whole stays true.
      RectF c{};
      if (GdipImageGetFrameChangeBounds(image_, static_cast<uint32_t>(lFrame), &c) == Ok) {
        r = {static_cast<int32_t>(c.X), static_cast<int32_t>(c.Y), static_cast<int32_t>(c.X + c.Width),
             static_cast<int32_t>(c.Y + c.Height)};
        whole = false;
      }
    }
  });
  // If a step below fails, the surfaces may be half drawn. The empty record matches no open image,
  // so the next call redraws everything.
  shown_ = Shown{};  // until this frame is shown
  // GDI+ leaves the pixels alone where a frame is transparent, so old ones must be wiped first. A
  // whole redraw wipes the full buffer, which can be larger than the image.
  XP_STEP(p, {
    HBRUSH brush = CreateSolidBrush(back);
    RECT all{0, 0, picTempWidth_, picTempHeight_};
    FillRect(picTempDC_, whole ? &all : &r, brush);
    DeleteObject(brush);
  });
  if (whole) {
    XP_STEP(p, st = DrawImageRect(graphics_, image_, 0, 0, bounds_.Width, bounds_.Height));
  } else {
    XP_STEP(p, st = DrawImagePointRect(graphics_, image_, r));
  }
  if (st != Ok) return;
  XP_STEP(p, {
    const RECT s{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, w), std::min(r.bottom, h)};
    if (s.left < s.right && s.top < s.bottom) {
      // Pixels transparent in this frame show the background, not the frame
      // drawn before, which the control's surface still holds.
      HBRUSH brush = CreateSolidBrush(back);
      FillRect(site_.hDC(), &s, brush);
      DeleteObject(brush);
      // The colour as the control holds it may be a system colour: resolved
      // first, so that the background drawn in step 3 is what is keyed out.
      const int32_t sw = s.right - s.left, sh = s.bottom - s.top;
      // Image pixels that happen to have the colour back are left out too, which does not show
      // because the control was just filled with that colour.
      GdiTransparentBlt(site_.hDC(), s.left, s.top, sw, sh, picTempDC_, s.left, s.top, sw, sh, back);
    }
  });
  XP_STEP(p, site_.KeepDrawing());
  shown_ = now;
}

void ctlGif::ResizeCtrl() {
  Procedure p("ResizeCtrl", kKindControl, kModule);
  if (token_ == 0 || image_ == 0 || !IsTrue(autoResize_)) return;
  GpStatus st = Ok;
  int32_t unit = 0;
  XP_STEP(p, st = GetImageBounds(image_, bounds_, unit));
  if (st != Ok) return;
  // The border, outer minus inner width, is added so that the inner area fits the image. An image
  // of 100 pixels at 15 twips needs 1500; with a border of 60 the control gets 1560.
  XP_STEP(p, {
    const int32_t border = rt::Sub(site_.Width(), site_.ScaleWidth());
    site_.SetWidth(rt::Add(TwipsFromPixels(bounds_.Width, site_.TwipsPerPixelX()), border));
  });
  XP_STEP(p, {
    const int32_t border = rt::Sub(site_.Height(), site_.ScaleHeight());
    site_.SetHeight(rt::Add(TwipsFromPixels(bounds_.Height, site_.TwipsPerPixelY()), border));
  });
  // Sizes the buffer like the outer control, border included: 1560 twips at 15 give 104 pixels for
  // the 100-pixel image. Twips per pixel are raised to at least 1 so that the division cannot be
  // by zero.
  XP_STEP(p, {
    const int32_t tx = std::max(site_.TwipsPerPixelX(), 1), ty = std::max(site_.TwipsPerPixelY(), 1);
    const int32_t w = rt::Add(TwipsFromPixels(bounds_.Width, tx), rt::Sub(site_.Width(), site_.ScaleWidth()));
    const int32_t h = rt::Add(TwipsFromPixels(bounds_.Height, ty), rt::Sub(site_.Height(), site_.ScaleHeight()));
    SizePicTemp(w / tx, h / ty);
  });
}

// --- GDI+ ------------------------------------------------------------------

GpStatus ctlGif::StartUpGDIPlus(uint32_t lGdipVersion) {
  GpStatus result = Ok;
  Procedure p("StartUpGDIPlus", kKindControl, kModule);
  // GdiplusStartup fills token_, which the shutdown needs. The null output argument is allowed
  // because the background thread is not suppressed.
  XP_STEP_R(p, result, {
    GdiplusStartupInput in;
    in.GdiplusVersion = lGdipVersion;
    in.DebugEventCallback = nullptr;
    in.SuppressBackgroundThread = 0;
    in.SuppressExternalCodecs = 0;
    result = GdiplusStartup(&token_, &in, nullptr);
  });
  return result;
}

void ctlGif::ShutdownGDIPlus() {
  Procedure p("ShutdownGDIPlus", kKindControl, kModule);
  XP_STEP(p, GdiplusShutdown(token_));
}

// Hands the status back unchanged, so a wrapper can pass its result through. With bShowMsg on,
// status 2 would show "Invalid Parameter. GDI+ Error:2"; the callers here all pass False.
GpStatus ctlGif::Execute(GpStatus lReturn, Boolean bShowMsg) {
  GpStatus result = lReturn;
  Procedure p("Execute", kKindControl, kModule);
  if (lReturn != Ok && IsTrue(bShowMsg)) {
    XP_STEP_R(p, result,
              MessageBoxA(0, GdiErrorString(lReturn) + " GDI+ Error:" + std::to_string(lReturn), "GDI Error", MB_OK));
  }
  return result;
}

std::string ctlGif::GdiErrorString(GpStatus lError) {
  static const char* const kTexts[] = {
      "Generic Error.",
      "Invalid Parameter.",
      "Out Of Memory.",
      "Object Busy.",
      "Insufficient Buffer.",
      "Not Implemented.",
      "Win32 Error.",
      "Wrong State.",
      "Aborted.",
      "File Not Found.",
      "Value Overflow.",
      "Access Denied.",
      "Unknown Image Format.",
      "FontFamily Not Found.",
      "FontStyle Not Found.",
      "Not TrueType Font.",
      "Unsupported Gdiplus Version.",
      "Gdiplus Not Initialized.",
      "Property Not Found.",
      "Property Not Supported.",
  };
  // Status 1 is entry 0, so the order of the table is fixed and the bound 20 must follow its
  // length. 0 and values outside the range get the general text.
  if (lError >= 1 && lError <= 20) return kTexts[lError - 1];
  return "Unknown GDI+ Error.";
}

// This and the wrappers below report failure only through the status, so a caller must see Ok
// before it uses an output argument.
GpStatus ctlGif::LoadImageFromFile(const std::string& sFile, GpImage& hImage) {
  return Execute(GdipLoadImageFromFile(sFile, &hImage), False);
}
GpStatus ctlGif::DisposeImage(GpImage hImage) { return Execute(GdipDisposeImage(hImage), False); }
GpStatus ctlGif::CreateFromHDC(HDC hDC, GpGraphics& hGraphics) {
  return Execute(GdipCreateFromHDC(hDC, &hGraphics), False);
}
GpStatus ctlGif::DeleteGraphics(GpGraphics hGraphics) { return Execute(GdipDeleteGraphics(hGraphics), False); }
GpStatus ctlGif::ImageGetFrameCount(GpImage hImage, const GUID& dimension, uint32_t& count) {
  return Execute(GdipImageGetFrameCount(hImage, &dimension, &count), False);
}
GpStatus ctlGif::ImageSelectActiveFrame(GpImage hImage, const GUID& dimension, uint32_t lFrame) {
  return Execute(GdipImageSelectActiveFrame(hImage, &dimension, lFrame), False);
}
GpStatus ctlGif::GetPropertyItemSize(GpImage hImage, PROPID propId, uint32_t& size) {
  return Execute(GdipGetPropertyItemSize(hImage, propId, &size), False);
}
GpStatus ctlGif::GetPropertyItem(GpImage hImage, PROPID propId, uint32_t size, PropertyItem& item,
                                 std::vector<uint8_t>& value) {
  // The value lives inside the buffer: copied out while the buffer is alive.
  std::vector<uint8_t> buffer(std::max<size_t>(size, sizeof(PropertyItem)));
  auto* raw = reinterpret_cast<PropertyItem*>(buffer.data());
  GpStatus st = GdipGetPropertyItem(hImage, propId, size, raw);
  if (st == Ok) {
    item = *raw;
    // A length larger than the buffer can hold is cut to the bytes after the header.
    const size_t avail = buffer.size() - sizeof(PropertyItem);
    const auto* v = static_cast<const uint8_t*>(raw->value);
    value.assign(v, v + std::min<size_t>(raw->length, avail));
    // The pointer leads into buffer, which ends with this call; callers read value instead.
    item.value = nullptr;
  }
  return Execute(st, False);
}
GpStatus ctlGif::GetImageBounds(GpImage hImage, RectF& bounds, int32_t& unit) {
  return Execute(GdipGetImageBounds(hImage, &bounds, &unit), False);
}
// Source and destination start at the same point, so the part lands where it lies in the full
// frame.
GpStatus ctlGif::DrawImagePointRect(GpGraphics hGraphics, GpImage hImage, const RECT& r) {
  const float x = static_cast<float>(r.left), y = static_cast<float>(r.top);
  return Execute(GdipDrawImagePointRect(hGraphics, hImage, x, y, x, y, static_cast<float>(r.right - r.left),
                                        static_cast<float>(r.bottom - r.top), UnitPixel),
                 False);
}
GpStatus ctlGif::DrawImageRect(GpGraphics hGraphics, GpImage hImage, float x, float y, float width, float height) {
  return Execute(GdipDrawImageRect(hGraphics, hImage, x, y, width, height), False);
}

// --- files -----------------------------------------------------------------

std::string ctlGif::GetFileExtension(const std::string& sPath) {
  std::string result;
  Procedure p("GetFileExtension", kKindControl, kModule);
  XP_STEP_R(p, result, {
    auto dot = sPath.rfind('.');
    if (dot == std::string::npos || sPath.find('/', dot) != std::string::npos) {
      result = "";
    } else {
      result = sPath.substr(dot + 1);
      // Goes through unsigned char because tolower is undefined for negative values, which bytes
      // above 127 can be as plain char.
      for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  });
  return result;
}

Boolean ctlGif::FileFound(const std::string& sPath) {
  Boolean result = False;
  // Any failure gives False, without a message.
  try {
    if (sPath.empty()) return False;
    // Without wildcards the test is only whether the path exists, whatever kind of entry it is.
    if (sPath.find_first_of("*?") == std::string::npos) {
      struct stat st {};
      return ToBoolean(::stat(sPath.c_str(), &st) == 0);
    }
    // Wildcards act as a pattern; brackets stay literal, as the search has them.
    std::string pattern;
    // For example, a[1]*.gif becomes a\[1\]*.gif, so only the star is still a wildcard.
    for (char c : sPath) {
      if (c == '[' || c == ']' || c == '\\') pattern += '\\';
      pattern += c;
    }
    glob_t g{};
    int rc = ::glob(pattern.c_str(), 0, nullptr, &g);
    result = ToBoolean(rc == 0 && g.gl_pathc > 0);
    globfree(&g);
  } catch (...) {
    result = False;
  }
  return result;
}

// --- picTemp -----------------------------------------------------------------

void ctlGif::SizePicTemp(int32_t widthPx, int32_t heightPx) {
  widthPx = std::max(widthPx, 1);
  heightPx = std::max(heightPx, 1);
  // The sizes are at least 1 here, so they cannot match the initial 0 of a buffer that has no
  // bitmap yet.
  if (picTempDC_ != 0 && widthPx == picTempWidth_ && heightPx == picTempHeight_) return;
  if (picTempDC_ == 0) picTempDC_ = CreateCompatibleDC(0);
  // The new bitmap is made before the old one is given up, so a failure raises the error with the
  // old buffer still usable.
  HBITMAP bmp = CreateColorBitmap(widthPx, heightPx);
  if (picTempDC_ == 0 || bmp == 0) {
    if (bmp != 0) DeleteObject(bmp);
    rt::Raise(rt::errOutOfMemory);
  }
  // A bitmap cannot be deleted while it is selected, so the new one goes in first. The first call
  // keeps the context's original bitmap for FreePicTemp; later calls delete the one they replace.
  HGDIOBJ old = SelectObject(picTempDC_, bmp);
  if (picTempBitmap_ == 0) {
    picTempOld_ = old;
  } else {
    DeleteObject(picTempBitmap_);
  }
  picTempBitmap_ = bmp;
  picTempWidth_ = widthPx;
  picTempHeight_ = heightPx;
}

void ctlGif::FreePicTemp() {
  if (picTempDC_ == 0) return;
  // The original bitmap is put back so that ours is no longer selected when it is deleted. A
  // second call finds no context and returns above.
  if (picTempBitmap_ != 0) {
    SelectObject(picTempDC_, picTempOld_);
    DeleteObject(picTempBitmap_);
  }
  DeleteDC(picTempDC_);
  picTempDC_ = 0;
  picTempBitmap_ = 0;
}

}  // namespace xp
