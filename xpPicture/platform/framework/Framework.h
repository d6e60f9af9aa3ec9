// SPDX-License-Identifier: MIT
#pragma once
// The control framework: forms, the surface of a user control, and the
// child components a form or a surface holds (timer, picture box, image,
// label, list box, child user control). It is written on the window, timer
// and drawing functions of the platform alone, so it runs on every backend.
//
// Coordinates: a container (form or user control surface) has a scale mode,
// twips (1) or pixels (3); the position and size of what it holds are in that
// unit. Pixels are screen pixels; 15 twips make a pixel each way.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xpPicture/platform/desktop/DataObject.h"
#include "xpPicture/platform/framework/Accessible.h"
#include "xpPicture/platform/gdi/Gdi.h"
#include "xpPicture/platform/gdi/Picture.h"
#include "xpPicture/platform/framework/PropertyBag.h"
#include "xpPicture/platform/gdi/Surface.h"
#include "xpPicture/platform/desktop/Window.h"
#include "xpPicture/platform/runtime/Object.h"

namespace xp::platform {

inline constexpr int16_t vbTwips = 1;
inline constexpr int16_t vbPixels = 3;

class Container;
class Form;
class UserControl;

// A notification of a component with its parameters, by reference.
// Mouse: "MouseDown", "MouseMove", "MouseUp" (Button, Shift, X, Y: Integer,
// Integer, Single, Single), "Click", "DblClick"; keys: "KeyDown", "KeyUp"
// (KeyCode, Shift), "KeyPress" (KeyAscii); OLE: "OLECompleteDrag" (Effect),
// "OLEDragDrop" (Data, Effect, Button, Shift, X, Y), "OLEDragOver" (as
// OLEDragDrop, then State), "OLEGiveFeedback" (Effect, DefaultCursors),
// "OLESetData" (Data, DataFormat), "OLEStartDrag" (Data, AllowedEffects);
// "Timer" of a timer.
using EventHandler = std::function<void(std::string_view event, rt::Args args)>;

// The largest form or control: each window keeps pixels of its own (a
// picture control several layers), so one window is bounded by side and in
// all, as a form file bounds a whole form.
inline constexpr int32_t kMaxWindowSide = 16384;
inline constexpr int64_t kMaxWindowPixels = int64_t{1} << 26;
// Raises 380 for a window size past kMaxWindowSide or kMaxWindowPixels (the
// same bound for a picture that a window is to show).
namespace fw {
void CheckWindowSize(int32_t width, int32_t height);
}

// What is placed in a container: the extender's part (name, position, size,
// visibility, tag) and, by name, the members of the control itself.
class Control : public rt::Object {
 public:
  // Dispatch ids of the extender's members.
  static constexpr int32_t kDispIdName = 0x7F000001;
  static constexpr int32_t kDispIdLeft = 0x7F000002;
  static constexpr int32_t kDispIdTop = 0x7F000003;
  static constexpr int32_t kDispIdWidth = 0x7F000004;
  static constexpr int32_t kDispIdHeight = 0x7F000005;
  static constexpr int32_t kDispIdVisible = 0x7F000006;
  static constexpr int32_t kDispIdTag = 0x7F000007;
  static constexpr int32_t kDispIdMove = 0x7F000008;
  static constexpr int32_t kDispIdParent = 0x7F000009;
  static constexpr int32_t kDispIdContainer = 0x7F00000A;
  static constexpr int32_t kDispIdIndex = 0x7F00000B;
  static constexpr int32_t kDispIdEnabled = 0x7F00000C;
  static constexpr int32_t kDispIdHwnd = 0x7F00000D;

  explicit Control(std::string className);
  ~Control() override;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  std::string_view ClassName() const override { return className_; }
  const std::string& Name() const noexcept { return name_; }
  int16_t Index() const noexcept { return index_; }  // -1 outside a control array
  void SetIndex(int16_t index) noexcept { index_ = index; }
  Container* GetContainer() const noexcept { return container_; }
  Form* GetForm() const noexcept;

