// SPDX-License-Identifier: MIT
// Device contexts, bitmaps, brushes and their handle table.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "xpPicture/platform/gdi/GdiInternal.h"

namespace xp::platform {
namespace {

// Holds either finished pixels or a waiting DIB; Table::Realise turns the second into the first.
// `selectedInto` is the memory context holding the bitmap, 0 when none does, and blocks both
// deletion and a second selection.
struct BitmapObj {
  SurfaceRef pixels;  // null while `dib` waits to be decoded
  bool mono = false;
  HDC selectedInto = 0;
  gdi::PendingDibRef dib;
};

struct BrushObj {
  COLORREF color = 0;
};

// The kind decides where drawing lands: in the selected bitmap, in a surface given by the caller,
// or in the one shared screen surface.
enum class DcKind { kMemory, kSurface, kScreen };

// `surface` and `bitmap` are alternatives chosen by `kind`. Colours and brush belong to the
// context, so two contexts on the same pixels can differ in them.
struct DcObj {
  DcKind kind = DcKind::kMemory;
  SurfaceRef surface;  // kSurface only
  HBITMAP bitmap = 0;  // kMemory only
  HBRUSH brush = 0;
  COLORREF bk = 0xFFFFFF;
  COLORREF text = 0;
  SurfaceUseHook beforeUse;  // kSurface only
  SurfaceSolid solid;        // kSurface only
};

// Stock objects are shared, never counted and never deleted.
// Their handles lie above the system colour brushes (index + 1) of FillRect.
constexpr HBITMAP kStockBitmap = 0x40;  // 1 x 1 monochrome
constexpr HBRUSH kStockBrush = 0x41;    // white
// Starts above the stock handles and the system colour brushes, so a number in FillRect or
// SelectObject cannot mean two things.
constexpr uint32_t kFirstHandle = 0x100;

// All state behind the handles. The methods do not lock: callers take `lock` first, and since it
// is not recursive, a function holding it must not call another that takes it.
struct Table {
  std::mutex lock;
  uint32_t next = kFirstHandle;
  std::unordered_map<uint32_t, BitmapObj> bitmaps;
  std::unordered_map<uint32_t, BrushObj> brushes;
  std::unordered_map<uint32_t, DcObj> dcs;
  // The context behind handle 0. It is not in `dcs`, so DeleteDC and ReleaseDC refuse it, and code
  // that walks `dcs` has to check it separately.
  DcObj screenDc{DcKind::kScreen, {}, 0, kStockBrush, 0xFFFFFF, 0, {}, {}};
  // Null until first drawn on or set from outside; screenWidth and screenHeight give the size
  // until then.
  SurfaceRef screen;
  SurfaceRef stockPixels = std::make_shared<Surface>(1, 1, 0);
  WindowSurfaceResolver resolver;

