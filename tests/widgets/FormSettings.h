#pragma once
// What the two picture controls of forms/state.ui are set to, every Qt
// property as one line of text (a picture as its size and a hash of its
// pixels): the test and the program that uic built print the same lines for
// the same widget state.
#include <QColor>
#include <QImage>
#include <QMetaProperty>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include "xpPicture/widgets/PictureWidget.h"

namespace widgetstest {

inline ombrix::PictureWidget* Control(QWidget* top, const char* name) {
  return top->findChild<ombrix::PictureWidget*>(name);
}

inline QStringList Settings(QWidget* top) {
  QStringList out;
  for (const char* name : {"xpPicture1", "xpPicture2"}) {
    ombrix::PictureWidget* w = Control(top, name);
    if (!w) return {QString("no ") + name};
    const QMetaObject* mo = w->metaObject();
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
      const QMetaProperty p = mo->property(i);
      const QVariant v = p.read(w);
      QString text;
      if (v.typeId() == QMetaType::QPixmap) {
        const QImage img = v.value<QPixmap>().toImage().convertToFormat(QImage::Format_RGB32);
        text = QString("%1x%2:%3").arg(img.width()).arg(img.height()).arg(qHashBits(img.constBits(), img.sizeInBytes()));
      } else if (p.isEnumType()) {
        text = p.enumerator().valueToKey(v.toInt());
      } else if (v.typeId() == QMetaType::QColor) {
        text = v.value<QColor>().name();
      } else {
        text = v.toString();
      }
      out << QString("%1.%2=%3").arg(name, p.name(), text);
    }
  }
  return out;
}

}  // namespace widgetstest