  // Position and size in the container's scale unit.
  double Left() const;
  double Top() const;
  double Width() const;
  double Height() const;
  void SetLeft(double v);
  void SetTop(double v);
  void SetWidth(double v);
  void SetHeight(double v);
  // Missing values keep their setting. A negative size raises 380.
  void Move(double left, std::optional<double> top = {}, std::optional<double> width = {},
            std::optional<double> height = {});
  // Pixels, relative to the top-left of the container's scale area. A size
  // past kMaxWindowSide or kMaxWindowPixels raises 380 and changes nothing.
  RECT PixelBounds() const noexcept { return bounds_; }
  int32_t PixelWidth() const noexcept { return bounds_.right - bounds_.left; }
  int32_t PixelHeight() const noexcept { return bounds_.bottom - bounds_.top; }
  void SetPixelBounds(int32_t x, int32_t y, int32_t width, int32_t height);

  Boolean Visible() const noexcept { return visible_; }
  void SetVisible(Boolean visible);
  Boolean Enabled() const noexcept { return enabled_; }
  virtual void SetEnabled(Boolean enabled);
  const std::string& Tag() const noexcept { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }

  // The window of a windowed control; 0 for a windowless one.
  HWND hWnd() const noexcept { return hwnd_; }
  virtual bool IsWindowless() const { return hwnd_ == 0; }
  // Shown and hit-tested (timers are neither).
  virtual bool IsDrawn() const { return true; }
  // The pointer's shape over the component (MousePointer, MouseIcon) and
  // its OLEDropMode; the default shape and no drops unless it has them.
  virtual int16_t PointerShape() const { return 0; }
  virtual PictureRef PointerIcon() const { return nullptr; }
  virtual int16_t DropMode() const { return 0; }

  // Where the component's events go: the handler when one is set (the code
  // that owns a constituent part), otherwise the form's event sink.
  void SetEventHandler(EventHandler handler) { handler_ = std::move(handler); }
  void RaiseEvent(std::string_view event, rt::Args args = {});
  // A notification from the desktop (input, ticks): a user control's code
  // gets it, any other component raises it as its event.
  virtual void Notify(std::string_view event, rt::Args args) { RaiseEvent(event, args); }

  // The settings a form file keeps, besides position, size and visibility.
  virtual void InitProperties() {}
  virtual void ReadProperties(const PropertyBag&) {}
  virtual void WriteProperties(PropertyBag&) {}

  std::span<const rt::MemberInfo> Members() const override;
  rt::Variant Invoke(int32_t dispid, uint16_t kind, rt::Args args) override;

  // Drawing: a windowless part paints into its container's pixels at its
  // place (x, y); a windowed one paints its own window's pixels.
  virtual void PaintWindowless(Surface&, int32_t, int32_t) const {}
  virtual void PaintWindow(Surface&) {}
  // Asks for a repaint of what shows the control.
  void Invalidate();

  // What a screen reader learns of the component now (Accessible.h).
  virtual AccessibleInfo DescribeAccessible() const;
  // Does what a click at its centre does: MouseDown, MouseUp, Click with the
  // left button, as the component hears them from the pointer. False, with
  // nothing raised, when it has no Press now (hidden, disabled, or on a form
  // that a modal one disables).
  virtual bool PressAccessible();
  // The name and role a program gives it for readers, instead of its own.
  const std::string& AccessibleName() const noexcept { return accessibleName_; }
  void SetAccessibleName(std::string name);
  void SetAccessibleRole(std::optional<AccessibleRole> role);
  const std::optional<AccessibleRole>& AccessibleRoleGiven() const noexcept { return accessibleRole_; }
  // The form acts on this component's Click.
  bool ClickHandled() const;
  // Tells the readers what changed since the last time (when any listen),
  // and the changes in `also` that a description does not show.
  void CheckAccessible(uint32_t also = 0);

  // Framework internals: placing and removing.
  void Site(Container& container, std::string name);
  virtual void Unsite();

 protected:
  // The control's own members; the extender's come after them.
  virtual std::span<const rt::MemberInfo> OwnMembers() const { return {}; }
  // Handles an own member; false when the id is not one.
  virtual bool InvokeOwn(int32_t dispid, uint16_t kind, rt::Args args, rt::Variant& result);
  virtual void OnBoundsChanged(bool moved, bool resized);
  virtual void OnVisibleChanged() {}
  // Windowed controls make their window here (called by Site).
  virtual void CreateWindowFor(Container&) {}
  void SetWindow(HWND hwnd) noexcept { hwnd_ = hwnd; }

  double ToContainerX(int32_t pixels) const;
  double ToContainerY(int32_t pixels) const;
  int32_t FromContainerX(double v) const;
  int32_t FromContainerY(double v) const;

