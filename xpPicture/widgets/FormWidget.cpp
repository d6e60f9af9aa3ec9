/*
 * Shows a form loaded from a file inside a Qt widget and passes the events of its controls on as
 * one signal. A load reads the file, drops the form shown before, connects the new one and hosts
 * it. From then on the show, hide and resize events are handed to the host code, so that the form
 * follows the widget. Without a form these handlers only call their base class.
 */
#include "xpPicture/widgets/FormWidget.h"

#include "xpPicture/platform/framework/FormFile.h"
#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/widgets/Support.h"

namespace ombrix {

namespace pf = xp::platform;

FormWidget::FormWidget(QWidget* parent) : QWidget(parent) {
  detail::EnsureDesktop();
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::StrongFocus);
}

FormWidget::FormWidget(const QString& path, QWidget* parent) : FormWidget(parent) {
  QString error;
  if (!load(path, &error)) qWarning("FormWidget: %s: %s", qPrintable(path), qPrintable(error));
}

FormWidget::~FormWidget() { Drop(); }

void FormWidget::Drop() {
  if (!form_) return;
  detail::UnhostForm(*form_);
  // The sink captures this widget, so it is cleared before the reference goes: a form that someone
  // else still holds must not call back into it.
  form_->SetEventSink({});
  form_.reset();
}

bool FormWidget::load(const QString& path, QString* error) {
  pf::FormRef form;
  try {
    form = pf::LoadForm(path.toStdString());
  } catch (const pf::FormFileError& e) {
    if (error) *error = QString::fromStdString(e.what());
    return false;
  }
  // The old form goes only once the new one has been read, so a failed load leaves it untouched.
  Drop();
  form_ = std::move(form);
  natural_ = QSize(form_->ClientPixelWidth(), form_->ClientPixelHeight());
  form_->SetEventSink([this](pf::Control* c, std::string_view event, xp::rt::Args args) {
    emit controlEvent(c ? QString::fromStdString(c->Name()) : QString(),
                      QString::fromUtf8(event.data(), static_cast<qsizetype>(event.size())), detail::ToQt(args));
  });
  resize(natural_);
  updateGeometry();
  detail::HostForm(this, *form_);
  return true;
}

QStringList FormWidget::controlNames() const {
  QStringList names;
  if (form_)
    for (const pf::ControlRef& c : form_->Controls()) names.push_back(QString::fromStdString(c->Name()));
  return names;
}

QSize FormWidget::sizeHint() const { return natural_.isEmpty() ? QSize(320, 240) : natural_; }

void FormWidget::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (form_) detail::FollowHost(this, *form_);
}

void FormWidget::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  if (form_) detail::FollowHost(this, *form_);
}

void FormWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (form_) detail::FollowHost(this, *form_);
}

}  // namespace ombrix