  // One counter serves bitmaps, brushes and contexts. SelectObject and DeleteObject rely on this
  // to tell from the number alone which map an object is in. Deleting an object does not free its
  // number for reuse.
  uint32_t NewHandle() { return next++; }
  DcObj* Dc(HDC hdc) {
    if (hdc == 0) return &screenDc;
    auto it = dcs.find(hdc);
    return it == dcs.end() ? nullptr : &it->second;
  }
  int32_t screenWidth = 1024, screenHeight = 768;
  // Made when first drawn on: a program that never draws on the screen has no pixels of it.
  SurfaceRef ScreenPixels() {
    if (!screen) screen = std::make_shared<Surface>(screenWidth, screenHeight, 0);
    return screen;
  }
  // The bitmap behind a handle, the stock one included.
  bool Bitmap(HBITMAP h, SurfaceRef& pixels, bool& mono) {
    if (h == kStockBitmap) {
      pixels = stockPixels;
      mono = true;
      return true;
    }
    auto it = bitmaps.find(h);
    if (it == bitmaps.end()) return false;
    // Must come before the pixels are copied out, because they are null while a DIB waits.
    if (it->second.dib) Realise(it->second);
    pixels = it->second.pixels;
    mono = it->second.mono;
    return true;
  }
  // A context about to be read or drawn into asks its owner first, which may give it other pixels.
  static void BeforeUse(DcObj& dc, const SurfaceUse& use) {
    // The hook runs with the table locked, so it must not call functions here that take the lock.
    // A null result keeps the present surface.
    if (dc.kind != DcKind::kSurface || !dc.beforeUse) return;
    if (SurfaceRef other = dc.beforeUse(use)) dc.surface = std::move(other);
  }
  // Pixels and format of what a context draws into.
  bool Target(const DcObj& dc, SurfaceRef& pixels, bool& mono) {
    switch (dc.kind) {
      case DcKind::kScreen:
        pixels = ScreenPixels();
        mono = false;
        return true;
      case DcKind::kSurface:
        pixels = dc.surface;
        mono = false;
        return pixels != nullptr;
      case DcKind::kMemory:
        return Bitmap(dc.bitmap, pixels, mono);
    }
    return false;
  }
  // An unknown handle counts as white, the colour of the stock brush, so callers need no failure
  // path.
  COLORREF BrushColor(HBRUSH h) {
    if (h == kStockBrush) return 0xFFFFFF;
    auto it = brushes.find(h);
    return it == brushes.end() ? 0xFFFFFF : it->second.color;
  }
  HBITMAP AddBitmap(SurfaceRef pixels, bool mono, gdi::PendingDibRef dib = {}) {
    const HBITMAP h = NewHandle();
    bitmaps.emplace(h, BitmapObj{std::move(pixels), mono, 0, std::move(dib)});
    return h;
  }
  // The first use of a bitmap's pixels decodes its DIB (rows given back by their one copy are black).
  static void Realise(BitmapObj& b) {
    const gdi::PendingDib& dib = *b.dib;
    // A negative biHeight marks a DIB stored top row first; its size is the absolute value.
    const int32_t height = dib.header.biHeight < 0 ? -dib.header.biHeight : dib.header.biHeight;
    if (dib.drawn) {
      b.pixels = std::make_shared<Surface>(dib.header.biWidth, height, 0);
      b.dib.reset();
      return;
    }
    // The loop below writes the full width of each row, so there is no need to fill the surface
    // beforehand.
    auto pixels = std::make_shared<Surface>(dib.header.biWidth, height, Surface::kUnfilled);
    for (int32_t r = 0; r < height; ++r)
      gdi::DecodeDibRow(dib.header.biBitCount, dib.lut, gdi::DibRow(dib.header, dib.bits.data(), r), 0,
                        dib.header.biWidth, pixels->Row(r));
    b.pixels = std::move(pixels);
    // Released last, because `dib` refers to the object this pointer holds.
    b.dib.reset();
  }
};

// Built on first use, which C++ makes safe between threads and independent of the order in which
// other globals are built.
Table& T() {
  static Table table;
  return table;
}

// Kept outside the table so that counting does not need the lock.
std::atomic<int32_t> g_pictures{0};

// A DC's background or text colour; CLR_INVALID for no DC.
COLORREF DcColor(HDC hdc, COLORREF DcObj::*color) {
  Table& t = T();
  std::lock_guard g(t.lock);
  DcObj* dc = t.Dc(hdc);
  return dc ? dc->*color : CLR_INVALID;
}

// Sets one of them; the old colour, or CLR_INVALID for no DC.
COLORREF SetDcColor(HDC hdc, COLORREF DcObj::*color, COLORREF value) {
  Table& t = T();
  std::lock_guard g(t.lock);
  DcObj* dc = t.Dc(hdc);
  if (!dc) return CLR_INVALID;
  return std::exchange(dc->*color, value);
}

bool SizeOk(int32_t w, int32_t h) {
  // Multiplied in 64 bits: 65536 x 65536 is 4294967296, which does not fit in int32_t.
  return w > 0 && h > 0 && int64_t{w} * int64_t{h} <= gdi::kMaxPixels;
}

// XP blue (Luna) scheme, COLOR_SCROLLBAR to COLOR_MENUBAR, as COLORREF.
constexpr COLORREF Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }
// The position is the COLOR_ index, so the order must not change. Entry 1, Rgb(0, 78, 152), is
// stored as 0x00984E00, with red in the lowest byte.
constexpr COLORREF kSysColors[] = {
    Rgb(212, 208, 200), Rgb(0, 78, 152),    Rgb(0, 84, 227),    Rgb(122, 150, 223), Rgb(255, 255, 255),
    Rgb(255, 255, 255), Rgb(0, 0, 0),       Rgb(0, 0, 0),       Rgb(0, 0, 0),       Rgb(255, 255, 255),
    Rgb(212, 208, 200), Rgb(212, 208, 200), Rgb(128, 128, 128), Rgb(49, 106, 197),  Rgb(255, 255, 255),
    Rgb(236, 233, 216), Rgb(172, 168, 153), Rgb(172, 168, 153), Rgb(0, 0, 0),       Rgb(216, 228, 248),
    Rgb(255, 255, 255), Rgb(113, 111, 100), Rgb(241, 239, 226), Rgb(0, 0, 0),       Rgb(255, 255, 225),
    Rgb(181, 181, 181), Rgb(0, 0, 128),     Rgb(61, 149, 255),  Rgb(157, 185, 235), Rgb(49, 106, 197),
    Rgb(236, 233, 216)};

}  // namespace

