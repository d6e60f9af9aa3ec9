// SPDX-License-Identifier: MIT
#pragma once
/// @file
/// PictureWidget: one xpPicture control as a Qt widget, for any Qt
/// application's layouts and for Qt Designer. The control's pixels show inside
/// the widget; its settings are Qt properties named as the control names
/// them, read and written through the control's own member rows, and each of
/// its events is a signal. The first widget starts the desktop.
#include <QColor>
#include <QImage>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QWidget>

#include <memory>

namespace xp {
class xpPicture;
class MultiMedia;
namespace platform {
class Form;
class UserControl;
}  // namespace platform
}  // namespace xp

namespace ombrix {

/// One xpPicture control as a QWidget: place it in any layout, set its
/// properties, connect to its signals.
class PictureWidget : public QWidget {
  Q_OBJECT
  // The persisted settings, one per persisted row of the control. Pictures
  // are QImage (a null image is none); BackColor and MaskColor are a QColor
  // for a plain colour and the OLE colour number otherwise (a system colour).
  Q_PROPERTY(bool Enabled READ controlEnabled WRITE setControlEnabled)
  Q_PROPERTY(QString PlixToolTip READ plixToolTip WRITE setPlixToolTip)
  Q_PROPERTY(QImage MouseIcon READ mouseIcon WRITE setMouseIcon)
  Q_PROPERTY(int MousePointer READ mousePointer WRITE setMousePointer)
  Q_PROPERTY(bool AutoSize READ autoSize WRITE setAutoSize)
  Q_PROPERTY(QImage PictureDown READ pictureDown WRITE setPictureDown)
  Q_PROPERTY(QImage PictureDis READ pictureDis WRITE setPictureDis)
  Q_PROPERTY(QImage PictureOver READ pictureOver WRITE setPictureOver)
  Q_PROPERTY(QImage Picture READ picture WRITE setPicture)
  Q_PROPERTY(int OLEDropMode READ oleDropMode WRITE setOleDropMode)
  Q_PROPERTY(QVariant BackColor READ backColor WRITE setBackColor)
  Q_PROPERTY(QVariant MaskColor READ maskColor WRITE setMaskColor)
  Q_PROPERTY(int BorderStyle READ borderStyle WRITE setBorderStyle)
  Q_PROPERTY(int BackStyle READ backStyle WRITE setBackStyle)
  Q_PROPERTY(bool Stretch READ stretch WRITE setStretch)
  Q_PROPERTY(bool AllPicturesSame READ allPicturesSame WRITE setAllPicturesSame)
  Q_PROPERTY(int MaskColorMode READ maskColorMode WRITE setMaskColorMode)
  Q_PROPERTY(int PlixToolTipDelay READ plixToolTipDelay WRITE setPlixToolTipDelay)

 public:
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

  /// The mode the widget was made in.
  Mode mode() const noexcept { return mode_; }

  /// Any property of the control by its name (case-insensitive), through
  /// the control's member rows; an invalid QVariant for an unknown name.
  QVariant value(const QString& name) const;
  /// Sets a property by its name. False (and nothing changed) for an unknown
  /// or read-only name or a value the control refuses.
  bool setValue(const QString& name, const QVariant& value);

  /** @name Properties
   *  The control's persisted settings (xpPicture::GetEnabled ...): each getter
   *  with its setter. Pictures are QImage (a null image is none). */
  //@{

