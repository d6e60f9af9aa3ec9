// clsPNG: the library's own picture builder.
#include "xpPicture/png/PictureBuilder.h"

namespace xp {
namespace {

// Until the bitmap procedures are in place every drawing call fails with error 51.
class UnavailableBuilder final : public PictureBuilder {
 public:
  [[noreturn]] static void Fail() { rt::Raise(rt::errInternal); }
  rt::ByteArray InitColorTable_Grey(int16_t, Boolean) override { Fail(); }
  void InitColorTable_1(int16_t) override { Fail(); }
  void InitColorTable_1Palette(rt::ByteArray&) override { Fail(); }
  void InitColorTable_4(rt::ByteArray&) override { Fail(); }
  void InitColorTable_8(rt::ByteArray&) override { Fail(); }
  void CreateBitmap_1(rt::ByteArray&, int32_t, int32_t, int16_t, int32_t) override { Fail(); }
  void CreateBitmap_4(rt::ByteArray&, int32_t, int32_t, int16_t, int32_t) override { Fail(); }
  void CreateBitmap_8(rt::ByteArray&, int32_t, int32_t, int16_t, int32_t) override { Fail(); }
  void CreateBitmap_24(rt::ByteArray&, int32_t, int32_t, int16_t, int16_t) override { Fail(); }
  void DrawBitmap(int32_t, int32_t, const rt::ObjectRef&, int16_t, int32_t, int32_t, Boolean) override { Fail(); }
  int32_t TwipsPerPixelX() override { return 15; }
  int32_t TwipsPerPixelY() override { return 15; }
  void CaptureBackground(int32_t, int32_t, int32_t, int32_t, int32_t, rt::ByteArray&) override { Fail(); }
};

}  // namespace

std::shared_ptr<PictureBuilder> DefaultPictureBuilder() { return std::make_shared<UnavailableBuilder>(); }

}  // namespace xp