 private:
  std::string className_;
  std::string name_;
  int16_t index_ = -1;
  Container* container_ = nullptr;
  RECT bounds_{0, 0, 0, 0};
  Boolean visible_ = True;
  Boolean enabled_ = True;
  std::string tag_;
  HWND hwnd_ = 0;
  EventHandler handler_;
  mutable std::vector<rt::MemberInfo> members_;
  std::string accessibleName_;
  std::optional<AccessibleRole> accessibleRole_;
  std::unique_ptr<AccessibleInfo> announced_;  // as the readers were last told
};
using ControlRef = std::shared_ptr<Control>;

// What holds controls: a form or the surface of a user control.
class Container {
 public:
  virtual ~Container();

  int16_t ScaleMode() const noexcept { return scaleMode_; }
  // 1 (twips) or 3 (pixels); anything else raises 380.
  virtual void SetScaleMode(int16_t mode);
  // Scale units <-> pixels of this container.
  double ToScaleX(int32_t pixels) const;
  double ToScaleY(int32_t pixels) const;
  int32_t FromScaleX(double v) const;
  int32_t FromScaleY(double v) const;

  // In the order they were added; windowless parts later in the list lie on top.
  const std::vector<ControlRef>& Controls() const noexcept { return controls_; }
  // By name, without regard to case; null when there is none.
  ControlRef Find(std::string_view name, int16_t index = -1) const;

  // A component of a built-in or registered class, placed at (0, 0) with the
  // class's default size. Raises 711 for an unknown class, 727 for a name in use.
  ControlRef AddControl(const std::string& className, const std::string& name);
  template <class T>
  std::shared_ptr<T> Add(const std::string& name) {
    auto c = std::make_shared<T>();
    Place(c, name);
    return c;
  }
  // A user control of the given code; Initialize and InitProperties have run
  // when it returns unless `initProperties` is false (a form file restores it
  // with ReadProperties instead).
  std::shared_ptr<UserControl> AddUserControl(std::shared_ptr<class UserControlCode> code, const std::string& name,
                                              bool initProperties = true);
  // The same for a made but unplaced user control (what CreateControl gives).
  std::shared_ptr<UserControl> PlaceUserControl(std::shared_ptr<UserControl> control, const std::string& name,
                                                bool initProperties = true);
  // Takes the control out (Terminate for a user control) and destroys its window.
  void Remove(const ControlRef& control);

  // The window the container's windowed children live in, and the top-left
  // of its scale area in that window's pixels.
  virtual HWND ContainerWindow() const = 0;
  virtual POINT ScaleOrigin() const = 0;
  virtual Form* ContainerForm() = 0;
  // The object that is `Parent` / `Container` of what this holds.
  virtual rt::ObjectRef ContainerObject() = 0;

  // Places a made control (a built-in one, or any but a user control) under
  // the name; raises 727 for a name in use.
  void Place(const ControlRef& control, const std::string& name);

  // The top-most drawn, visible and enabled windowless part at a point of the
  // scale area (pixels); null when there is none.
  ControlRef WindowlessAt(int32_t x, int32_t y) const;
  // Draws the visible windowless parts into the window's pixels.
  void PaintWindowlessParts(Surface& target) const;

 protected:
  void RemoveAll();
  // A change of what the container's window shows.
  void InvalidateContainer();

 private:
  friend class Control;
  int16_t scaleMode_ = vbTwips;
  std::vector<ControlRef> controls_;
  // The same controls by name without regard to case, each name's in the
  // order they were placed: finding a name stays quick on a form of many.
  std::unordered_map<std::string, std::vector<ControlRef>> byName_;
};

// The code behind a user control (xpPicture, ctlGif): its members by name and
// the notifications of its surface. "Initialize", "InitProperties",
// "ReadProperties" (PropertyBag), "WriteProperties" (PropertyBag), "Resize",
// "Show", "Hide", "Terminate", and the input notifications of EventHandler.
class UserControlCode : public rt::Object {
 public:
  // The surface; set before "Initialize", null after "Terminate".
  UserControl* Me() const noexcept { return me_; }
  virtual void Notify(std::string_view notification, rt::Args args) = 0;
  // What the code tells a screen reader beyond what its surface knows
  // (name, description, role, states); `info` holds the surface's.
  virtual void DescribeAccessible(AccessibleInfo& info) const { (void)info; }

 private:
  friend class UserControl;
  friend class Container;
  UserControl* me_ = nullptr;
};
using UserControlCodeRef = std::shared_ptr<UserControlCode>;

// The surface of a user control: its own child window with drawing, scale,
// mask and persistence services. To the form it is the extender: its name,
// position and visibility, and by name the members of its code.
class UserControl : public Control, public Container {
 public:
  UserControl(std::string className, UserControlCodeRef code);
  ~UserControl() override;

