#pragma once
// PictureWidget: one xpPicture control as a Qt widget, for any Qt
// application's layouts and for Qt Designer. The control's pixels show inside
// the widget; its settings are Qt properties named as the control names
// them, read and written through the control's own member rows, and each of
// its events is a signal. The first widget starts the desktop.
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
  // Run mode is an application's; design mode is a form designer's (the
  // control's ambient UserMode is False: no enter and leave, the first GIF
  // frame drawn and nothing played).
  enum class Mode { Run, Design };

  explicit PictureWidget(QWidget* parent = nullptr);
  explicit PictureWidget(Mode mode, QWidget* parent = nullptr);
  ~PictureWidget() override;

  Mode mode() const noexcept { return mode_; }

  // Any property of the control by its name (case-insensitive), through
  // the control's member rows; an invalid QVariant for an unknown name.
  QVariant value(const QString& name) const;
  // False (and nothing changed) for an unknown or read-only name or a value
  // the control refuses.
  bool setValue(const QString& name, const QVariant& value);

  bool controlEnabled() const { return value("Enabled").toBool(); }
  void setControlEnabled(bool v) { setValue("Enabled", v); }
  QString plixToolTip() const { return value("PlixToolTip").toString(); }
  void setPlixToolTip(const QString& v) { setValue("PlixToolTip", v); }
  QImage mouseIcon() const { return value("MouseIcon").value<QImage>(); }
  void setMouseIcon(const QImage& v) { setValue("MouseIcon", v); }
  int mousePointer() const { return value("MousePointer").toInt(); }
  void setMousePointer(int v) { setValue("MousePointer", v); }
  bool autoSize() const { return value("AutoSize").toBool(); }
  void setAutoSize(bool v) { setValue("AutoSize", v); }
  QImage pictureDown() const { return value("PictureDown").value<QImage>(); }
  void setPictureDown(const QImage& v) { setValue("PictureDown", v); }
  QImage pictureDis() const { return value("PictureDis").value<QImage>(); }
  void setPictureDis(const QImage& v) { setValue("PictureDis", v); }
  QImage pictureOver() const { return value("PictureOver").value<QImage>(); }
  void setPictureOver(const QImage& v) { setValue("PictureOver", v); }
  QImage picture() const { return value("Picture").value<QImage>(); }
  void setPicture(const QImage& v) { setValue("Picture", v); }
  int oleDropMode() const { return value("OLEDropMode").toInt(); }
  void setOleDropMode(int v) { setValue("OLEDropMode", v); }
  QVariant backColor() const { return value("BackColor"); }
  void setBackColor(const QVariant& v) { setValue("BackColor", v); }
  QVariant maskColor() const { return value("MaskColor"); }
  void setMaskColor(const QVariant& v) { setValue("MaskColor", v); }
  int borderStyle() const { return value("BorderStyle").toInt(); }
  void setBorderStyle(int v) { setValue("BorderStyle", v); }
  int backStyle() const { return value("BackStyle").toInt(); }
  void setBackStyle(int v) { setValue("BackStyle", v); }
  bool stretch() const { return value("Stretch").toBool(); }
  void setStretch(bool v) { setValue("Stretch", v); }
  bool allPicturesSame() const { return value("AllPicturesSame").toBool(); }
  void setAllPicturesSame(bool v) { setValue("AllPicturesSame", v); }
  int maskColorMode() const { return value("MaskColorMode").toInt(); }
  void setMaskColorMode(int v) { setValue("MaskColorMode", v); }
  int plixToolTipDelay() const { return value("PlixToolTipDelay").toInt(); }
  void setPlixToolTipDelay(int v) { setValue("PlixToolTipDelay", v); }

  // The control's methods.
  bool loadPng(const QString& path, bool useAlpha = true, bool useTransparency = true);
  void colorReplace(const QColor& find, const QColor& replace);
  // The colour shown at a point of the control (pixels); invalid outside.
  QColor point(int x, int y);
  std::shared_ptr<xp::MultiMedia> multiMedia();

  // The control itself and its surface, for what the widget does not wrap.
  xp::xpPicture& control() const;
  xp::platform::UserControl& surface() const;

  QSize sizeHint() const override;

 signals:
  void clicked();
  void mouseDown(int button, int shift, float x, float y);
  void mouseMove(int button, int shift, float x, float y);
  void mouseUp(int button, int shift, float x, float y);
  void mouseEnter();
  void mouseLeave();
  // Data: a file list (QStringList) or a text (QString).
  void oleCompleteDrag(int effect);
  void oleDragDrop(const QVariant& data, int effect, int button, int shift, float x, float y);
  void oleDragOver(const QVariant& data, int effect, int button, int shift, float x, float y, int state);
  void oleGiveFeedback(int effect, bool defaultCursors);
  void oleSetData(const QVariant& data, int dataFormat);
  void oleStartDrag(const QVariant& data, int allowedEffects);
  // Every event again, by the control's name for it, after its own signal.
  void controlEvent(const QString& name, const QVariantList& args);

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void Raised(const QString& name, const QVariantList& args);

  Mode mode_;
  std::shared_ptr<xp::platform::Form> form_;
  std::shared_ptr<xp::platform::UserControl> surface_;
};

}  // namespace ombrix
