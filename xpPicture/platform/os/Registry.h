#pragma once
// The per-user settings store in the shape of the registry functions.
// Backed by a text file: $OMBRIX_REGISTRY, else $XDG_CONFIG_HOME/Ombrix/registry.txt
// (or $HOME/.config/Ombrix/registry.txt), each only when it is an absolute
// path. Without any of them there is no store: it reads as empty and every
// write is refused. Every call reads the file anew; a
// damaged line reads as missing and is kept as it is when the file is rewritten.
// The file holds a header line per key and a line per value:
//   [HKEY_CURRENT_USER\Software\Ombrix]
//   "ErrorLog"=sz:"/home/me/logs"
//   "Path"=expand_sz:"%HOME%/x"
//   "Count"=dword:FFFFFFFE
//   "Blob"=hex(3):0102FF
// Texts escape '"' and '\' with a backslash and control bytes as \xNN.
// Key paths and value names hold no control characters (a line break in a
// key path would start a section of its own): RegCreateKeyExA and
// RegSetValueExA refuse them with ERROR_INVALID_PARAMETER, so that what is
// written reads back as the same key and value.
// Writers replace the file in one rename, one process at a time: each takes
// a lock file beside the store (STORE.lock, which must be the user's own) and waits for it while other writers keep
// changing the store, but at most 5 s without a change and 60 s in all;
// otherwise the write fails with ERROR_LOCK_FAILED and nothing is written.
// A file that does not change is read once, however many calls read it; a
// store larger than 64 MiB reads as unreadable (empty, and never rewritten).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xp::platform {

using HKEY = uint32_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

inline constexpr uint32_t REG_NONE = 0;
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_EXPAND_SZ = 2;
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;

inline constexpr long ERROR_SUCCESS = 0;
inline constexpr long ERROR_FILE_NOT_FOUND = 2;
inline constexpr long ERROR_ACCESS_DENIED = 5;
inline constexpr long ERROR_INVALID_HANDLE = 6;
inline constexpr long ERROR_INVALID_PARAMETER = 87;
inline constexpr long ERROR_MORE_DATA = 234;
inline constexpr long ERROR_WRITE_FAULT = 29;
inline constexpr long ERROR_DISK_FULL = 112;
inline constexpr long ERROR_LOCK_FAILED = 167;

// A key path or value name the store keeps: no byte below 0x20 and no 0x7F.
bool IsStorableName(std::string_view name);

// The file behind the store; empty when there is none (no absolute
// OMBRIX_REGISTRY, XDG_CONFIG_HOME or HOME).
std::string RegistryFilePath();

long RegOpenKeyExA(HKEY root, const std::string& subkey, uint32_t options, uint32_t samDesired, HKEY* result);
long RegCreateKeyExA(HKEY root, const std::string& subkey, HKEY* result);
// `data` may be null to ask for the size; `*cbData` is the buffer size in and the data size out.
long RegQueryValueExA(HKEY key, const std::string& valueName, uint32_t* type, uint8_t* data, uint32_t* cbData);
long RegSetValueExA(HKEY key, const std::string& valueName, uint32_t type, const uint8_t* data, uint32_t cbData);
long RegDeleteValueA(HKEY key, const std::string& valueName);
// Removes the key with all its subkeys and values.
long RegDeleteTreeA(HKEY root, const std::string& subkey);
long RegCloseKey(HKEY key);

// What the last write of this thread that failed ran into, as a sentence
// for a message ("the settings store ... stays locked by another process
// ...", "cannot write ...: no space left on device").
std::string RegistryProblem();

// Conveniences over the calls above; each reads and writes the store once.
std::optional<std::string> ReadRegistryString(HKEY root, const std::string& subkey, const std::string& name);
long WriteRegistryString(HKEY root, const std::string& subkey, const std::string& name, const std::string& value,
                         uint32_t type = REG_SZ);
long WriteRegistryDword(HKEY root, const std::string& subkey, const std::string& name, uint32_t value);

// "HKCU\Software\Ombrix" or "HKEY_CURRENT_USER\Software\Ombrix" into root and subkey.
bool ParseKeyPath(const std::string& path, HKEY& root, std::string& subkey);

}  // namespace xp::platform
