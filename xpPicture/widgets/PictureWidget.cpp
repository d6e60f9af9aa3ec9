/*
 * Puts one xpPicture control into a Qt widget by way of a private form hosted there. Property
 * calls go by name through the control's member rows, with values converted both ways; the
 * control's events and property changes come back through two callbacks and leave as signals. Size
 * flows both ways: a Qt resize sets the control's bounds, and a control that sized itself resizes
 * the widget, with given_ telling the two apart. Pictures with an alpha channel are kept, to be
 * mixed again when MaskColor changes. In design mode an outline marks an empty control.
 */
#include "xpPicture/widgets/PictureWidget.h"

#include <QChildEvent>
#include <QMetaProperty>
#include <QPainter>
#include <QResizeEvent>
#include <QtGlobal>

#include "xpPicture/control/PropertyRows.h"
#include "xpPicture/control/xpPicture.h"
#include "xpPicture/errors/Procedure.h"
#include "xpPicture/media/MultiMedia.h"
#include "xpPicture/platform/runtime/Errors.h"
#include "xpPicture/widgets/Support.h"

namespace ombrix {

namespace pf = xp::platform;
using xp::PropertyKind;
using xp::PropertyRow;
using xp::rt::Variant;

namespace {

// Colours have a numeric kind like plain numbers, so the declared type is what tells them apart.
bool IsColor(const PropertyRow& row) { return row.member.type == "OLE_COLOR"; }

QString NameOf(const PropertyRow& row) {
  return QString::fromUtf8(row.member.name.data(), static_cast<qsizetype>(row.member.name.size()));
}

// A row's value as the Qt property has it.
QVariant RowToQt(const PropertyRow& row, const Variant& v) {
  switch (row.kind) {
    case PropertyKind::Boolean: return v.ToBoolean() != xp::False;
    case PropertyKind::Integer:
    case PropertyKind::Long: {
      const int32_t n = v.ToLong();
      return IsColor(row) ? QVariant(detail::ColorOf(n)) : QVariant(static_cast<int>(n));
    }
    case PropertyKind::String: return QString::fromStdString(v.ToString());
    case PropertyKind::Picture: {
      const QImage image = detail::ImageOf(pf::AsPicture(v));
      return QVariant::fromValue(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    }
    default: return detail::ToQt(v);
  }
}

// A Qt value as a non-picture row takes it; false when it cannot be one.
bool RowFromQt(const PropertyRow& row, const QVariant& q, Variant* v) {
  bool ok = true;
  switch (row.kind) {
    case PropertyKind::Boolean: *v = Variant::FromBoolean(q.toBool() ? xp::True : xp::False); return true;
    case PropertyKind::Integer: {
      const int n = q.toInt(&ok);
      // The control's Integer has 16 bits: 40000 is a valid int but above 32767, so it is refused
      // instead of wrapping to -25536.
      if (!ok || n < INT16_MIN || n > INT16_MAX) return false;
      *v = Variant(static_cast<int16_t>(n));
      return true;
    }
    case PropertyKind::Long: {
      int32_t n = 0;
      if (IsColor(row)) ok = detail::ColorFromQt(q, &n);
      else n = q.toInt(&ok);
      if (ok) *v = Variant(n);
      return ok;
    }
    case PropertyKind::String: *v = Variant(q.toString().toStdString()); return true;
    // Picture rows do not come here, as setValue sends them to PutPicture; the remaining kinds are
    // refused.
    default: return false;
  }
}

// A picture value: a QImage, a QPixmap, or nothing (none).
bool ImageFromQt(const QVariant& q, QImage* image) {
  // No value counts as success with a null image, while a value of an unsupported type fails
  // below.
  if (!q.isValid() || q.isNull()) {
    *image = QImage();
    return true;
  }
  if (q.typeId() == QMetaType::QImage) *image = q.value<QImage>();
  else if (q.typeId() == QMetaType::QPixmap) *image = q.value<QPixmap>().toImage();
  else return false;
  return true;
}

}  // namespace

// The form editor's sign of an empty control: a thin dotted outline and the
// control's name, above the control's pixels, never in the way of the mouse.
class PictureWidget::Outline : public QWidget {
 public:
  explicit Outline(PictureWidget* owner) : QWidget(owner), owner_(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Dark), 1, Qt::DotLine));
    // A one-pixel pen draws one pixel beyond the rectangle's width and height, so a 32 by 32
    // widget passes 31 by 31 to keep the right and bottom lines inside.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect().adjusted(3, 2, -3, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     owner_->objectName());
  }

 private:
  PictureWidget* owner_;
};

PictureWidget::PictureWidget(QWidget* parent) : PictureWidget(Mode::Run, parent) {}