namespace gdi {

// Takes a snapshot of what drawing needs, so callers can work after the lock is released. The
// shared reference in view.pixels keeps the surface alive even if the context is deleted
// meanwhile.
bool ViewOf(HDC hdc, DcView& view, const SurfaceUse& use) {
  Table& t = T();
  std::lock_guard g(t.lock);
  DcObj* dc = t.Dc(hdc);
  if (!dc) return false;
  // Before Target, since the hook may replace the surface that Target returns.
  t.BeforeUse(*dc, use);
  if (!t.Target(*dc, view.pixels, view.mono)) return false;
  view.bk = dc->bk;
  view.text = dc->text;
  view.brush = t.BrushColor(dc->brush);
  return true;
}

// Answers without making anything: the screen's pixels are not allocated, a waiting DIB is not
// decoded and the owner's hook is not run.
bool DcSize(HDC hdc, int32_t& width, int32_t& height) {
  Table& t = T();
  std::lock_guard g(t.lock);
  DcObj* dc = t.Dc(hdc);
  if (!dc) return false;
  switch (dc->kind) {
    case DcKind::kScreen:
      width = t.screen ? t.screen->width : t.screenWidth;
      height = t.screen ? t.screen->height : t.screenHeight;
      return true;
    case DcKind::kSurface:
      if (!dc->surface) return false;
      width = dc->surface->width;
      height = dc->surface->height;
      return true;
    case DcKind::kMemory: {
      if (dc->bitmap == kStockBitmap) {
        width = height = 1;
        return true;
      }
      auto it = t.bitmaps.find(dc->bitmap);
      if (it == t.bitmaps.end()) return false;
      // `pixels` is still null here, so the size comes from the header; a biHeight of -16 gives
      // 16.
      if (it->second.dib) {
        const BITMAPINFOHEADER& h = it->second.dib->header;
        width = h.biWidth;
        height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
      } else {
        width = it->second.pixels->width;
        height = it->second.pixels->height;
      }
      return true;
    }
  }
  return false;
}

bool DcSolid(HDC hdc, uint32_t& pixel) {
  Table& t = T();
  std::lock_guard g(t.lock);
  DcObj* dc = t.Dc(hdc);
  // The tests run left to right, so the owner's callback is called only when it is set and the
  // context has a surface. It runs with the table locked, like the beforeUse hook.
  return dc && dc->kind == DcKind::kSurface && dc->surface && dc->solid && dc->solid(pixel);
}

void CountPicture(int delta) noexcept { g_pictures.fetch_add(delta, std::memory_order_relaxed); }

// Does no size check of its own; the public creation functions call SizeOk first.
HBITMAP NewBitmap(SurfaceRef pixels, bool mono) {
  Table& t = T();
  std::lock_guard g(t.lock);
  return t.AddBitmap(std::move(pixels), mono);
}
// Enters the bitmap without pixels. They are made when Table::Bitmap is first asked for them.
HBITMAP NewPendingBitmap(PendingDibRef dib) {
  Table& t = T();
  std::lock_guard g(t.lock);
  return t.AddBitmap(nullptr, false, std::move(dib));
}
// Lets a caller reach the DIB without decoding it. Null for a bitmap already decoded, for the
// stock bitmap and for contexts that are not memory contexts. The returned reference stays valid
// after the bitmap drops its own.
PendingDibRef PendingDibOf(HDC hdc) {
  Table& t = T();
  std::lock_guard g(t.lock);
  DcObj* dc = t.Dc(hdc);
  if (!dc || dc->kind != DcKind::kMemory) return nullptr;
  auto it = t.bitmaps.find(dc->bitmap);
  return it == t.bitmaps.end() ? nullptr : it->second.dib;
}
bool BitmapPixels(HBITMAP h, SurfaceRef& pixels, bool& mono) {
  Table& t = T();
  std::lock_guard g(t.lock);
  return t.Bitmap(h, pixels, mono);
}
bool DcIsMono(HDC hdc, bool& mono) {
  Table& t = T();
  std::lock_guard g(t.lock);
  DcObj* dc = t.Dc(hdc);
  if (!dc) return false;
  // The format alone: neither the screen's pixels nor a waiting DIB's are made for it.
  switch (dc->kind) {
    case DcKind::kScreen: mono = false; return true;
    case DcKind::kSurface: mono = false; return dc->surface != nullptr;
    case DcKind::kMemory:
      // The stock bitmap is not in the map, so it needs its own answer.
      if (dc->bitmap == kStockBitmap) {
        mono = true;
        return true;
      }
      if (auto it = t.bitmaps.find(dc->bitmap); it != t.bitmaps.end()) {
        mono = it->second.mono;
        return true;
      }
      return false;
  }
  return false;
}

}  // namespace gdi

