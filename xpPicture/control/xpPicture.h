#pragma once
/// @file
/// xpPicture: the picture control. It shows one of four state pictures
/// (normal, pointer over, pressed, disabled), makes one colour see-through,
/// stretches its picture or sizes itself to it, raises MouseEnter and
/// MouseLeave beside the usual mouse and drag-and-drop events, loads PNG files
/// with the library's own decoder and keeps its settings in a property bag.
///
/// It is the code of a user control: the framework's UserControl is its
/// surface, and the seven constituents live on that surface.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/gdi/Picture.h"
#include "xpPicture/platform/runtime/Boolean.h"
#include "xpPicture/platform/runtime/Object.h"
#include "xpPicture/media/MultiMedia.h"
#include "xpPicture/tooltip/QI.h"

namespace xp {

class clsPNG;
class ctlGif;

/// Values of xpPicture::SetBorderStyle.
enum cBorderStyle : int32_t {
  cKeiner = 0,  ///< no border
  cFest = 1,    ///< a fixed single border (the default)
};

/// Values of xpPicture::SetBackStyle.
enum cBackStyle : int32_t {
  cTransparent = 0,     ///< the mask colour is see-through
  cUndurchsichtig = 1,  ///< opaque (the default)
};

/// Values of xpPicture::SetMaskColorMode: where the see-through colour comes from.
enum cMaskColorMode : int32_t {
  cUseNone = 0,          ///< no colour is see-through
  cMaskColor = 1,        ///< MaskColor (the default)
  cPointX1Y1 = 2,        ///< the picture's top left pixel
  cPointXLastYLast = 3,  ///< the picture's bottom right pixel
};

/// One event of the event interface: its name, id, parameters and help string.
struct EventInfo {
  std::string_view name;    ///< "MouseEnter", ...
  int32_t id;               ///< the event's dispatch id (xpPicture::kEventClick, ...)
  std::string_view params;  ///< as declared, every one by reference
  std::string_view help;    ///< the help string of the type library
};

/// The picture control. Place it on a form by its class name
/// (Form::AddControl("xpPicture", name)) and reach it through the surface's
/// Code(); every member is also reachable late-bound by name or dispatch id.
/// Each property is a getter with its setter; a setter redraws where the
/// change shows. Failures follow the library's convention: a reported error,
/// never an exception.
class xpPicture : public platform::UserControlCode, public PlixToolTipControl, public MultiMediaOwner {
 public:
  /// The class name forms and CreateObject know the control by.
  static constexpr const char* kClassName = "xpPicture";
  /// The module name in the control's error reports.
  static constexpr const char* kModule = "xpPicture";

  /** @name Dispatch ids */
  //@{
  /// The dispatch id of the member of _xpPicture that the name says, for late-bound calls.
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
  //@}

  /** @name Event ids */
  //@{
  /// The dispatch id of the event of __xpPicture that the name says.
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
  //@}

  /// A control without a surface; the framework creates it for AddControl
  /// and a form file, then attaches its surface.
  xpPicture();
  /// Releases the constituents, the tooltip and the MultiMedia object.
  ~xpPicture() override;
  /// @cond INTERNAL
  xpPicture(const xpPicture&) = delete;
  xpPicture& operator=(const xpPicture&) = delete;
  /// @endcond

  /// The member table of _xpPicture (also its type library entry).
  static std::span<const rt::MemberInfo> MemberTable();
  /// The event table of __xpPicture.
  static std::span<const EventInfo> EventTable();