PictureWidget::PictureWidget(Mode mode, QWidget* parent) : QWidget(parent), mode_(mode) {
  detail::EnsureDesktop();
  form_ = std::make_shared<pf::Form>("PictureWidget");
  form_->SetScaleMode(pf::vbPixels);
  // Set before the control is added, so that the control finds the right mode from its start.
  form_->SetUserMode(mode == Mode::Design ? xp::False : xp::True);
  surface_ = std::dynamic_pointer_cast<pf::UserControl>(form_->AddControl(xp::xpPicture::kClassName, "xpPicture1"));
  form_->SetEventSink([this](pf::Control* from, std::string_view event, xp::rt::Args args) {
    if (from != surface_.get()) return;  // the form's own events
    Raised(QString::fromUtf8(event.data(), static_cast<qsizetype>(event.size())), detail::ToQt(args));
  });
  // Changes may be reported from here on, before outline_ exists. FollowControl uses outline_
  // unchecked, which is why the observer queues that call instead of making it directly.
  surface_->SetPropertyObserver([this](std::string_view name) { OnPropertyChanged(name); });
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::StrongFocus);
  const QSize initial(surface_->PixelWidth(), surface_->PixelHeight());
  resize(initial.isEmpty() ? QSize(32, 32) : initial);
  surface_->SetPixelBounds(0, 0, width(), height());
  // Remembers the bounds just passed on, so that FollowControl can tell a size the control picks
  // later from this one.
  given_ = size();
  detail::HostForm(this, *form_);
  outline_ = new Outline(this);
  outline_->setGeometry(rect());
  outline_->setVisible(mode_ == Mode::Design && Empty());
}

PictureWidget::~PictureWidget() {
  // Both callbacks capture this widget. The observer goes first, so that nothing the teardown
  // changes in the control reaches OnPropertyChanged; the control is then removed from the form
  // before the last references are released.
  surface_->SetPropertyObserver({});
  detail::UnhostForm(*form_);
  form_->SetEventSink({});
  form_->Remove(surface_);
  surface_.reset();
  form_.reset();
}

void PictureWidget::setMode(Mode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  form_->SetUserMode(mode == Mode::Design ? xp::False : xp::True);
  outline_->setVisible(mode_ == Mode::Design && Empty());
}

// The cast holds because the constructor creates the surface with xpPicture's own class name.
xp::xpPicture& PictureWidget::control() const { return static_cast<xp::xpPicture&>(*surface_->Code()); }
pf::UserControl& PictureWidget::surface() const { return *surface_; }

// An unknown name, a row without a getter and a getter that raises a runtime error all give the
// same invalid QVariant.
QVariant PictureWidget::value(const QString& name) const {
  const PropertyRow* row = xp::FindxpPictureRow(name.toStdString());
  if (!row || !row->get) return {};
  try {
    return RowToQt(*row, row->get(control()));
  } catch (const xp::rt::RuntimeError&) {
    return {};
  }
}

bool PictureWidget::setValue(const QString& name, const QVariant& value) {
  const PropertyRow* row = xp::FindxpPictureRow(name.toStdString());
  if (!row || !row->put) return false;
  if (row->kind == PropertyKind::Picture) {
    QImage image;
    // The row's own spelling is passed on, not the caller's, so that sources_ has one key for a
    // property however its name was written.
    return ImageFromQt(value, &image) && PutPicture(NameOf(*row), image);
  }
  Variant v;
  if (!RowFromQt(*row, value, &v)) return false;
  try {
    row->put(control(), v);
  } catch (const xp::rt::RuntimeError& e) {
    qWarning("PictureWidget: %s: %s", qPrintable(name), e.what());
    return false;
  }
  // This must follow the put, since PutPicture reads the mask colour back from the control and
  // would otherwise mix with the old one.
  if (row->member.name == "MaskColor") MixAgain();
  FollowControl();
  return true;
}

bool PictureWidget::PutPicture(const QString& name, const QImage& image) {
  const PropertyRow* row = xp::FindxpPictureRow(name.toStdString());
  const std::string procedure = name.toStdString();
  // A null image has no size to check and goes straight on to the put.
  if (!image.isNull()) {
    // A picture no window could show is refused as the control refuses such
    // a size, before anything of it is made.
    bool fits = false;
    xp::Procedure p(procedure.c_str(), xp::kKindControl, xp::xpPicture::kModule);
    p.Step([&] {
      pf::fw::CheckWindowSize(image.width(), image.height());
      fits = true;
    });
    if (!fits) return false;
  }
  // MaskColor may be a system colour, so it is resolved to a real colour before the image is mixed
  // with it.
  const uint32_t background = pf::TranslateOleColor(static_cast<pf::OLE_COLOR>(control().GetMaskColor()));
  const pf::PictureRef picture = detail::PictureOf(image, background);
  // The entry ties the image to the very picture made of it, by a weak reference that does not
  // keep the picture alive. An image without alpha removes an older entry, so that MixAgain cannot
  // bring the former picture back.
  if (image.hasAlphaChannel()) sources_[name] = Source{image, picture};
  else sources_.remove(name);
  try {
    row->put(control(), Variant(xp::rt::ObjectRef(picture)));
  } catch (const xp::rt::RuntimeError& e) {
    qWarning("PictureWidget: %s: %s", qPrintable(name), e.what());
    return false;
  }
  FollowControl();
  return true;
}