  const UserControlCodeRef& Code() const noexcept { return code_; }

  // Surface properties. Values the surface rejects raise 380 and change nothing.
  OLE_COLOR BackColor() const noexcept { return backColor_; }
  void SetBackColor(OLE_COLOR color);
  int16_t BackStyle() const noexcept { return backStyle_; }  // 0 see-through, 1 opaque
  void SetBackStyle(int16_t style);
  int16_t BorderStyle() const noexcept { return borderStyle_; }  // 0 none, 1 fixed (2 pixels)
  void SetBorderStyle(int16_t style);
  void SetEnabled(Boolean enabled) override;
  int16_t MousePointer() const noexcept { return mousePointer_; }
  void SetMousePointer(int16_t pointer);  // 0..15 or 99
  const PictureRef& MouseIcon() const noexcept { return mouseIcon_; }
  void SetMouseIcon(PictureRef icon);
  int16_t OLEDropMode() const noexcept { return oleDropMode_; }
  void SetOLEDropMode(int16_t mode);  // 0 none, 1 manual
  int16_t PointerShape() const override { return mousePointer_; }
  PictureRef PointerIcon() const override { return mouseIcon_; }
  int16_t DropMode() const override { return oleDropMode_; }
  OLE_COLOR MaskColor() const noexcept { return maskColor_; }
  void SetMaskColor(OLE_COLOR color);
  const PictureRef& MaskPicture() const noexcept { return maskPicture_; }
  void SetMaskPicture(PictureRef picture);
  const PictureRef& Picture() const;
  void SetPicture(PictureRef picture);
  // SetPicture(Image()) without the copy: what has been drawn is the
  // persistent picture, taken from the drawing only when it is asked for.
  void KeepDrawing();
  void SetScaleMode(int16_t mode) override;

  HDC hDC();
  // The scale area: origin (0, 0) and size in the scale unit.
  double ScaleLeft() const { return 0; }
  double ScaleTop() const { return 0; }
  double ScaleWidth() const;
  double ScaleHeight() const;
  int32_t ScalePixelWidth() const;
  int32_t ScalePixelHeight() const;
  // Outer size in twips, border included; a change raises Resize.
  double SurfaceWidth() const;
  double SurfaceHeight() const;
  void SetSurfaceWidth(double twips);
  void SetSurfaceHeight(double twips);

  // Clears the drawing to the background colour and the picture.
  void Cls();
  // A picture of what the scale area shows now (background, picture, drawing).
  PictureRef Image() const;
  void Refresh();

  // The form or surface that holds this control, as an object.
  rt::ObjectRef Parent() const;
  // The host's ambient UserMode: False while the form is being designed.
  Boolean AmbientUserMode() const;
  // Tells the host a saved setting changed, and the observer if one is set
  // (a toolkit's property system that shows the control).
  void PropertyChanged(std::string_view name);
  void SetPropertyObserver(std::function<void(std::string_view name)> observer) {
    propertyObserver_ = std::move(observer);
  }
  // The most recent PropertyChanged notifications, oldest first: at most
  // kChangedKept, so that a control set over and over keeps its size.
  static constexpr size_t kChangedKept = 256;
  const std::vector<std::string>& ChangedProperties() const noexcept { return changed_; }
  void ClearChangedProperties() { changed_.clear(); }

  // The surface's notifications go to the code; RaiseEvent goes to the form.
  void Notify(std::string_view event, rt::Args args) override;
  AccessibleInfo DescribeAccessible() const override;
  void InitProperties() override;
  void ReadProperties(const PropertyBag& bag) override;
  void WriteProperties(PropertyBag& bag) override;

  // Container.
  HWND ContainerWindow() const override { return hWnd(); }
  POINT ScaleOrigin() const override;
  Form* ContainerForm() override { return GetForm(); }
  rt::ObjectRef ContainerObject() override;

  void PaintWindow(Surface& target) override;
  void Unsite() override;

 protected:
  std::span<const rt::MemberInfo> OwnMembers() const override;
  bool InvokeOwn(int32_t dispid, uint16_t kind, rt::Args args, rt::Variant& result) override;
  void OnBoundsChanged(bool moved, bool resized) override;
  void OnVisibleChanged() override;
  void CreateWindowFor(Container& container) override;