void SetScreenSurface(SurfaceRef surface) {
  Table& t = T();
  std::lock_guard g(t.lock);
  // Passing null makes the next use create a black surface of the set size.
  t.screen = std::move(surface);
}

void SetScreenSize(int32_t width, int32_t height) {
  Table& t = T();
  std::lock_guard g(t.lock);
  // The old surface goes, and its content with it; the next use makes one of the new size. Whoever
  // still holds the old surface keeps it unchanged.
  t.screen.reset();
  t.screenWidth = std::max(0, width);
  t.screenHeight = std::max(0, height);
}

SurfaceRef ScreenSurface() {
  Table& t = T();
  std::lock_guard g(t.lock);
  return t.ScreenPixels();
}

HDC CreateCompatibleDC(HDC hdc) {
  Table& t = T();
  std::lock_guard g(t.lock);
  // `hdc` is only checked. The new context starts the same whichever context is passed, with the 1
  // x 1 monochrome bitmap selected, as on Windows.
  if (!t.Dc(hdc)) return 0;
  const HDC h = t.NewHandle();
  t.dcs.emplace(h, DcObj{DcKind::kMemory, {}, kStockBitmap, kStockBrush, 0xFFFFFF, 0, {}, {}});
  return h;
}

HDC CreateSurfaceDC(SurfaceRef surface, SurfaceUseHook beforeUse, SurfaceSolid solid) {
  if (!surface) return 0;
  Table& t = T();
  std::lock_guard g(t.lock);
  const HDC h = t.NewHandle();
  t.dcs.emplace(h, DcObj{DcKind::kSurface, std::move(surface), 0, kStockBrush, 0xFFFFFF, 0, std::move(beforeUse),
                         std::move(solid)});
  return h;
}