void PictureWidget::MixAgain() {
  // Loops over a copy, because both the removal below and PutPicture change sources_.
  const auto sources = sources_;
  for (auto it = sources.begin(); it != sources.end(); ++it) {
    const PropertyRow* row = xp::FindxpPictureRow(it.key().toStdString());
    const pf::PictureRef now = pf::AsPicture(row->get(control()));
    const std::shared_ptr<const void> made = it.value().made.lock();
    // Compares identity, not content: if the picture was replaced by some other route, or is gone,
    // mixing the kept image again would overwrite what the control shows now.
    if (!now || now.get() != made.get()) {
      sources_.remove(it.key());  // the control shows another picture now
      continue;
    }
    PutPicture(it.key(), it.value().image);
  }
}

PictureWidget::SystemColorConstants PictureWidget::systemColor(const QString& name) const {
  const PropertyRow* row = xp::FindxpPictureRow(name.toStdString());
  if (!row || !IsColor(*row)) return vbNoSystemColor;
  try {
    return static_cast<SystemColorConstants>(detail::SystemIndexOf(row->get(control()).ToLong()));
  } catch (const xp::rt::RuntimeError&) {
    return vbNoSystemColor;
  }
}

void PictureWidget::setSystemColor(const QString& name, SystemColorConstants index) {
  const PropertyRow* row = xp::FindxpPictureRow(name.toStdString());
  if (!row || !IsColor(*row)) return;
  if (index == vbNoSystemColor) {
    // The colour it shows, as a plain colour; a plain one stays as it is.
    if (systemColor(name) != vbNoSystemColor) setValue(name, value(name));
    return;
  }
  // The high bit marks a system colour and the low bits hold its index, so vbButtonFace, 15,
  // becomes 0x8000000F.
  setValue(name, QVariant::fromValue(0x80000000u | static_cast<uint32_t>(index)));
}

bool PictureWidget::loadPng(const QString& path, bool useAlpha, bool useTransparency) {
  std::string file = path.toStdString();
  xp::Boolean alpha = useAlpha ? xp::True : xp::False, trans = useTransparency ? xp::True : xp::False;
  const bool ok = control().LoadPNG(file, alpha, trans) != xp::False;
  // Runs after a failed load too. LoadPNG does not pass through PutPicture, so sources_ may still
  // hold an earlier image for Picture until MixAgain finds another picture there and drops it.
  FollowControl();
  return ok;
}

void PictureWidget::colorReplace(const QColor& find, const QColor& replace) {
  int32_t f = 0, r = 0;
  // Both colours must convert before the control is touched; otherwise the call does nothing.
  if (!detail::ColorFromQt(find, &f) || !detail::ColorFromQt(replace, &r)) return;
  control().ColorReplace(f, r);
  FollowControl();
}

QColor PictureWidget::point(int x, int y) {
  Variant vx(static_cast<float>(x)), vy(static_cast<float>(y));
  const int32_t c = control().Point(vx, vy);
  // A negative result means there is no colour at that point, and becomes an invalid QColor.
  if (c < 0) return {};
  return detail::ColorOf(c);
}

std::shared_ptr<xp::MultiMedia> PictureWidget::multiMedia() { return control().GetMultiMedia(); }

QSize PictureWidget::sizeHint() const {
  // The control sizes itself to its picture when AutoSize is set.
  if (autoSize()) return QSize(surface_->PixelWidth(), surface_->PixelHeight());
  // Without AutoSize the surface follows the widget, so its size would only repeat the current
  // one; the picture gives the hint instead.
  const pf::PictureRef p = control().GetPicture();
  return p ? QSize(p->PixelWidth(), p->PixelHeight()) : QSize(32, 32);
}

void PictureWidget::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  detail::FollowHost(this, *form_);
}

void PictureWidget::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  detail::FollowHost(this, *form_);
}

void PictureWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  detail::FollowHost(this, *form_);
  given_ = size();
  // Skipped when the control already has this size, as after the resize in FollowControl, so that
  // a size it chose is not sent back to it.
  if (surface_->PixelWidth() != width() || surface_->PixelHeight() != height())
    surface_->SetPixelBounds(0, 0, width(), height());
  // The outline is made last in the constructor, so an event that comes earlier finds a null
  // pointer here and in childEvent.
  if (outline_) outline_->setGeometry(rect());
}

