#pragma once
// The data object of OLE drag and drop: data by clipboard format, and the
// notification that carries it to a window.
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "xpPicture/platform/runtime/Object.h"

namespace xp::platform {

// Clipboard formats as the host names them.
inline constexpr int16_t vbCFText = 1;
inline constexpr int16_t vbCFBitmap = 2;
inline constexpr int16_t vbCFDIB = 8;
inline constexpr int16_t vbCFFiles = 15;

class DataObject : public rt::Object {
 public:
  static constexpr int32_t kDispIdClear = 1;
  static constexpr int32_t kDispIdGetData = 2;
  static constexpr int32_t kDispIdGetFormat = 3;
  static constexpr int32_t kDispIdSetData = 4;

  void Clear() { data_.clear(); }
  // GetData of a missing format raises 461 (format not found).
  rt::Variant GetData(int16_t format) const;
  bool GetFormat(int16_t format) const { return data_.count(format) != 0; }
  void SetData(const rt::Variant& value, int16_t format);

  std::string_view ClassName() const override { return "DataObject"; }
  std::span<const rt::MemberInfo> Members() const override;
  rt::Variant Invoke(int32_t dispid, uint16_t kind, rt::Args args) override;

 private:
  std::map<int16_t, rt::Variant> data_;
};
using DataObjectRef = std::shared_ptr<DataObject>;

// The six OLE notifications of a drop target or drag source.
enum class OleEvent { CompleteDrag, DragDrop, DragOver, GiveFeedback, SetData, StartDrag };

// Sent with WM_OLENOTIFY. `args` are the notification's parameters in the
// order of the event (Data first where it has one); the receiver writes its
// by-reference results back into them. `x`, `y` are client pixels of the window.
struct OleNotification {
  OleEvent event;
  std::vector<rt::Variant> args;
  int32_t x = 0;
  int32_t y = 0;
};

}  // namespace xp::platform