// Swaps the pixels under a live context, leaving its colours, brush and hooks as they were.
bool SetDCSurface(HDC hdc, SurfaceRef surface) {
  Table& t = T();
  std::lock_guard g(t.lock);
  DcObj* dc = t.Dc(hdc);
  if (!dc || dc->kind != DcKind::kSurface || !surface) return false;
  dc->surface = std::move(surface);
  return true;
}

BOOL DeleteDC(HDC hdc) {
  Table& t = T();
  std::lock_guard g(t.lock);
  auto it = t.dcs.find(hdc);
  if (it == t.dcs.end()) return 0;
  // Frees the selected bitmap so that it can be selected elsewhere or deleted. The stock bitmap
  // and the 0 of other kinds are not found, and nothing needs clearing.
  if (auto b = t.bitmaps.find(it->second.bitmap); b != t.bitmaps.end()) b->second.selectedInto = 0;
  t.dcs.erase(it);
  return 1;
}

void SetWindowSurfaceResolver(WindowSurfaceResolver resolver) {
  Table& t = T();
  std::lock_guard g(t.lock);
  t.resolver = std::move(resolver);
}

HDC GetDC(HWND hwnd) {
  if (hwnd == 0) {
    Table& t = T();
    std::lock_guard g(t.lock);
    const HDC h = t.NewHandle();
    // Each call gives a context with its own colours and brush, unlike handle 0, whose state is
    // shared by its users. The pixels are the same.
    t.dcs.emplace(h, DcObj{DcKind::kScreen, {}, 0, kStockBrush, 0xFFFFFF, 0, {}, {}});
    return h;
  }
  WindowSurfaceResolver resolver;
  {
    Table& t = T();
    std::lock_guard g(t.lock);
    // Copied out so that the resolver runs without the lock; CreateSurfaceDC takes it again
    // afterwards, and turns a null surface into 0.
    resolver = t.resolver;
  }
  if (!resolver) return 0;
  return CreateSurfaceDC(resolver(hwnd));
}

int32_t ReleaseDC(HWND, HDC hdc) {
  Table& t = T();
  std::lock_guard g(t.lock);
  auto it = t.dcs.find(hdc);
  // Memory contexts must go through DeleteDC, which also clears their bitmap's selectedInto.
  if (it == t.dcs.end() || it->second.kind == DcKind::kMemory) return 0;
  t.dcs.erase(it);
  return 1;
}

SurfaceRef DCSurface(HDC hdc) {
  Table& t = T();
  std::lock_guard g(t.lock);
  DcObj* dc = t.Dc(hdc);
  // Whoever takes the pixels may draw into them.
  if (dc) t.BeforeUse(*dc, SurfaceUse{true, {}});
  SurfaceRef pixels;
  bool mono = false;
  if (!dc || !t.Target(*dc, pixels, mono)) return nullptr;
  return pixels;
}

// Returns the object that was selected, which callers put back before deleting their own. Zero
// means that nothing changed.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
  Table& t = T();
  std::lock_guard g(t.lock);
  DcObj* dc = t.Dc(hdc);
  if (!dc) return 0;
  if (obj == kStockBrush || t.brushes.count(obj)) {
    const HBRUSH previous = dc->brush;
    dc->brush = obj;
    return previous;
  }
  if (obj != kStockBitmap && !t.bitmaps.count(obj)) return 0;
  // Only memory contexts hold a bitmap, and a bitmap sits in one context at a time.
  if (dc->kind != DcKind::kMemory) return 0;
  const HBITMAP previous = dc->bitmap;
  // Must come before the selectedInto test, which would refuse a bitmap already in this same
  // context.
  if (obj == previous) return previous;
  if (obj != kStockBitmap) {
    BitmapObj& b = t.bitmaps[obj];
    // Refuses before anything is changed, so the context keeps its old bitmap.
    if (b.selectedInto != 0) return 0;
    b.selectedInto = hdc;
  }
  if (auto p = t.bitmaps.find(previous); p != t.bitmaps.end()) p->second.selectedInto = 0;
  dc->bitmap = obj;
  return previous;
}

