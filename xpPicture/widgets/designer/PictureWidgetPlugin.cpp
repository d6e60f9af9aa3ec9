// SPDX-License-Identifier: MIT
// The Qt Designer plugin: xpPicture in the widget box under OmbrixPicture.
// Designer makes the control in design mode (ambient UserMode False); the
// program that uic builds from the form makes it in run mode.
#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include "xpPicture/widgets/PictureWidget.h"

namespace ombrix {

class PictureWidgetPlugin : public QObject, public QDesignerCustomWidgetInterface {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetInterface")
  Q_INTERFACES(QDesignerCustomWidgetInterface)

 public:
  explicit PictureWidgetPlugin(QObject* parent = nullptr) : QObject(parent) {}

  QString name() const override { return QStringLiteral("ombrix::PictureWidget"); }
  QString group() const override { return QStringLiteral("OmbrixPicture"); }
  QString toolTip() const override { return QStringLiteral("xpPicture: a picture with state pictures"); }
  QString whatsThis() const override {
    return QStringLiteral("The xpPicture control: normal, pointer-over, pressed and disabled pictures, "
                          "a see-through colour, PNG files and playback.");
  }
  QString includeFile() const override { return QStringLiteral("xpPicture/widgets/PictureWidget.h"); }
  QIcon icon() const override { return QIcon(QPixmap(QStringLiteral(":/ombrix/designer/xpPicture.bmp"))); }
  bool isContainer() const override { return false; }
  QWidget* createWidget(QWidget* parent) override { return new PictureWidget(PictureWidget::Mode::Design, parent); }
  bool isInitialized() const override { return initialized_; }
  void initialize(QDesignerFormEditorInterface*) override { initialized_ = true; }
  QString domXml() const override {
    return QStringLiteral(
        "<ui language=\"c++\" displayname=\"xpPicture\">\n"
        " <widget class=\"ombrix::PictureWidget\" name=\"xpPicture1\">\n"
        "  <property name=\"geometry\"><rect><x>0</x><y>0</y><width>32</width><height>32</height></rect></property>\n"
        " </widget>\n"
        "</ui>\n");
  }

 private:
  bool initialized_ = false;
};

}  // namespace ombrix

#include "PictureWidgetPlugin.moc"