  /** @name Properties */
  //@{
  /// Enabled: whether the control takes input; a disabled control shows PictureDis.
  Boolean GetEnabled();
  void SetEnabled(Boolean New_Enabled);
  //@}
  //@{
  /// PlixToolTip: the tooltip's text, which may hold several lines.
  std::string GetPlixToolTip();
  void SetPlixToolTip(const std::string& New_PlixToolTip);
  //@}
  //@{
  /// PlixToolTipDelay: how long the tooltip stays visible, in milliseconds (5000).
  int16_t GetPlixToolTipDelay();
  void SetPlixToolTipDelay(int16_t New_PlixToolTipDelay);
  //@}
  //@{
  /// MouseIcon: the pointer shown over the control when MousePointer is 99.
  platform::PictureRef GetMouseIcon();
  void SetMouseIcon(platform::PictureRef New_MouseIcon);
  //@}
  //@{
  /// MousePointer: the pointer shape over the control (0-15, 99 for MouseIcon).
  int32_t GetMousePointer();
  void SetMousePointer(int32_t New_MousePointer);
  //@}
  //@{
  /// AutoSize: the control takes the size of its picture.
  Boolean GetAutoSize();
  void SetAutoSize(Boolean New_AutoSize);
  //@}
  //@{
  /// Picture: the picture of the normal state.
  platform::PictureRef GetPicture();
  void SetPicture(platform::PictureRef New_Picture);
  //@}
  //@{
  /// PictureDis: the picture of the disabled state.
  platform::PictureRef GetPictureDis();
  void SetPictureDis(platform::PictureRef New_PictureDis);
  //@}
  //@{
  /// PictureDown: the picture while pressed with the pointer over the control.
  platform::PictureRef GetPictureDown();
  void SetPictureDown(platform::PictureRef New_PictureDown);
  //@}
  //@{
  /// PictureOver: the picture while the pointer is over the control.
  platform::PictureRef GetPictureOver();
  void SetPictureOver(platform::PictureRef New_PictureOver);
  //@}
  //@{
  /// OLEDropMode: 0 no drops, 1 drops raise the OLE events.
  int16_t GetOLEDropMode();
  void SetOLEDropMode(int16_t New_OLEDropMode);
  //@}
  //@{
  /// BackColor: the fill colour of the surface (an OLE colour).
  int32_t GetBackColor();
  void SetBackColor(int32_t New_BackColor);
  //@}
  //@{
  /// MaskColor: the see-through colour in mask mode cMaskColor (FF00FF).
  int32_t GetMaskColor();
  void SetMaskColor(int32_t New_MaskColor);
  //@}
  //@{
  /// BorderStyle: the surface's border, a cBorderStyle.
  int32_t GetBorderStyle();
  void SetBorderStyle(int32_t New_BorderStyle);
  //@}
  //@{
  /// BackStyle: opaque or see-through, a cBackStyle.
  int32_t GetBackStyle();
  void SetBackStyle(int32_t New_BackStyle);
  //@}
  //@{
  /// Stretch: the picture is stretched to the control's size.
  Boolean GetStretch();
  void SetStretch(Boolean New_Stretch);
  //@}
  //@{
  /// AllPicturesSame: every state shows Picture.
  Boolean GetAllPicturesSame();
  void SetAllPicturesSame(Boolean New_AllPicturesSame);
  //@}
  //@{
  /// MaskColorMode: where the see-through colour comes from, a cMaskColorMode.
  int32_t GetMaskColorMode();
  void SetMaskColorMode(int32_t New_MaskColorMode);
  //@}
  /// The window handle of the surface.
  int32_t GethWnd();
  /// The device context of the surface.
  int32_t Gethdc();
  /// The player of GIF animations and AVI clips shown in the control.
  std::shared_ptr<MultiMedia> GetMultiMedia();
  //@{
  /// SpecialEvents: kept for old hosts; reads as Nothing, a set does nothing.
  rt::ObjectRef GetSpecialEvents() { return {}; }
  void SetSpecialEvents(const rt::Variant&) {}
  //@}

  /** @name Methods */
  //@{
  /// Decodes a PNG file with the library's decoder and makes it Picture;
  /// bUseAlpha and bUseTransparency apply its alpha channel and tRNS colour.
  /// False when the file could not be opened.
  Boolean LoadPNG(std::string& sFileName, Boolean& bUseAlpha, Boolean& bUseTransparency);
  /// LoadPNG with the alpha channel and the transparent colour.
  Boolean LoadPNG(std::string sFileName) {
    Boolean alpha = True, trans = True;
    return LoadPNG(sFileName, alpha, trans);
  }
  /// Replaces the colour FindColor by ReplaceColor in the control's picture (OLE colours).
  void ColorReplace(int32_t FindColor, int32_t ReplaceColor);
  /// The colour of the pixel at X, Y of the control (pixels); -1 outside.
  int32_t Point(rt::Variant& X, rt::Variant& Y);
  /// Opens the library's About box.
  void About();
  //@}
  /// @cond INTERNAL
  // The constituent GIF player, for MultiMedia; null while there is none.
  ctlGif* GetGif() override;
  // The one drawing routine; MultiMedia calls it when playback starts.
  void Redraw() override;

  // ---- notifications of the surface, the timer and the label ----
  void Notify(std::string_view notification, rt::Args args) override;
  // For screen readers: named by the tooltip's first line, described by
  // the whole tooltip, hot while the pointer is over it, pressed while held.
  void DescribeAccessible(platform::AccessibleInfo& info) const override;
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
  platform::Label* LabelTrans() const noexcept { return lblTrans.get(); }
  platform::UserControl* GifSurface() const noexcept { return cGif.get(); }
  /// @endcond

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

/// Registers the control class with the framework (form files recreate it by
/// its class name) and with the server; the static registration calls it too.
void RegisterxpPicture();

}  // namespace xp