  /// Enabled: the control's xpPicture::GetEnabled.
  bool controlEnabled() const { return value("Enabled").toBool(); }
  void setControlEnabled(bool v) { setValue("Enabled", v); }
  //@}
  //@{
  /// PlixToolTip: the control's xpPicture::GetPlixToolTip.
  QString plixToolTip() const { return value("PlixToolTip").toString(); }
  void setPlixToolTip(const QString& v) { setValue("PlixToolTip", v); }
  //@}
  //@{
  /// MouseIcon: the control's xpPicture::GetMouseIcon.
  QImage mouseIcon() const { return value("MouseIcon").value<QImage>(); }
  void setMouseIcon(const QImage& v) { setValue("MouseIcon", v); }
  //@}
  //@{
  /// MousePointer: the control's xpPicture::GetMousePointer.
  int mousePointer() const { return value("MousePointer").toInt(); }
  void setMousePointer(int v) { setValue("MousePointer", v); }
  //@}
  //@{
  /// AutoSize: the control's xpPicture::GetAutoSize.
  bool autoSize() const { return value("AutoSize").toBool(); }
  void setAutoSize(bool v) { setValue("AutoSize", v); }
  //@}
  //@{
  /// PictureDown: the control's xpPicture::GetPictureDown.
  QImage pictureDown() const { return value("PictureDown").value<QImage>(); }
  void setPictureDown(const QImage& v) { setValue("PictureDown", v); }
  //@}
  //@{
  /// PictureDis: the control's xpPicture::GetPictureDis.
  QImage pictureDis() const { return value("PictureDis").value<QImage>(); }
  void setPictureDis(const QImage& v) { setValue("PictureDis", v); }
  //@}
  //@{
  /// PictureOver: the control's xpPicture::GetPictureOver.
  QImage pictureOver() const { return value("PictureOver").value<QImage>(); }
  void setPictureOver(const QImage& v) { setValue("PictureOver", v); }
  //@}
  //@{
  /// Picture: the control's xpPicture::GetPicture.
  QImage picture() const { return value("Picture").value<QImage>(); }
  void setPicture(const QImage& v) { setValue("Picture", v); }
  //@}
  //@{
  /// OLEDropMode: the control's xpPicture::GetOLEDropMode.
  int oleDropMode() const { return value("OLEDropMode").toInt(); }
  void setOleDropMode(int v) { setValue("OLEDropMode", v); }
  //@}
  //@{
  /// BackColor: the control's xpPicture::GetBackColor; a QColor for a plain colour, else the OLE colour number.
  QVariant backColor() const { return value("BackColor"); }
  void setBackColor(const QVariant& v) { setValue("BackColor", v); }
  //@}
  //@{
  /// MaskColor: the control's xpPicture::GetMaskColor; a QColor for a plain colour, else the OLE colour number.
  QVariant maskColor() const { return value("MaskColor"); }
  void setMaskColor(const QVariant& v) { setValue("MaskColor", v); }
  //@}
  //@{
  /// BorderStyle: the control's xpPicture::GetBorderStyle.
  int borderStyle() const { return value("BorderStyle").toInt(); }
  void setBorderStyle(int v) { setValue("BorderStyle", v); }
  //@}
  //@{
  /// BackStyle: the control's xpPicture::GetBackStyle.
  int backStyle() const { return value("BackStyle").toInt(); }
  void setBackStyle(int v) { setValue("BackStyle", v); }
  //@}
  //@{
  /// Stretch: the control's xpPicture::GetStretch.
  bool stretch() const { return value("Stretch").toBool(); }
  void setStretch(bool v) { setValue("Stretch", v); }
  //@}
  //@{
  /// AllPicturesSame: the control's xpPicture::GetAllPicturesSame.
  bool allPicturesSame() const { return value("AllPicturesSame").toBool(); }
  void setAllPicturesSame(bool v) { setValue("AllPicturesSame", v); }
  //@}
  //@{
  /// MaskColorMode: the control's xpPicture::GetMaskColorMode.
  int maskColorMode() const { return value("MaskColorMode").toInt(); }
  void setMaskColorMode(int v) { setValue("MaskColorMode", v); }
  //@}
  //@{
  /// PlixToolTipDelay: the control's xpPicture::GetPlixToolTipDelay.
  int plixToolTipDelay() const { return value("PlixToolTipDelay").toInt(); }
  void setPlixToolTipDelay(int v) { setValue("PlixToolTipDelay", v); }
  //@}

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
  /// @endcond

 private:
  void Raised(const QString& name, const QVariantList& args);

  Mode mode_;
  std::shared_ptr<xp::platform::Form> form_;
  std::shared_ptr<xp::platform::UserControl> surface_;
};

}  // namespace ombrix
