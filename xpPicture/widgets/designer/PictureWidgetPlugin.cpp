// The Qt Designer plugin: xpPicture in the widget box under OmbrixPicture,
// with a task menu ("Load PNG...", "About xpPicture..."). Only the form
// editor's own canvas makes the control in design mode (ambient UserMode
// False); Designer's preview, QUiLoader and the program that uic builds from
// the form make it in run mode, so that it hovers, presses and plays there.
#include <QAction>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerFormWindowCursorInterface>
#include <QtDesigner/QDesignerFormWindowInterface>
#include <QtDesigner/QDesignerPropertySheetExtension>
#include <QtDesigner/QDesignerTaskMenuExtension>
#include <QtDesigner/QExtensionFactory>
#include <QtDesigner/QExtensionManager>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include "xpPicture/control/xpPicture.h"
#include "xpPicture/widgets/PictureWidget.h"

// Designer's value of a pixmap property: the file or resource it comes from,
// which is what a .ui file stores. The plugin never makes one; it takes the
// one Designer's property sheet holds and gives it a new path through
// Designer's own exported setter, so that the form stores a file as when
// the property editor's "Choose File..." picks it.
namespace qdesigner_internal {
class PropertySheetPixmapValue {
 public:
  void setPath(const QString& path);

 private:
  QString m_path;
};
}  // namespace qdesigner_internal

namespace ombrix {

namespace {

constexpr char kPixmapValueType[] = "qdesigner_internal::PropertySheetPixmapValue";

// True when the widget sits on a form editor's canvas (not in the preview,
// which has no form window above it).
bool OnCanvas(const QWidget* w) {
  return w && QDesignerFormWindowInterface::findFormWindow(const_cast<QWidget*>(w)) != nullptr;
}

// The task menu of the control on the form editor's canvas.
class PictureTaskMenu : public QObject, public QDesignerTaskMenuExtension {
  Q_OBJECT
  Q_INTERFACES(QDesignerTaskMenuExtension)

 public:
  PictureTaskMenu(PictureWidget* widget, QObject* parent)
      : QObject(parent),
        widget_(widget),
        loadPng_(new QAction(QStringLiteral("Load PNG..."), this)),
        about_(new QAction(QStringLiteral("About xpPicture..."), this)) {
    connect(loadPng_, &QAction::triggered, this, &PictureTaskMenu::LoadPng);
    connect(about_, &QAction::triggered, this, [this] {
      if (widget_) widget_->control().About();
    });
  }

  QAction* preferredEditAction() const override { return loadPng_; }
  QList<QAction*> taskActions() const override { return {loadPng_, about_}; }

 private:
  // The file is read by the control's own decoder with alpha and
  // transparency (LoadPNG); the form then keeps it as its Picture, through
  // the form window's cursor, so that the change can be undone and is saved.
  void LoadPng() {
    if (!widget_) return;
    QDesignerFormWindowInterface* form = QDesignerFormWindowInterface::findFormWindow(widget_);
    if (!form) return;
    QFileDialog dialog(form, QStringLiteral("Load PNG"), lastFolder_,
                       QStringLiteral("PNG pictures (*.png);;All files (*)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString file = dialog.selectedFiles().first();
    lastFolder_ = QFileInfo(file).absolutePath();
    const QPixmap before = widget_->picture();
    if (!widget_->loadPng(file, true, true)) {
      widget_->setPicture(before);  // a failed decode leaves no half picture behind
      QMessageBox::warning(form, QStringLiteral("Load PNG"),
                           QStringLiteral("%1 is not a PNG picture that xpPicture can read.").arg(file));
      return;
    }
    QDesignerPropertySheetExtension* sheet =
        qt_extension<QDesignerPropertySheetExtension*>(form->core()->extensionManager(), widget_);
    const int index = sheet ? sheet->indexOf(QStringLiteral("Picture")) : -1;
    QVariant value = index >= 0 ? sheet->property(index) : QVariant();
    if (qstrcmp(value.metaType().name(), kPixmapValueType) != 0) {
      widget_->setPicture(before);
      QMessageBox::warning(form, QStringLiteral("Load PNG"),
                           QStringLiteral("This Designer keeps pictures in a way the plugin does not know; "
                                          "choose the file with the Picture property instead."));
      return;
    }
    static_cast<qdesigner_internal::PropertySheetPixmapValue*>(value.data())->setPath(file);
    form->cursor()->setProperty(QStringLiteral("Picture"), value);
  }

  QPointer<PictureWidget> widget_;
  QAction* loadPng_;
  QAction* about_;
  QString lastFolder_;
};

class PictureTaskMenuFactory : public QExtensionFactory {
 public:
  explicit PictureTaskMenuFactory(QExtensionManager* parent) : QExtensionFactory(parent) {}

 protected:
  QObject* createExtension(QObject* object, const QString& iid, QObject* parent) const override {
    if (iid != Q_TYPEID(QDesignerTaskMenuExtension)) return nullptr;
    auto* widget = qobject_cast<PictureWidget*>(object);
    return widget ? new PictureTaskMenu(widget, parent) : nullptr;
  }
};

}  // namespace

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

  // Designer's form editor, its preview and QUiLoader all come here; only
  // a widget on a form window's canvas is in design mode, and it is checked
  // again when it is shown or moved, as the canvas may place it later.
  QWidget* createWidget(QWidget* parent) override {
    const bool design = core_ && OnCanvas(parent);
    auto* w = new PictureWidget(design ? PictureWidget::Mode::Design : PictureWidget::Mode::Run, parent);
    if (core_) w->installEventFilter(this);
    return w;
  }

  bool isInitialized() const override { return initialized_; }
  void initialize(QDesignerFormEditorInterface* core) override {
    if (initialized_) return;
    initialized_ = true;
    core_ = core;
    if (core && core->extensionManager())
      core->extensionManager()->registerExtensions(new PictureTaskMenuFactory(core->extensionManager()),
                                                   Q_TYPEID(QDesignerTaskMenuExtension));
  }

  QString domXml() const override {
    return QStringLiteral(
        "<ui language=\"c++\" displayname=\"xpPicture\">\n"
        " <widget class=\"ombrix::PictureWidget\" name=\"xpPicture1\">\n"
        "  <property name=\"geometry\"><rect><x>0</x><y>0</y><width>32</width><height>32</height></rect></property>\n"
        " </widget>\n"
        "</ui>\n");
  }

  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Show || e->type() == QEvent::ParentChange) {
      if (auto* w = qobject_cast<PictureWidget*>(watched))
        w->setMode(OnCanvas(w) ? PictureWidget::Mode::Design : PictureWidget::Mode::Run);
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  bool initialized_ = false;
  QDesignerFormEditorInterface* core_ = nullptr;
};

}  // namespace ombrix

#include "PictureWidgetPlugin.moc"