 private:
  friend class Container;
  void ResizeLayer();
  void UpdateRegion();

  UserControlCodeRef code_;
  OLE_COLOR backColor_ = 0x8000000F;
  int16_t backStyle_ = 1;
  int16_t borderStyle_ = 0;
  int16_t mousePointer_ = 0;
  PictureRef mouseIcon_;
  int16_t oleDropMode_ = 0;
  OLE_COLOR maskColor_ = 0x00C0C0C0;
  PictureRef maskPicture_;
  mutable PictureRef picture_;
  bool drawingKept_ = false;  // the layer is the persistent picture
  SurfaceRef layer_;
  HDC hdc_ = 0;
  std::vector<std::string> changed_;
  std::function<void(std::string_view)> propertyObserver_;
  bool terminated_ = false;
};
using UserControlRef = std::shared_ptr<UserControl>;

// A top-level window of the application holding controls.
class Form : public rt::Object, public Container {
 public:
  // Hidden at first, 320 x 240 pixels, at (0, 0).
  explicit Form(std::string name = "Form1");
  ~Form() override;
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const std::string& Name() const noexcept { return name_; }
  const std::string& Caption() const noexcept { return caption_; }
  void SetCaption(std::string caption);
  HWND hWnd() const noexcept { return hwnd_; }

  // Outer position and size in twips (this desktop draws no frame: the
  // outer size is the client size).
  double Left() const;
  double Top() const;
  double Width() const;
  double Height() const;
  void Move(double left, std::optional<double> top = {}, std::optional<double> width = {},
            std::optional<double> height = {});
  void SetClientPixels(int32_t width, int32_t height);
  int32_t ClientPixelWidth() const;
  int32_t ClientPixelHeight() const;

  OLE_COLOR BackColor() const noexcept { return backColor_; }
  void SetBackColor(OLE_COLOR color);
  const PictureRef& Picture() const noexcept { return picture_; }
  void SetPicture(PictureRef picture);

  Boolean Visible() const;
  void Show();
  void Hide();
  // Shows the form modally: input to the other forms is refused until it is
  // hidden; returns when it is hidden (or, on a desktop without a modal
  // driver, at once with the form still modal).
  void ShowModal();
  bool IsModal() const noexcept { return modal_; }
  // A close of the window (the close box of a desktop's frame): the form's
  // code hears "QueryUnload" (Cancel, UnloadMode 0) and "Unload" (Cancel),
  // and a Cancel left at 0 unloads it: it is hidden. False when refused.
  bool Close();

  // Ambient UserMode of the controls on the form: True at run time (default).
  Boolean UserMode() const noexcept { return userMode_; }
  void SetUserMode(Boolean userMode) { userMode_ = userMode; }

  // Events of the form's controls (and of the form itself, with a null
  // control) that have no handler of their own.
  using EventSink = std::function<void(Control* control, std::string_view event, rt::Args args)>;
  void SetEventSink(EventSink sink) { sink_ = std::move(sink); }
  void RaiseEvent(Control* control, std::string_view event, rt::Args args);
  // Which events the sink acts on, for a screen reader (a control whose
  // Click is handled is a button). Without a query a sink acts on all.
  using HandlesQuery = std::function<bool(const Control* control, std::string_view event)>;
  void SetHandlesQuery(HandlesQuery query) { handles_ = std::move(query); }
  bool Handles(const Control* control, std::string_view event) const;
  void Notify(std::string_view event, rt::Args args) { RaiseEvent(nullptr, event, args); }

  // Container.
  HWND ContainerWindow() const override { return hwnd_; }
  POINT ScaleOrigin() const override { return {0, 0}; }
  Form* ContainerForm() override { return this; }
  rt::ObjectRef ContainerObject() override { return shared_from_this(); }

  std::string_view ClassName() const override { return "Form"; }
  std::span<const rt::MemberInfo> Members() const override;
  rt::Variant Invoke(int32_t dispid, uint16_t kind, rt::Args args) override;

  void PaintWindow(Surface& target);
  void Invalidate();

