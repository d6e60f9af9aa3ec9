#pragma once
// xpPicture: the picture control. It shows one of four state pictures
// (normal, pointer over, pressed, disabled), makes one colour see-through,
// stretches its picture or sizes itself to it, raises MouseEnter and
// MouseLeave beside the usual mouse and drag-and-drop events, loads PNG files
// with the library's own decoder and keeps its settings in a property bag.
//
// It is the code of a user control: the framework's UserControl is its
// surface, and the seven constituents live on that surface.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "xpPicture/platform/Framework.h"
#include "xpPicture/platform/Picture.h"
#include "xpPicture/platform/runtime/Boolean.h"
#include "xpPicture/platform/runtime/Object.h"
#include "xpPicture/media/MultiMedia.h"
#include "xpPicture/tooltip/QI.h"

namespace xp {

class clsPNG;
class ctlGif;

enum cBorderStyle : int32_t {
  cKeiner = 0,
  cFest = 1,
};

enum cBackStyle : int32_t {
  cTransparent = 0,
  cUndurchsichtig = 1,
};

enum cMaskColorMode : int32_t {
  cUseNone = 0,
  cMaskColor = 1,
  cPointX1Y1 = 2,
  cPointXLastYLast = 3,
};

// One event of the event interface: its name, id, parameters and help string.
struct EventInfo {
  std::string_view name;
  int32_t id;
  std::string_view params;  // as declared, every one by reference
  std::string_view help;
};

class xpPicture : public platform::UserControlCode, public PlixToolTipControl, public MultiMediaOwner {
 public:
  static constexpr const char* kClassName = "xpPicture";
  static constexpr const char* kModule = "xpPicture";

  // Dispatch ids of _xpPicture.
  static constexpr int32_t kDispIdEnabled = 0x68030020;
  static constexpr int32_t kDispIdPlixToolTip = 0x6803001F;
  static constexpr int32_t kDispIdMouseIcon = 0x6803001E;
  static constexpr int32_t kDispIdMousePointer = 0x6803001D;
  static constexpr int32_t kDispIdAutoSize = 0x6803001C;
  static constexpr int32_t kDispIdPictureDown = 0x6803001B;
  static constexpr int32_t kDispIdPictureDis = 0x6803001A;
  static constexpr int32_t kDispIdPictureOver = 0x68030019;
  static constexpr int32_t kDispIdPicture = 0x68030018;
  static constexpr int32_t kDispIdSpecialEvents = 0x68030017;
  static constexpr int32_t kDispIdAbout = -552;
  static constexpr int32_t kDispIdOLEDropMode = 0x68030016;
  static constexpr int32_t kDispIdhWnd = 0x68030015;
  static constexpr int32_t kDispIdBackColor = 0x68030014;
  static constexpr int32_t kDispIdMaskColor = 0x68030013;
  static constexpr int32_t kDispIdBorderStyle = 0x68030012;
  static constexpr int32_t kDispIdBackStyle = 0x68030011;
  static constexpr int32_t kDispIdStretch = 0x68030010;
  static constexpr int32_t kDispIdAllPicturesSame = 0x68030021;
  static constexpr int32_t kDispIdMaskColorMode = 0x68030022;
  static constexpr int32_t kDispIdLoadPNG = 0x60030033;
  static constexpr int32_t kDispIdColorReplace = 0x60030034;
  static constexpr int32_t kDispIdPoint = 0x60030045;
  static constexpr int32_t kDispIdPlixToolTipDelay = 0x68030048;
  static constexpr int32_t kDispIdMultiMedia = 0x68030047;
  static constexpr int32_t kDispIdhdc = 0x68030046;

  // Event ids of __xpPicture.
  static constexpr int32_t kEventClick = 1;
  static constexpr int32_t kEventMouseUp = 2;
  static constexpr int32_t kEventMouseMove = 3;
  static constexpr int32_t kEventMouseDown = 4;
  static constexpr int32_t kEventMouseLeave = 5;
  static constexpr int32_t kEventMouseEnter = 6;
  static constexpr int32_t kEventOLECompleteDrag = 7;
  static constexpr int32_t kEventOLEDragDrop = 8;
  static constexpr int32_t kEventOLEDragOver = 9;
  static constexpr int32_t kEventOLEGiveFeedback = 10;
  static constexpr int32_t kEventOLESetData = 11;
  static constexpr int32_t kEventOLEStartDrag = 12;

