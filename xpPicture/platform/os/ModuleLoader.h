#pragma once
// Modules of the library: libraries beside libOmbrixPicture that it loads
// the first time their part is used (media: clips and sounds; fonts: text),
// so that a program pays only for what it uses. Each module exports one
// function that returns its table of functions, whose first member is its
// version.
#include <cstdint>
#include <mutex>

namespace xp::platform {

// The table of the module `file` (a file name in the library's folder, opened
// by its absolute path, never searched for), from its function `entry`; null
// when the module is missing or of another version, after one line on
// standard error that names the module and says what does not work without it.
const void* LoadModule(const char* file, const char* entry, uint32_t version, const char* without) noexcept;

// The same, loaded on the first call only: one table of type Table per process.
template <class Table>
const Table* LoadModuleOnce(const char* file, const char* entry, uint32_t version, const char* without) noexcept {
  static std::once_flag once;
  static const Table* table = nullptr;
  try {
    std::call_once(once, [&] { table = static_cast<const Table*>(LoadModule(file, entry, version, without)); });
  } catch (...) {
    return nullptr;
  }
  return table;
}

}  // namespace xp::platform