BOOL DeleteObject(HGDIOBJ obj) {
  Table& t = T();
  std::lock_guard g(t.lock);
  // Reports success without deleting, so callers need not tell stock objects from their own.
  if (obj == kStockBitmap || obj == kStockBrush) return 1;
  if (auto b = t.bitmaps.find(obj); b != t.bitmaps.end()) {
    if (b->second.selectedInto != 0) return 0;  // still selected: Windows refuses too
    t.bitmaps.erase(b);
    return 1;
  }
  if (auto b = t.brushes.find(obj); b != t.brushes.end()) {
    // A brush may be in several contexts at once and keeps no record of them, so each context has
    // to be looked at.
    for (const auto& [h, dc] : t.dcs)
      if (dc.brush == obj) return 0;
    if (t.screenDc.brush == obj) return 0;
    t.brushes.erase(b);
    return 1;
  }
  return 0;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) { return SetDcColor(hdc, &DcObj::bk, color); }
COLORREF GetBkColor(HDC hdc) { return DcColor(hdc, &DcObj::bk); }
COLORREF SetTextColor(HDC hdc, COLORREF color) { return SetDcColor(hdc, &DcObj::text, color); }
COLORREF GetTextColor(HDC hdc) { return DcColor(hdc, &DcObj::text); }

HBITMAP CreateCompatibleBitmap(HDC hdc, int32_t width, int32_t height) {
  bool mono = false;
  if (!gdi::DcIsMono(hdc, mono)) return 0;
  // As on Windows, an empty size gives the stock 1 x 1 bitmap. A negative one fails in SizeOk.
  if (width == 0 || height == 0) return kStockBitmap;
  if (!SizeOk(width, height)) return 0;
  // Takes the format of the context's target. A fresh memory context holds the monochrome stock
  // bitmap, so asking with it gives a monochrome bitmap; pass the source context to get colour.
  return gdi::NewBitmap(std::make_shared<Surface>(width, height, 0), mono);
}

HBITMAP CreateColorBitmap(int32_t width, int32_t height) {
  if (!SizeOk(width, height)) return 0;
  return gdi::NewBitmap(std::make_shared<Surface>(width, height, 0), false);
}

HBITMAP CreateMonochromeBitmap(int32_t width, int32_t height) {
  if (!SizeOk(width, height)) return 0;
  return gdi::NewBitmap(std::make_shared<Surface>(width, height, 0), true);
}

SurfaceRef BitmapSurface(HBITMAP bitmap) {
  SurfaceRef pixels;
  bool mono = false;
  return gdi::BitmapPixels(bitmap, pixels, mono) ? pixels : nullptr;
}

// Goes through BitmapPixels, so a waiting DIB is decoded here, unlike in DcSize.
bool BitmapSize(HBITMAP bitmap, int32_t& width, int32_t& height) {
  SurfaceRef pixels;
  bool mono = false;
  if (!gdi::BitmapPixels(bitmap, pixels, mono)) return false;
  width = pixels->width;
  height = pixels->height;
  return true;
}

bool IsMonochrome(HBITMAP bitmap) {
  SurfaceRef pixels;
  bool mono = false;
  return gdi::BitmapPixels(bitmap, pixels, mono) && mono;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  Table& t = T();
  std::lock_guard g(t.lock);
  const HBRUSH h = t.NewHandle();
  // Drops the top byte, leaving a plain colour: 0x02FF0000 is kept as 0x00FF0000.
  t.brushes.emplace(h, BrushObj{color & 0x00FFFFFF});
  return h;
}