 private:
  std::string name_;
  std::string caption_;
  HWND hwnd_ = 0;
  OLE_COLOR backColor_ = 0x8000000F;
  PictureRef picture_;
  bool modal_ = false;
  std::vector<HWND> disabledByModal_;
  Boolean userMode_ = True;
  EventSink sink_;
  HandlesQuery handles_;
};
using FormRef = std::shared_ptr<Form>;

// Whether an object is a form (or a multiple-document form) of the host.
bool IsForm(const rt::ObjectRef& obj);

// ---- child components ----------------------------------------------------

// A timer: ticks "Timer" every Interval milliseconds (1 ms resolution) while
// Enabled and the interval is not 0.
class TimerControl : public Control {
 public:
  static constexpr int32_t kDispIdInterval = 1;
  static constexpr int32_t kDispIdTimerEnabled = 2;
  TimerControl();
  ~TimerControl() override;
  int32_t Interval() const noexcept { return interval_; }
  void SetInterval(int32_t milliseconds);  // negative raises 380
  void SetEnabled(Boolean enabled) override;
  // For a handler that looks only at the pointer and the windows (a hover
  // poll): while nothing of them moves, its ticks are skipped, since each
  // would do what the one before did.
  void SetWatchesPointer(bool watches);
  bool IsDrawn() const override { return false; }
  void Unsite() override;
  void ReadProperties(const PropertyBag& bag) override;
  void WriteProperties(PropertyBag& bag) override;

 protected:
  std::span<const rt::MemberInfo> OwnMembers() const override;
  bool InvokeOwn(int32_t dispid, uint16_t kind, rt::Args args, rt::Variant& result) override;

 private:
  void Arm();
  int32_t interval_ = 0;
  uintptr_t timerId_ = 0;
  bool watchesPointer_ = false;
};

// An off-screen drawing area with its own scale, background colour and
// picture, and a persistent image of what is drawn into it.
class PictureBox : public Control {
 public:
  PictureBox();
  ~PictureBox() override;
  OLE_COLOR BackColor() const noexcept { return backColor_; }
  // Fills the box with the colour.
  void SetBackColor(OLE_COLOR color);
  int16_t ScaleMode() const noexcept { return scaleMode_; }
  void SetScaleMode(int16_t mode);  // 1 or 3, else 380
  int16_t BorderStyle() const noexcept { return borderStyle_; }
  void SetBorderStyle(int16_t style);  // 0 (default) or 1
  double ScaleWidth() const;
  double ScaleHeight() const;
  // The background picture, drawn at the top-left corner by Cls.
  const PictureRef& Picture() const noexcept { return picture_; }
  void SetPicture(PictureRef picture);
  // A picture of the current content: the box's own picture where it shows exactly that.
  PictureRef Image() const;
  HDC hDC();
  void Cls();
  // Draws the picture stretched to the rectangle (scale units).
  void PaintPicture(const PictureRef& picture, double x, double y, std::optional<double> width = {},
                    std::optional<double> height = {});
  // The colour (0x00BBGGRR) at a point of the scale; -1 outside.
  int32_t Point(double x, double y) const;
  void PSet(double x, double y, OLE_COLOR color);
  void Refresh();
  // For a writer that sets every pixel of `rect` (wholly inside the box) of
  // a box of one colour, its background colour, not yet made and without a
  // picture: the pixels, made with all but `rect` in that colour (`pixel`)
  // and `rect` left to the writer; null for any other box. Nothing may use
  // the box until the writer is done (or calls RowsNotWritten).
  SurfaceRef PixelsForRows(const RECT& rect, uint32_t& pixel);
  // The writer did not finish: `rect` back to the colour, the box one colour again.
  void RowsNotWritten(const RECT& rect, uint32_t pixel);
  // For a caller that takes the picture out as it is drawn: told rows
  // [top, bottom) of the box, whole, as a writer of PixelsForRows makes
  // them final (RowsWritten); (top == bottom) that its rows went back to
  // the colour; (top < 0) that the pixels are about to change otherwise.
  // On the drawing thread; an empty function: none. `smallPages`: the watch
  // gives the rows' memory back as they are out, so the pixels made for
  // such a writer come in small pages (a huge page comes and goes whole).
  using RowsWatch = std::function<void(const Surface& pixels, int32_t top, int32_t bottom)>;
  void WatchRows(RowsWatch watch, bool smallPages = false) {
    rowsWatch_ = std::move(watch);
    smallPagesForRows_ = rowsWatch_ && smallPages;
  }
  // From the writer of PixelsForRows: the first `rows` rows of `rect` are written.
  void RowsWritten(const RECT& rect, int32_t rows);
  // Grows with every change of the pixels (drawing, filling, resizing).
  uint64_t PixelChanges() const noexcept { return changes_; }
  // The pixels, to read or to draw into now (a picture that shares them keeps its own).
  const SurfaceRef& Pixels() const {
    MakePixels();
    Unshare();
    return pixels_;
  }

