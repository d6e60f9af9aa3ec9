#pragma once
/// @file
/// PictureWidget: one xpPicture control as a Qt widget, for any Qt
/// application's layouts and for Qt Designer. The control's pixels show inside
/// the widget; its settings are Qt properties named as the control names
/// them, read and written through the control's own member rows, and each of
/// its events is a signal. The first widget starts the desktop.
#include <QColor>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QWidget>

#include <memory>
#include <string_view>
#include <type_traits>

namespace xp {
class xpPicture;
class MultiMedia;
namespace platform {
class Form;
class UserControl;
}  // namespace platform
}  // namespace xp

namespace ombrix {

/// The Qt properties, one row each, in the order of the control's persisted
/// members: Qt type, name (the control's), getter, setter. A setter is "set"
/// and the name, as the code that uic writes calls it; Enabled's is
/// QWidget::setEnabled's partner, and the two follow each other. The control's own
/// member row supplies everything else (kind, conversion, default, key); a
/// row here drives the Q_PROPERTY, its accessors and its NOTIFY signal
/// (name + "Changed"). A picture row is a QPixmap with a QImage setter beside
/// it; a colour row is a QColor and its partner "<name>System", the system
/// colour it is, if any.
#define OMBRIX_PICTURE_WIDGET_PROPERTIES(VALUE, PICTURE, COLOUR)                  \
  VALUE(bool, Enabled, controlEnabled, setControlEnabled)                         \
  VALUE(QString, PlixToolTip, plixToolTip, setPlixToolTip)                        \
  PICTURE(MouseIcon, mouseIcon, setMouseIcon)                                     \
  VALUE(MousePointerConstants, MousePointer, mousePointer, setMousePointer)       \
  VALUE(bool, AutoSize, autoSize, setAutoSize)                                    \
  PICTURE(PictureDown, pictureDown, setPictureDown)                               \
  PICTURE(PictureDis, pictureDis, setPictureDis)                                  \
  PICTURE(PictureOver, pictureOver, setPictureOver)                               \
  PICTURE(Picture, picture, setPicture)                                           \
  VALUE(OLEDropConstants, OLEDropMode, oleDropMode, setOLEDropMode)               \
  COLOUR(BackColor, backColor, setBackColor, backColorSystem, setBackColorSystem) \
  COLOUR(MaskColor, maskColor, setMaskColor, maskColorSystem, setMaskColorSystem) \
  VALUE(cBorderStyle, BorderStyle, borderStyle, setBorderStyle)                   \
  VALUE(cBackStyle, BackStyle, backStyle, setBackStyle)                           \
  VALUE(bool, Stretch, stretch, setStretch)                                       \
  VALUE(bool, AllPicturesSame, allPicturesSame, setAllPicturesSame)               \
  VALUE(cMaskColorMode, MaskColorMode, maskColorMode, setMaskColorMode)           \
  VALUE(int, PlixToolTipDelay, plixToolTipDelay, setPlixToolTipDelay)

/// @cond INTERNAL
#define OMBRIX_PW_QPROP_VALUE(T, N, get, set) Q_PROPERTY(T N READ get WRITE set NOTIFY N##Changed)
#define OMBRIX_PW_QPROP_PICTURE(N, get, set) Q_PROPERTY(QPixmap N READ get WRITE set NOTIFY N##Changed)
#define OMBRIX_PW_QPROP_COLOUR(N, get, set, getSys, setSys)          \
  Q_PROPERTY(QColor N READ get WRITE set NOTIFY N##Changed)          \
  Q_PROPERTY(SystemColorConstants N##System READ getSys WRITE setSys NOTIFY N##SystemChanged)
#define OMBRIX_PW_ACCESS_VALUE(T, N, get, set)                               \
  T get() const { return detail::As<T>(value(QStringLiteral(#N))); }          \
  void set(const T& v) { setValue(QStringLiteral(#N), detail::From(v)); }
#define OMBRIX_PW_ACCESS_PICTURE(N, get, set)                                        \
  QPixmap get() const { return value(QStringLiteral(#N)).value<QPixmap>(); }          \
  void set(const QPixmap& v) { setValue(QStringLiteral(#N), QVariant::fromValue(v)); } \
  void set(const QImage& v) { setValue(QStringLiteral(#N), QVariant::fromValue(v)); }
#define OMBRIX_PW_ACCESS_COLOUR(N, get, set, getSys, setSys)                                 \
  QColor get() const { return value(QStringLiteral(#N)).value<QColor>(); }                    \
  void set(const QColor& v) { setValue(QStringLiteral(#N), v); }                              \
  SystemColorConstants getSys() const { return systemColor(QStringLiteral(#N)); }             \
  void setSys(SystemColorConstants v) { setSystemColor(QStringLiteral(#N), v); }
#define OMBRIX_PW_SIGNAL_VALUE(T, N, get, set) void N##Changed();
#define OMBRIX_PW_SIGNAL_PICTURE(N, get, set) void N##Changed();
#define OMBRIX_PW_SIGNAL_COLOUR(N, get, set, getSys, setSys) \
  void N##Changed();                                         \
  void N##System##Changed();
/// @endcond

/// @cond INTERNAL
namespace detail {
template <class T>
T As(const QVariant& v) {
  if constexpr (std::is_enum_v<T>) return static_cast<T>(v.toInt());
  else return v.value<T>();
}
template <class T>
QVariant From(const T& v) {
  if constexpr (std::is_enum_v<T>) return static_cast<int>(v);
  else return QVariant::fromValue(v);
}
}  // namespace detail
/// @endcond

/// One xpPicture control as a QWidget: place it in any layout, set its
/// properties, connect to its signals.
class PictureWidget : public QWidget {
  Q_OBJECT
  // Pictures are QPixmap (a null one is none; a picture with an alpha
  // channel is mixed with MaskColor as LoadPNG mixes a PNG's, and again when
  // MaskColor changes). BackColor and MaskColor are the colour shown; their
  // partners BackColorSystem and MaskColorSystem name the system colour the
  // setting is (vbNoSystemColor for a plain colour). The settings with named
  // values are enumerations.
  OMBRIX_PICTURE_WIDGET_PROPERTIES(OMBRIX_PW_QPROP_VALUE, OMBRIX_PW_QPROP_PICTURE, OMBRIX_PW_QPROP_COLOUR)

 public:
  /// BorderStyle: no border, or a fixed border 2 pixels wide.
  enum cBorderStyle { cKeiner = 0, cFest = 1 };
  Q_ENUM(cBorderStyle)
  /// BackStyle: see-through where the mask says, or opaque.
  enum cBackStyle { cTransparent = 0, cUndurchsichtig = 1 };
  Q_ENUM(cBackStyle)
  /// MaskColorMode: where the see-through colour comes from.
  enum cMaskColorMode { cUseNone = 0, cMaskColor = 1, cPointX1Y1 = 2, cPointXLastYLast = 3 };
  Q_ENUM(cMaskColorMode)
  /// MousePointer: the host's pointer shapes; vbCustom shows MouseIcon.
  enum MousePointerConstants {
    vbDefault = 0,
    vbArrow = 1,
    vbCrosshair = 2,
    vbIbeam = 3,
    vbIconPointer = 4,
    vbSizePointer = 5,
    vbSizeNESW = 6,
    vbSizeNS = 7,
    vbSizeNWSE = 8,
    vbSizeWE = 9,
    vbUpArrow = 10,
    vbHourglass = 11,
    vbNoDrop = 12,
    vbArrowHourglass = 13,
    vbArrowQuestion = 14,
    vbSizeAll = 15,
    vbCustom = 99
  };
  Q_ENUM(MousePointerConstants)
  /// OLEDropMode: the drop modes the surface accepts.
  enum OLEDropConstants { vbOLEDropNone = 0, vbOLEDropManual = 1 };
  Q_ENUM(OLEDropConstants)
  /// The system colours by index (an OLE colour 0x80000000 + index), and
  /// vbNoSystemColor for a plain colour.
  enum SystemColorConstants {
    vbNoSystemColor = -1,
    vbScrollBars = 0,
    vbDesktop = 1,
    vbActiveTitleBar = 2,
    vbInactiveTitleBar = 3,
    vbMenuBar = 4,
    vbWindowBackground = 5,
    vbWindowFrame = 6,
    vbMenuText = 7,
    vbWindowText = 8,
    vbTitleBarText = 9,
    vbActiveBorder = 10,
    vbInactiveBorder = 11,
    vbApplicationWorkspace = 12,
    vbHighlight = 13,
    vbHighlightText = 14,
    vbButtonFace = 15,
    vbButtonShadow = 16,
    vbGrayText = 17,
    vbButtonText = 18,
    vbInactiveCaptionText = 19,
    vb3DHighlight = 20,
    vb3DDKShadow = 21,
    vb3DLight = 22,
    vbInfoText = 23,
    vbInfoBackground = 24,
    vbHotLight = 26,
    vbGradientActiveTitle = 27,
    vbGradientInactiveTitle = 28,
    vbMenuHighlight = 29,
    vbMenuBarFace = 30
  };
  Q_ENUM(SystemColorConstants)

  /// Run mode is an application's; design mode is a form designer's (the
  /// control's ambient UserMode is False: no enter and leave, the first GIF
  /// frame drawn and nothing played).
  enum class Mode {
    Run,    ///< An application's: the control raises every event.
    Design  ///< A form designer's: no enter and leave, the first GIF frame and nothing played.
  };

  /// A widget in run mode; the first one starts the desktop.
  explicit PictureWidget(QWidget* parent = nullptr);
  /// A widget in the given mode.
  explicit PictureWidget(Mode mode, QWidget* parent = nullptr);
  /// Unloads the control and its form.
  ~PictureWidget() override;

  /// The mode the widget runs in.
  Mode mode() const noexcept { return mode_; }
  /// Switches the mode (the control's ambient UserMode follows at once).
  void setMode(Mode mode);

  /// Any property of the control by its name (case-insensitive), through
  /// the control's member rows, as the Qt property has it (pictures QPixmap,
  /// colours QColor); an invalid QVariant for an unknown name.
  QVariant value(const QString& name) const;
  /// Sets a property by its name: the Qt property's type, a QImage for a
  /// picture, or a number taken as an OLE colour for a colour. False (and
  /// nothing changed) for an unknown or read-only name or a value the
  /// control refuses; a picture larger than a window may be is reported as
  /// the control reports its own failures (error 380).
  bool setValue(const QString& name, const QVariant& value);

  /** @name Properties
   *  The control's persisted settings (xpPicture::GetEnabled ...): each getter
   *  with its setter, generated from OMBRIX_PICTURE_WIDGET_PROPERTIES. */
  //@{
  OMBRIX_PICTURE_WIDGET_PROPERTIES(OMBRIX_PW_ACCESS_VALUE, OMBRIX_PW_ACCESS_PICTURE, OMBRIX_PW_ACCESS_COLOUR)
  //@}

  /// The system colour that the colour property `name` is, or vbNoSystemColor.
  SystemColorConstants systemColor(const QString& name) const;
  /// Makes the colour property `name` the system colour; vbNoSystemColor
  /// keeps the colour it shows as a plain colour.
  void setSystemColor(const QString& name, SystemColorConstants index);

  /// Decodes a PNG file with the library's decoder into Picture
  /// (xpPicture::LoadPNG); false when it could not be opened.
  bool loadPng(const QString& path, bool useAlpha = true, bool useTransparency = true);
  /// Replaces one colour of the picture by another (xpPicture::ColorReplace).
  void colorReplace(const QColor& find, const QColor& replace);
  /// The colour shown at a point of the control (pixels); invalid outside.
  QColor point(int x, int y);
  /// The control's player of GIF animations and AVI clips.
  std::shared_ptr<xp::MultiMedia> multiMedia();

  /// The control itself, for what the widget does not wrap.
  xp::xpPicture& control() const;
  /// The control's surface (position, ambient properties, late binding).
  xp::platform::UserControl& surface() const;

  /// The control's size.
  QSize sizeHint() const override;

 signals:
  /// @cond INTERNAL
  OMBRIX_PICTURE_WIDGET_PROPERTIES(OMBRIX_PW_SIGNAL_VALUE, OMBRIX_PW_SIGNAL_PICTURE, OMBRIX_PW_SIGNAL_COLOUR)
  /// @endcond
  /// A click on the control (a press and a release over it).
  void clicked();
  /// A button went down over the control: button 1 left, 2 right, 4 middle;
  /// shift 1 Shift, 2 Ctrl, 4 Alt; x, y the point in the control.
  void mouseDown(int button, int shift, float x, float y);
  /// The pointer moved over the control.
  void mouseMove(int button, int shift, float x, float y);
  /// A button went up.
  void mouseUp(int button, int shift, float x, float y);
  /// The pointer came over the control.
  void mouseEnter();
  /// The pointer left the control.
  void mouseLeave();
  /// A drag started from the control ended with this effect.
  void oleCompleteDrag(int effect);
  /// Data was dropped (OLEDropMode 1). Data: a file list (QStringList) or a text (QString).
  void oleDragDrop(const QVariant& data, int effect, int button, int shift, float x, float y);
  /// Data is dragged over the control; state 0 entering, 1 leaving, 2 over.
  void oleDragOver(const QVariant& data, int effect, int button, int shift, float x, float y, int state);
  /// The drop target's feedback during a drag from the control.
  void oleGiveFeedback(int effect, bool defaultCursors);
  /// The target asks for the dragged data in a format.
  void oleSetData(const QVariant& data, int dataFormat);
  /// A drag starts from the control.
  void oleStartDrag(const QVariant& data, int allowedEffects);
  /// Every event again, by the control's name for it, after its own signal.
  void controlEvent(const QString& name, const QVariantList& args);

 protected:
  /// @cond INTERNAL
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void childEvent(QChildEvent* e) override;
  void changeEvent(QEvent* e) override;
  /// @endcond

 private:
  class Outline;
  // A picture set with an alpha channel, kept to be mixed again when
  // MaskColor changes, while the control still shows what was made of it.
  struct Source {
    QImage image;
    std::weak_ptr<const void> made;
  };

  void Raised(const QString& name, const QVariantList& args);
  void OnPropertyChanged(std::string_view name);
  bool PutPicture(const QString& name, const QImage& image);
  void MixAgain();
  void FollowControl();
  bool Empty() const;

  Mode mode_;
  std::shared_ptr<xp::platform::Form> form_;
  std::shared_ptr<xp::platform::UserControl> surface_;
  QHash<QString, Source> sources_;
  Outline* outline_ = nullptr;
  bool followPending_ = false;
  QSize given_;  // the size the widget last gave the control
};

}  // namespace ombrix
