/*
 * Joins the platform layer to Qt: it starts the desktop, places a form's window in a host widget,
 * and converts pictures, colours and Variants both ways or outward. Hosting passes through
 * FollowHost, which brings the form's size and visibility into line with the widget and can be
 * called again after each change. Pictures cross as 32-bit pixels whose top byte is clear on the
 * Surface side and opaque on the QImage side. ToQt uses ImageOf for picture objects, so event
 * arguments follow the same pixel rule.
 */
#include "xpPicture/widgets/Support.h"

#include <QColor>
#include <QStringList>
#include <QWidget>
#include <QtGlobal>

#include <string>
#include <vector>

#include "xpPicture/platform/desktop/DataObject.h"
#include "xpPicture/platform/desktop/Window.h"
#include "xpPicture/platform/qt/QtDesktop.h"
#include "xpPicture/png/Mix.h"
#include "xpPicture/widgets/Accessible.h"

namespace ombrix::detail {

namespace pf = xp::platform;

// Accessibility is installed on each call, even if the desktop already runs. A failed start is not
// remembered here, so the next call tries again.
bool EnsureDesktop() {
  InstallAccessibility();
  if (pf::qt::DesktopRunning()) return true;
  std::string why;
  if (pf::qt::StartDesktop(&why)) return true;
  qWarning("OmbrixPicture: the desktop did not start: %s", why.c_str());
  return false;
}

void HostForm(QWidget* host, pf::Form& form) {
  pf::qt::HostWindow(form.hWnd(), host);
  FollowHost(host, form);
  ShowsForm(form, host);
}

// Takes HostForm's steps back in reverse: the form is unlinked from the widget while its window is
// still hosted.
void UnhostForm(pf::Form& form) {
  ShowsForm(form, nullptr);
  pf::qt::HostWindow(form.hWnd(), nullptr);
}

void FollowHost(QWidget* host, pf::Form& form) {
  const QSize size = host->size();
  // Sizing comes before showing, so a form that appears already fits its host. Equal sizes are
  // skipped, which makes repeated calls harmless.
  if (form.ClientPixelWidth() != size.width() || form.ClientPixelHeight() != size.height())
    form.SetClientPixels(size.width(), size.height());
  // isVisible is also false while a parent of the host is hidden, so the form hides then too.
  const bool shown = host->isVisible();
  if (shown && !form.Visible()) form.Show();
  else if (!shown && form.Visible()) form.Hide();
}

QImage ImageOf(const pf::PictureRef& picture) {
  if (!picture) return {};
  const pf::Surface& s = picture->Pixels();
  QImage image(s.width, s.height, QImage::Format_RGB32);
  for (int32_t y = 0; y < s.height; ++y) {
    const uint32_t* in = s.Row(y);
    auto* out = reinterpret_cast<uint32_t*>(image.scanLine(y));
    // RGB32 expects an opaque top byte: 0x00102030 becomes 0xFF102030.
    for (int32_t x = 0; x < s.width; ++x) out[x] = in[x] | 0xFF000000u;
  }
  return image;
}

pf::PictureRef PictureOf(const QImage& image, uint32_t background) {
  if (image.isNull()) return nullptr;
  const bool alpha = image.hasAlphaChannel();
  const QImage in = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  pf::Surface s(in.width(), in.height());
  // One row of mixed pixels, three bytes each, reused for all rows; it stays empty without alpha,
  // where `background` plays no part.
  std::vector<uint8_t> mixed(alpha ? static_cast<size_t>(3 * in.width() + 4) : 0);
  for (int32_t y = 0; y < s.height; ++y) {
    uint32_t* out = s.Row(y);
    if (!alpha) {
      const auto* row = reinterpret_cast<const uint32_t*>(in.constScanLine(y));
      for (int32_t x = 0; x < s.width; ++x) out[x] = row[x] & 0x00FFFFFFu;
      continue;
    }
    // ARGB32 lies in memory as blue, green, red, alpha: the decoder's order.
    xp::MixOverColour(in.constScanLine(y), s.width, background, mixed.data());
    // Blue comes first in the mixed row: pixel 2 takes bytes 6, 7 and 8 as blue, green and red.
    for (int32_t x = 0; x < s.width; ++x)
      out[x] = uint32_t{mixed[3 * x]} | (uint32_t{mixed[3 * x + 1]} << 8) | (uint32_t{mixed[3 * x + 2]} << 16);
  }
  return pf::PictureFromSurface(std::move(s));
}

QColor ColorOf(int32_t oleColor) {
  const pf::COLORREF c = pf::TranslateOleColor(static_cast<pf::OLE_COLOR>(oleColor));
  // A COLORREF holds red in its low byte, the reverse of a Surface pixel: 0x000000FF is pure red.
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

int SystemIndexOf(int32_t oleColor) {
  const auto c = static_cast<uint32_t>(oleColor);
  // The top bit marks a system colour: 0x80000005 gives 5, 0x00FF0000 gives -1.
  return (c & 0x80000000u) ? static_cast<int>(c & 0x7FFFFFFFu) : -1;
}

bool ColorFromQt(const QVariant& value, int32_t* oleColor) {
  if (value.typeId() == QMetaType::QColor) {
    const QColor c = value.value<QColor>();
    if (!c.isValid()) return false;
    *oleColor = static_cast<int32_t>(static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
                                     (static_cast<uint32_t>(c.blue()) << 16));
    return true;
  }
  bool ok = false;
  const qlonglong n = value.toLongLong(&ok);
  // The range admits both spellings of a system colour: 2147483653 and -2147483643 store the same
  // bits, 0x80000005.
  if (!ok || n < INT32_MIN || n > UINT32_MAX) return false;
  *oleColor = static_cast<int32_t>(static_cast<uint32_t>(n));
  return true;
}

QVariant ToQt(const xp::rt::Variant& v) {
  switch (v.Type()) {
    case xp::rt::vbEmpty:
    case xp::rt::vbNull:
    case xp::rt::vbError:
      return {};
    case xp::rt::vbBoolean:
      return v.ToBoolean() != xp::False;
    case xp::rt::vbInteger:
    case xp::rt::vbLong:
    case xp::rt::vbByte:
      return static_cast<int>(v.ToLong());
    case xp::rt::vbSingle:
    case xp::rt::vbDouble:
      return v.ToDouble();
    case xp::rt::vbString:
      return QString::fromStdString(v.ToString());
    case xp::rt::vbObject: {
      const xp::rt::ObjectRef o = v.ToObject();
      if (const pf::PictureRef p = pf::AsPicture(o)) return ImageOf(p);
      if (auto data = std::dynamic_pointer_cast<pf::DataObject>(o)) {
        // The file list is tried before text, so data holding both arrives as a QStringList;
        // "a\nb\n" gives two entries.
        if (data->GetFormat(pf::vbCFFiles))
          return QString::fromStdString(data->GetData(pf::vbCFFiles).ToString()).split('\n', Qt::SkipEmptyParts);
        if (data->GetFormat(pf::vbCFText)) return QString::fromStdString(data->GetData(pf::vbCFText).ToString());
      }
      return {};
    }
    default:
      return QString::fromStdString(v.ToString());
  }
}

QVariantList ToQt(xp::rt::Args args) {
  QVariantList list;
  for (const xp::rt::Variant& a : args) list.push_back(ToQt(a));
  return list;
}

}  // namespace ombrix::detail
