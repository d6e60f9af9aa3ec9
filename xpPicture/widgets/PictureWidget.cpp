// SPDX-License-Identifier: MIT
#include "xpPicture/widgets/PictureWidget.h"

#include <QResizeEvent>
#include <QtGlobal>

#include "xpPicture/control/PropertyRows.h"
#include "xpPicture/control/xpPicture.h"
#include "xpPicture/media/MultiMedia.h"
#include "xpPicture/platform/runtime/Errors.h"
#include "xpPicture/widgets/Support.h"

namespace ombrix {

namespace pf = xp::platform;
using xp::PropertyKind;
using xp::PropertyRow;
using xp::rt::Variant;

namespace {

bool IsColor(const PropertyRow& row) { return row.member.type == "OLE_COLOR"; }

// A row's value as the Qt property has it.
QVariant RowToQt(const PropertyRow& row, const Variant& v) {
  switch (row.kind) {
    case PropertyKind::Boolean: return v.ToBoolean() != xp::False;
    case PropertyKind::Integer:
    case PropertyKind::Long: {
      const int32_t n = v.ToLong();
      return IsColor(row) ? detail::ColorToQt(n) : QVariant(static_cast<int>(n));
    }
    case PropertyKind::String: return QString::fromStdString(v.ToString());
    case PropertyKind::Picture: return detail::ImageOf(pf::AsPicture(v));
    default: return detail::ToQt(v);
  }
}

// A Qt value as the row takes it; false when it cannot be one.
bool RowFromQt(const PropertyRow& row, const QVariant& q, Variant* v) {
  bool ok = true;
  switch (row.kind) {
    case PropertyKind::Boolean: *v = Variant::FromBoolean(q.toBool() ? xp::True : xp::False); return true;
    case PropertyKind::Integer: {
      const int n = q.toInt(&ok);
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
    case PropertyKind::Picture:
      if (!q.isNull() && !q.canConvert<QImage>()) return false;
      *v = Variant(xp::rt::ObjectRef(detail::PictureOf(q.value<QImage>())));
      return true;
    default: return false;
  }
}

}  // namespace

PictureWidget::PictureWidget(QWidget* parent) : PictureWidget(Mode::Run, parent) {}

PictureWidget::PictureWidget(Mode mode, QWidget* parent) : QWidget(parent), mode_(mode) {
  detail::EnsureDesktop();
  form_ = std::make_shared<pf::Form>("PictureWidget");
  form_->SetScaleMode(pf::vbPixels);
  form_->SetUserMode(mode == Mode::Design ? xp::False : xp::True);
  surface_ = std::dynamic_pointer_cast<pf::UserControl>(form_->AddControl(xp::xpPicture::kClassName, "xpPicture1"));
  form_->SetEventSink([this](pf::Control* from, std::string_view event, xp::rt::Args args) {
    if (from != surface_.get()) return;  // the form's own events
    Raised(QString::fromUtf8(event.data(), static_cast<qsizetype>(event.size())), detail::ToQt(args));
  });
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::StrongFocus);
  const QSize initial(surface_->PixelWidth(), surface_->PixelHeight());
  resize(initial.isEmpty() ? QSize(32, 32) : initial);
  surface_->SetPixelBounds(0, 0, width(), height());
  detail::HostForm(this, *form_);
}

PictureWidget::~PictureWidget() {
  detail::UnhostForm(*form_);
  form_->SetEventSink({});
  form_->Remove(surface_);
  surface_.reset();
  form_.reset();
}

xp::xpPicture& PictureWidget::control() const { return static_cast<xp::xpPicture&>(*surface_->Code()); }
pf::UserControl& PictureWidget::surface() const { return *surface_; }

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
  Variant v;
  if (!row || !row->put || !RowFromQt(*row, value, &v)) return false;
  try {
    row->put(control(), v);
  } catch (const xp::rt::RuntimeError& e) {
    qWarning("PictureWidget: %s: %s", qPrintable(name), e.what());
    return false;
  }
  updateGeometry();
  update();
  return true;
}

bool PictureWidget::loadPng(const QString& path, bool useAlpha, bool useTransparency) {
  std::string file = path.toStdString();
  xp::Boolean alpha = useAlpha ? xp::True : xp::False, trans = useTransparency ? xp::True : xp::False;
  const bool ok = control().LoadPNG(file, alpha, trans) != xp::False;
  updateGeometry();
  return ok;
}

void PictureWidget::colorReplace(const QColor& find, const QColor& replace) {
  int32_t f = 0, r = 0;
  if (!detail::ColorFromQt(find, &f) || !detail::ColorFromQt(replace, &r)) return;
  control().ColorReplace(f, r);
}

QColor PictureWidget::point(int x, int y) {
  Variant vx(static_cast<float>(x)), vy(static_cast<float>(y));
  const int32_t c = control().Point(vx, vy);
  if (c < 0) return {};
  return detail::ColorToQt(c).value<QColor>();
}

std::shared_ptr<xp::MultiMedia> PictureWidget::multiMedia() { return control().GetMultiMedia(); }

QSize PictureWidget::sizeHint() const {
  // The control sizes itself to its picture when AutoSize is set.
  if (autoSize()) return QSize(surface_->PixelWidth(), surface_->PixelHeight());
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
  surface_->SetPixelBounds(0, 0, width(), height());
}

void PictureWidget::Raised(const QString& name, const QVariantList& a) {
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