  void PaintWindow(Surface& target) override;
  void Unsite() override;
  void ReadProperties(const PropertyBag& bag) override;
  void WriteProperties(PropertyBag& bag) override;

 protected:
  std::span<const rt::MemberInfo> OwnMembers() const override;
  bool InvokeOwn(int32_t dispid, uint16_t kind, rt::Args args, rt::Variant& result) override;
  void OnBoundsChanged(bool moved, bool resized) override;
  void CreateWindowFor(Container& container) override;

 private:
  int32_t ToPixelX(double v) const;
  int32_t ToPixelY(double v) const;
  // Copy on write: Image shares the pixels with a picture until the box
  // changes them; then the box copies them first (and gives its context the
  // copy). UnshareForContext runs inside the GDI and returns the copy.
  void Unshare() const;
  SurfaceRef UnshareForContext() const;
  // The same for a box about to be filled with one colour: new pixels of it, no copy.
  bool UnshareFilled(uint32_t pixel);
  // The whole box in one colour; nothing to do where it is all that colour already.
  void FillAll(uint32_t pixel);
  bool ShowsOwnPixels(const xp::platform::Picture& picture) const;
  // A large box of one colour keeps its pixels unmade (their size only) until
  // they are used, so that pixels a drawing will cover are never filled and
  // a box sized before a decode costs no memory while the decode runs.
  // MakePixels makes them: every pixel the colour, or, outside `covered`
  // only, for a writer that sets all of `covered` next.
  void MakePixels(const RECT& covered = RECT{0, 0, 0, 0}) const;
  void KeepUnmade(int32_t width, int32_t height, uint32_t pixel);
  // Before every change of the pixels: counted, and a watch told.
  void Changing() const;
  SurfaceRef BeforeContextUse(const SurfaceUse& use) const;
  OLE_COLOR backColor_ = 0x8000000F;
  int16_t scaleMode_ = vbTwips;
  int16_t borderStyle_ = 0;
  PictureRef picture_;
  mutable SurfaceRef pixels_;
  mutable std::weak_ptr<xp::platform::Picture> shared_;
  // The one colour of every pixel, while the box knows it (every drawing forgets it).
  mutable std::optional<uint32_t> solid_;
  mutable bool unmade_ = false;  // pixels_ has its size but no pixels; solid_ is their colour
  mutable uint64_t changes_ = 0;
  RowsWatch rowsWatch_;
  bool smallPagesForRows_ = false;
  HDC hdc_ = 0;
};

// Windowless: shows its picture; without Stretch it takes the picture's natural size.
class ImageControl : public Control {
 public:
  ImageControl();
  const PictureRef& Picture() const noexcept { return picture_; }
  void SetPicture(PictureRef picture);
  Boolean Stretch() const noexcept { return stretch_; }
  void SetStretch(Boolean stretch);
  int16_t MousePointer() const noexcept { return mousePointer_; }
  void SetMousePointer(int16_t pointer) { mousePointer_ = pointer; }
  const PictureRef& MouseIcon() const noexcept { return mouseIcon_; }
  void SetMouseIcon(PictureRef icon) { mouseIcon_ = std::move(icon); }
  int16_t PointerShape() const override { return mousePointer_; }
  PictureRef PointerIcon() const override { return mouseIcon_; }
  bool IsWindowless() const override { return true; }
  void PaintWindowless(Surface& target, int32_t x, int32_t y) const override;
  void ReadProperties(const PropertyBag& bag) override;
  void WriteProperties(PropertyBag& bag) override;

 protected:
  std::span<const rt::MemberInfo> OwnMembers() const override;
  bool InvokeOwn(int32_t dispid, uint16_t kind, rt::Args args, rt::Variant& result) override;

