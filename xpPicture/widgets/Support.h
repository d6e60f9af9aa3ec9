#pragma once
// What PictureWidget and FormWidget share: the desktop started on first use,
// a form shown inside a widget, and values crossing between the control's
// Variants and Qt's types. Not part of the widgets' interface.
#include <QImage>
#include <QVariant>

#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/gdi/Picture.h"
#include "xpPicture/platform/runtime/Variant.h"

class QWidget;

namespace ombrix::detail {

// Starts the Qt desktop in the running application unless it runs; false
// (with a warning) when there is no display for it.
bool EnsureDesktop();

// A form shown inside `host`: it keeps the host's place and size and is
// visible while the host is. Unhost before the host or the form goes.
void HostForm(QWidget* host, xp::platform::Form& form);
void UnhostForm(xp::platform::Form& form);
// The host was shown, hidden or sized.
void FollowHost(QWidget* host, xp::platform::Form& form);

QImage ImageOf(const xp::platform::PictureRef& picture);
// A null image gives none. An image with an alpha channel is mixed with the
// colour `background` (a COLORREF) as the PNG decoder mixes one, so that it
// is see-through where the image is once that colour is the mask colour.
xp::platform::PictureRef PictureOf(const QImage& image, uint32_t background = 0);

// An OLE colour as the colour it shows (a system colour resolved).
QColor ColorOf(int32_t oleColor);
// The system colour index of an OLE colour, -1 for a plain colour.
int SystemIndexOf(int32_t oleColor);
// A QColor, or a number taken as an OLE colour; false for anything else.
bool ColorFromQt(const QVariant& value, int32_t* oleColor);

// An event argument or result: numbers, strings, Booleans as bool, a
// picture as QImage, a data object as its file list or text.
QVariant ToQt(const xp::rt::Variant& value);
QVariantList ToQt(xp::rt::Args args);

}  // namespace ombrix::detail