int32_t FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  if (!rect) return 0;
  COLORREF color = 0;
  gdi::DcView view;
  {
    Table& t = T();
    std::lock_guard g(t.lock);
    // Small values are system colours as index + 1, so that 0 can mean no brush. Brush 16 gives
    // entry 15, the button face (236, 233, 216).
    if (brush >= 1 && brush <= static_cast<HBRUSH>(std::size(kSysColors))) {
      color = kSysColors[brush - 1];
    } else if (brush == kStockBrush || t.brushes.count(brush)) {
      color = t.BrushColor(brush);
    } else {
      return 0;
    }
  }
  // The block above has ended and released the lock, which ViewOf takes itself.
  if (!gdi::ViewOf(hdc, view, true)) return 0;
  view.pixels->FillClipped(rect->left, rect->top, rect->right, rect->bottom, gdi::PixelOn(view, color));
  return 1;
}

COLORREF GetPixel(HDC hdc, int32_t x, int32_t y) {
  gdi::DcView view;
  if (!gdi::ViewOf(hdc, view)) return CLR_INVALID;
  const Surface& s = *view.pixels;
  if (x < 0 || y < 0 || x >= s.width || y >= s.height) return CLR_INVALID;
  return ColorRefFromPixel(s.Row(y)[x]);
}

COLORREF SetPixel(HDC hdc, int32_t x, int32_t y, COLORREF color) {
  gdi::DcView view;
  if (!gdi::ViewOf(hdc, view, true)) return CLR_INVALID;
  Surface& s = *view.pixels;
  if (x < 0 || y < 0 || x >= s.width || y >= s.height) return CLR_INVALID;
  const uint32_t pixel = gdi::PixelOn(view, color);
  s.Row(y)[x] = pixel;
  // Converted back from the stored pixel, so the caller learns what was written rather than what
  // was asked for.
  return ColorRefFromPixel(pixel);
}

COLORREF GetSysColor(int32_t index) {
  // Out of range gives 0, which is also black, so the result does not show the error.
  if (index < 0 || index >= static_cast<int32_t>(std::size(kSysColors))) return 0;
  return kSysColors[index];
}

COLORREF TranslateOleColor(OLE_COLOR color) {
  // The high bit marks a system colour with its index in the low byte: 0x8000000F gives entry 15,
  // while 0x800000FF is past the table and gives 0.
  if (color & 0x80000000u) return GetSysColor(static_cast<int32_t>(color & 0xFF));
  return color & 0x00FFFFFF;
}

namespace {
// 15 twips per pixel is 96 dots per inch, at 1440 twips to the inch. One value serves both axes.
std::atomic<int32_t> g_twipsPerPixel{15};
}  // namespace

int32_t TwipsPerPixelX() { return g_twipsPerPixel.load(std::memory_order_relaxed); }
int32_t TwipsPerPixelY() { return g_twipsPerPixel.load(std::memory_order_relaxed); }
// At least 1, because GetDeviceCaps divides by it.
void SetScreenTwipsPerPixel(int32_t twips) { g_twipsPerPixel.store(std::max(1, twips), std::memory_order_relaxed); }

int32_t GetDeviceCaps(HDC hdc, int32_t index) {
  // The format alone: no pixels are made for it.
  bool mono = false;
  if (!gdi::DcIsMono(hdc, mono)) return 0;
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
      // 15 twips give 96 and 12 give 120; other values round down.
      return 1440 / TwipsPerPixelX();
    case BITSPIXEL:
      return mono ? 1 : 32;
    default:
      return 0;
  }
}


// Contexts from GetDC count until released. The stock objects and the context behind handle 0 are
// not in the maps and do not count.
GdiObjectCounts LiveGdiObjects() {
  Table& t = T();
  std::lock_guard g(t.lock);
  return {static_cast<int32_t>(t.dcs.size()), static_cast<int32_t>(t.bitmaps.size()),
          static_cast<int32_t>(t.brushes.size()), g_pictures.load(std::memory_order_relaxed)};
}

}  // namespace xp::platform