 private:
  PictureRef picture_;
  Boolean stretch_ = False;
  int16_t mousePointer_ = 0;
  PictureRef mouseIcon_;
};

// Windowless text part. With BackStyle 0 and no caption it shows nothing but
// still takes the pointer (a see-through input catcher).
class Label : public Control {
 public:
  Label();
  const std::string& Caption() const noexcept { return caption_; }
  void SetCaption(std::string caption);
  int16_t BackStyle() const noexcept { return backStyle_; }
  void SetBackStyle(int16_t style);  // 0 transparent, 1 opaque (default), else 380
  OLE_COLOR BackColor() const noexcept { return backColor_; }
  void SetBackColor(OLE_COLOR color);
  OLE_COLOR ForeColor() const noexcept { return foreColor_; }
  void SetForeColor(OLE_COLOR color);
  int16_t MousePointer() const noexcept { return mousePointer_; }
  void SetMousePointer(int16_t pointer) { mousePointer_ = pointer; }
  const PictureRef& MouseIcon() const noexcept { return mouseIcon_; }
  void SetMouseIcon(PictureRef icon) { mouseIcon_ = std::move(icon); }
  int16_t OLEDropMode() const noexcept { return oleDropMode_; }
  void SetOLEDropMode(int16_t mode);
  int16_t PointerShape() const override { return mousePointer_; }
  PictureRef PointerIcon() const override { return mouseIcon_; }
  int16_t DropMode() const override { return oleDropMode_; }
  // The caption's font (points) and alignment (0 left, 1 right, 2 centre).
  const std::string& FontName() const noexcept { return fontName_; }
  void SetFontName(std::string name);
  double FontSize() const noexcept { return fontSize_; }
  void SetFontSize(double points);  // 1 to 2160, else 380
  Boolean FontBold() const noexcept { return fontBold_; }
  void SetFontBold(Boolean bold);
  int16_t Alignment() const noexcept { return alignment_; }
  void SetAlignment(int16_t alignment);
  bool IsWindowless() const override { return true; }
  // The caption is broken into lines at the label's width.
  void PaintWindowless(Surface& target, int32_t x, int32_t y) const override;
  // Its caption is its name, and a reader sees it as text.
  AccessibleInfo DescribeAccessible() const override;
  void ReadProperties(const PropertyBag& bag) override;
  void WriteProperties(PropertyBag& bag) override;

 protected:
  std::span<const rt::MemberInfo> OwnMembers() const override;
  bool InvokeOwn(int32_t dispid, uint16_t kind, rt::Args args, rt::Variant& result) override;

 private:
  std::string fontName_ = "Tahoma";
  double fontSize_ = 8;
  Boolean fontBold_ = False;
  int16_t alignment_ = 0;
  std::string caption_;
  int16_t backStyle_ = 1;
  OLE_COLOR backColor_ = 0x8000000F;
  OLE_COLOR foreColor_ = 0x80000012;
  int16_t mousePointer_ = 0;
  PictureRef mouseIcon_;
  int16_t oleDropMode_ = 0;
};

// A list of texts: ListCount, List(i), AddItem, RemoveItem, Clear, ListIndex.
class ListBox : public Control {
 public:
  ListBox();
  int32_t ListCount() const noexcept { return static_cast<int32_t>(items_.size()); }
  // Index out of range raises 381.
  const std::string& List(int32_t index) const;
  void SetList(int32_t index, std::string text);
  // Appends, or inserts before `index` (0 to ListCount; else 5).
  void AddItem(std::string text, std::optional<int32_t> index = {});
  void RemoveItem(int32_t index);
  void Clear();
  int32_t ListIndex() const noexcept { return listIndex_; }
  void SetListIndex(int32_t index);
  void PaintWindow(Surface& target) override;
  AccessibleInfo DescribeAccessible() const override;
  void ReadProperties(const PropertyBag& bag) override;
  void WriteProperties(PropertyBag& bag) override;

 protected:
  std::span<const rt::MemberInfo> OwnMembers() const override;
  bool InvokeOwn(int32_t dispid, uint16_t kind, rt::Args args, rt::Variant& result) override;
  void CreateWindowFor(Container& container) override;

 private:
  std::vector<std::string> items_;
  int32_t listIndex_ = -1;
};

// ---- classes by name -----------------------------------------------------

// Makes an unplaced control of a class ("Timer", "PictureBox", "Image",
// "Label", "ListBox" are built in; user control classes register their code).
using ControlFactory = std::function<ControlRef()>;
void RegisterControlClass(const std::string& className, ControlFactory factory);
void RegisterUserControlClass(const std::string& className, std::function<UserControlCodeRef()> factory);
bool IsControlClass(std::string_view className);
// Null for an unknown class.
ControlRef CreateControl(std::string_view className);

// Pixels <-> twips of the screen.
double PixelsToTwipsX(int32_t pixels);
double PixelsToTwipsY(int32_t pixels);
int32_t TwipsToPixelsX(double twips);
int32_t TwipsToPixelsY(double twips);

}  // namespace xp::platform