  xpPicture();
  ~xpPicture() override;
  xpPicture(const xpPicture&) = delete;
  xpPicture& operator=(const xpPicture&) = delete;

  // The member table of _xpPicture (also its type library entry) and the
  // event table of __xpPicture.
  static std::span<const rt::MemberInfo> MemberTable();
  static std::span<const EventInfo> EventTable();

  // ---- properties ----
  Boolean GetEnabled();
  void SetEnabled(Boolean New_Enabled);
  std::string GetPlixToolTip();
  void SetPlixToolTip(const std::string& New_PlixToolTip);
  int16_t GetPlixToolTipDelay();
  void SetPlixToolTipDelay(int16_t New_PlixToolTipDelay);
  platform::PictureRef GetMouseIcon();
  void SetMouseIcon(platform::PictureRef New_MouseIcon);
  int32_t GetMousePointer();
  void SetMousePointer(int32_t New_MousePointer);
  Boolean GetAutoSize();
  void SetAutoSize(Boolean New_AutoSize);
  platform::PictureRef GetPicture();
  void SetPicture(platform::PictureRef New_Picture);
  platform::PictureRef GetPictureDis();
  void SetPictureDis(platform::PictureRef New_PictureDis);
  platform::PictureRef GetPictureDown();
  void SetPictureDown(platform::PictureRef New_PictureDown);
  platform::PictureRef GetPictureOver();
  void SetPictureOver(platform::PictureRef New_PictureOver);
  int16_t GetOLEDropMode();
  void SetOLEDropMode(int16_t New_OLEDropMode);
  int32_t GetBackColor();
  void SetBackColor(int32_t New_BackColor);
  int32_t GetMaskColor();
  void SetMaskColor(int32_t New_MaskColor);
  int32_t GetBorderStyle();
  void SetBorderStyle(int32_t New_BorderStyle);
  int32_t GetBackStyle();
  void SetBackStyle(int32_t New_BackStyle);
  Boolean GetStretch();
  void SetStretch(Boolean New_Stretch);
  Boolean GetAllPicturesSame();
  void SetAllPicturesSame(Boolean New_AllPicturesSame);
  int32_t GetMaskColorMode();
  void SetMaskColorMode(int32_t New_MaskColorMode);
  int32_t GethWnd();
  int32_t Gethdc();
  std::shared_ptr<MultiMedia> GetMultiMedia();
  rt::ObjectRef GetSpecialEvents() { return {}; }
  void SetSpecialEvents(const rt::Variant&) {}

  // ---- methods ----
  Boolean LoadPNG(std::string& sFileName, Boolean& bUseAlpha, Boolean& bUseTransparency);
  Boolean LoadPNG(std::string sFileName) {
    Boolean alpha = True, trans = True;
    return LoadPNG(sFileName, alpha, trans);
  }
  void ColorReplace(int32_t FindColor, int32_t ReplaceColor);
  int32_t Point(rt::Variant& X, rt::Variant& Y);
  void About();
  // The constituent GIF player, for MultiMedia; null while there is none.
  ctlGif* GetGif() override;
  // The one drawing routine; MultiMedia calls it when playback starts.
  void Redraw() override;