// Counterpart of the Enabled step in OnPropertyChanged. Each side acts only while the two states
// differ, which ends the echo once they agree.
void PictureWidget::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // A disabled widget (or one in a disabled window) is a disabled control,
  // as the code that uic writes sets Enabled through QWidget::setEnabled.
  if (e->type() == QEvent::EnabledChange && isEnabled() != controlEnabled()) setValue("Enabled", isEnabled());
}

void PictureWidget::childEvent(QChildEvent* e) {
  QWidget::childEvent(e);
  // The outline stays above the control's pixels, whenever these come.
  if (outline_ && e->child() != outline_ && (e->added() || e->polished())) outline_->raise();
}

void PictureWidget::OnPropertyChanged(std::string_view name) {
  // However the control's Enabled changed (a setter, a script, late binding),
  // the widget follows at once, so that Qt's own state agrees with it.
  if (name == "Enabled" && isEnabled() != controlEnabled()) setEnabled(controlEnabled());
  const QByteArray key(name.data(), static_cast<qsizetype>(name.size()));
  const QMetaObject* mo = metaObject();
  // A colour has two Qt properties, so a change of MaskColor signals MaskColorChanged and
  // MaskColorSystemChanged. For Stretch there is no StretchSystem, the index is -1 and the second
  // pass does nothing.
  for (const QByteArray& n : {key, key + "System"}) {
    const int i = mo->indexOfProperty(n.constData());
    if (i >= 0 && mo->property(i).hasNotifySignal()) mo->property(i).notifySignal().invoke(this);
  }
  // What the change did to the size (AutoSize) shows once the control has
  // redrawn, after the notification.
  if (!followPending_) {
    // Further changes before the event loop runs share this one queued call. Qt discards it if the
    // widget, its context object, is destroyed first.
    followPending_ = true;
    QMetaObject::invokeMethod(this, [this] { FollowControl(); }, Qt::QueuedConnection);
  }
}

void PictureWidget::FollowControl() {
  // Cleared first, so that a change reported during the steps below can queue another pass.
  followPending_ = false;
  const QSize own(surface_->PixelWidth(), surface_->PixelHeight());
  // With given_ at 32 by 32 and a control that grew to 100 by 50, the widget is resized to 100 by
  // 50. Updating given_ beforehand keeps a second pass from resizing again.
  if (!own.isEmpty() && own != given_) {  // the control sized itself
    given_ = own;
    resize(own);
  }
  updateGeometry();
  outline_->setVisible(mode_ == Mode::Design && Empty());
  update();
}

bool PictureWidget::Empty() const {
  // What the form editor's canvas shows: the picture of a control without
  // the pointer over it.
  xp::xpPicture& c = control();
  // With AllPicturesSame off and the control disabled, only PictureDis counts: a control that has
  // just Picture set is then empty and gets the outline.
  if (!xp::IsTrue(c.GetAllPicturesSame()) && !xp::IsTrue(c.GetEnabled())) return !c.GetPictureDis();
  return !c.GetPicture();
}

// Turns an event's name and argument list into the typed signal. A name without a signal of its
// own still goes out through controlEvent.
void PictureWidget::Raised(const QString& name, const QVariantList& a) {
  // These read an argument by position and give 0 or an invalid QVariant when the list is shorter,
  // so a missing argument does not index past its end.
  auto i = [&a](qsizetype k) { return k < a.size() ? a[k].toInt() : 0; };
  auto f = [&a](qsizetype k) { return k < a.size() ? a[k].toFloat() : 0.0f; };
  auto d = [&a](qsizetype k) { return k < a.size() ? a[k] : QVariant(); };
  if (name == "Click") emit clicked();
  else if (name == "MouseDown") emit mouseDown(i(0), i(1), f(2), f(3));
  else if (name == "MouseMove") emit mouseMove(i(0), i(1), f(2), f(3));
  else if (name == "MouseUp") emit mouseUp(i(0), i(1), f(2), f(3));
  else if (name == "MouseEnter") emit mouseEnter();
  else if (name == "MouseLeave") emit mouseLeave();
  else if (name == "OLECompleteDrag") emit oleCompleteDrag(i(0));
  else if (name == "OLEDragDrop") emit oleDragDrop(d(0), i(1), i(2), i(3), f(4), f(5));
  else if (name == "OLEDragOver") emit oleDragOver(d(0), i(1), i(2), i(3), f(4), f(5), i(6));
  else if (name == "OLEGiveFeedback") emit oleGiveFeedback(i(0), d(1).toBool());
  else if (name == "OLESetData") emit oleSetData(d(0), i(1));
  else if (name == "OLEStartDrag") emit oleStartDrag(d(0), i(1));
  emit controlEvent(name, a);
}

}  // namespace ombrix
