// SPDX-License-Identifier: MIT
#pragma once
/// @file
/// FormWidget: a form file shown inside a Qt widget, every control of it
/// live, with one signal for the events of all of them.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QWidget>

#include <memory>

namespace xp::platform {
class Form;
}

namespace ombrix {

/// A saved form (FormFile.h, `ombrix script`'s save) as a QWidget.
class FormWidget : public QWidget {
  Q_OBJECT

 public:
  /// An empty widget; load() shows a form.
  explicit FormWidget(QWidget* parent = nullptr);
  /// Loads the file at once (see load).
  explicit FormWidget(const QString& path, QWidget* parent = nullptr);
  /// Unloads the form.
  ~FormWidget() override;

  /// Replaces what is shown with the form of the file. False, with the
  /// reason in `error` (the faulty line of a damaged file), when it cannot
  /// be read; what was shown stays then.
  bool load(const QString& path, QString* error = nullptr);
  /// The form, null before a file was loaded.
  xp::platform::Form* form() const noexcept { return form_.get(); }
  /// The names of the form's controls in the order of the file.
  QStringList controlNames() const;

  /// The form's own size.
  QSize sizeHint() const override;

 signals:
  /// An event of one of the form's controls (an empty name: the form's own).
  void controlEvent(const QString& control, const QString& event, const QVariantList& args);

 protected:
  /// @cond INTERNAL
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  /// @endcond

 private:
  void Drop();

  std::shared_ptr<xp::platform::Form> form_;
  QSize natural_;
};

}  // namespace ombrix