  // ---- notifications of the surface, the timer and the label ----
  void Notify(std::string_view notification, rt::Args args) override;
  void UserControl_Initialize();
  void UserControl_InitProperties();
  void UserControl_ReadProperties(const platform::PropertyBag& PropBag);
  void UserControl_WriteProperties(platform::PropertyBag& PropBag);
  void UserControl_Resize();
  void UserControl_Terminate();
  void UserControl_Click();
  void UserControl_MouseDown(rt::Args args);
  void UserControl_MouseMove(rt::Args args);
  void UserControl_MouseUp(rt::Args args);
  void UserControl_OLECompleteDrag(rt::Args args);
  void UserControl_OLEDragDrop(rt::Args args);
  void UserControl_OLEDragOver(rt::Args args);
  void UserControl_OLEGiveFeedback(rt::Args args);
  void UserControl_OLESetData(rt::Args args);
  void UserControl_OLEStartDrag(rt::Args args);
  void tmrMouseIn_Timer();
  void lblTrans_Click();
  void lblTrans_MouseDown(rt::Args args);
  void lblTrans_MouseMove(rt::Args args);
  void lblTrans_MouseUp(rt::Args args);
  void lblTrans_OLECompleteDrag(rt::Args args);
  void lblTrans_OLEDragDrop(rt::Args args);
  void lblTrans_OLEDragOver(rt::Args args);
  void lblTrans_OLEGiveFeedback(rt::Args args);
  void lblTrans_OLESetData(rt::Args args);
  void lblTrans_OLEStartDrag(rt::Args args);

  // ---- automation ----
  std::string_view ClassName() const override { return kClassName; }
  std::span<const rt::MemberInfo> Members() const override { return MemberTable(); }
  rt::Variant Invoke(int32_t dispid, uint16_t kind, rt::Args args) override;

  // ---- PlixToolTipControl ----
  rt::Variant SurfaceParent() override;
  rt::Variant SurfaceObject() override;
  std::string PlixToolTip() override { return m_PlixToolTip; }
  int16_t PlixToolTipDelay() override { return m_PlixToolTipDelay; }
  std::shared_ptr<QI>& cQI() override { return cQI_; }

  // ---- run-time state, for the library and its tests ----
  const platform::PictureRef& picCurrent() const noexcept { return picCurrent_; }
  Boolean bOver() const noexcept { return bOver_; }
  Boolean bEntered() const noexcept { return bEntered_; }
  const std::string& sState() const noexcept { return sState_; }
  platform::TimerControl* TimerMouseIn() const noexcept { return tmrMouseIn.get(); }
  platform::PictureBox* BufferPrev() const noexcept { return pPrev.get(); }
  platform::PictureBox* BufferReplace() const noexcept { return pReplace.get(); }
  platform::Label* LabelTrans() const noexcept { return lblTrans.get(); }
  platform::UserControl* GifSurface() const noexcept { return cGif.get(); }

 private:
  platform::UserControl& Surface() const;
  void Changed(const char* name);
  void RaiseEvent(std::string_view name, rt::Args args = {});

  // Stored property values.
  std::string m_PlixToolTip;
  int32_t m_BackColor = 0;
  int32_t m_MaskColor = 0;
  Boolean m_Enabled = False;
  platform::PictureRef m_MouseIcon;
  int32_t m_MousePointer = 0;
  Boolean m_AutoSize = False;
  platform::PictureRef m_Picture;
  int16_t m_OLEDropMode = 0;
  int32_t m_BorderStyle = 0;
  int32_t m_BackStyle = 0;
  platform::PictureRef m_PictureDis;
  platform::PictureRef m_PictureDown;
  platform::PictureRef m_PictureOver;
  Boolean m_Stretch = False;
  Boolean m_AllPicturesSame = False;
  int32_t m_MaskColorMode = 0;
  int16_t m_PlixToolTipDelay = 0;

  // Run-time fields.
  platform::PictureRef picCurrent_;
  Boolean bOver_ = False;
  std::string sState_;
  Boolean bEntered_ = False;
  std::shared_ptr<QI> cQI_;
  std::unique_ptr<clsPNG> cPNG;
  std::shared_ptr<MultiMedia> cMultiMedia;

  // Constituents.
  std::shared_ptr<platform::TimerControl> tmrMouseIn;
  std::shared_ptr<platform::PictureBox> pPrev;
  std::shared_ptr<platform::PictureBox> pReplace;
  std::shared_ptr<platform::ImageControl> imgStretch;
  std::shared_ptr<platform::ImageControl> imgReplace;
  std::shared_ptr<platform::Label> lblTrans;
  std::shared_ptr<platform::UserControl> cGif;
};

// Registers the control class with the framework (form files recreate it by
// its class name) and with the server; the static registration calls it too.
void RegisterxpPicture();

}  // namespace xp
