#include "xpPicture/platform/os/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "xpPicture/platform/os/Files.h"
#include "xpPicture/platform/runtime/CreateObject.h"
#include "xpPicture/platform/runtime/Text.h"

namespace xp::platform {
namespace {

namespace fs = std::filesystem;

using rt::Lower;

const char* RootName(HKEY root) {
  switch (root) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    default: return nullptr;
  }
}

std::string TrimSlashes(std::string_view s) { return std::string(rt::Trim(s, "\\")); }

struct Value {
  std::string name;  // as written; compared without case
  uint32_t type = REG_NONE;
  std::vector<uint8_t> data;
};

// One line of the file: a section header, a value, or text kept verbatim
// (comments, blank and damaged lines).
struct Line {
  enum Kind { kSection, kValue, kRaw } kind;
  std::string section;  // full key path of the section this line belongs to
  Value value;
  std::string raw;

  // A value line of that name in that key (both without case).
  bool IsValue(std::string_view key, std::string_view name) const {
    return kind == kValue && rt::IEquals(section, key) && rt::IEquals(value.name, name);
  }
};

// The section is the key itself or one of its subkeys (without case).
bool InTree(std::string_view section, std::string_view key) {
  return section.size() >= key.size() && rt::IEquals(section.substr(0, key.size()), key) &&
         (section.size() == key.size() || section[key.size()] == '\\');
}

std::string Escape(const std::vector<uint8_t>& bytes) {
  std::string out;
  for (uint8_t b : bytes) {
    if (b == '"' || b == '\\') { out += '\\'; out += static_cast<char>(b); }
    else if (b < 0x20 || b == 0x7F) {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      out += buf;
    } else out += static_cast<char>(b);
  }
  return out;
}

bool Unescape(const std::string& s, size_t& i, std::vector<uint8_t>& out) {
  // s[i] is the opening quote
  if (i >= s.size() || s[i] != '"') return false;
  ++i;
  while (i < s.size() && s[i] != '"') {
    if (s[i] == '\\') {
      if (i + 1 >= s.size()) return false;
      char c = s[i + 1];
      if (c == 'x') {
        if (i + 3 >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i + 2])) ||
            !std::isxdigit(static_cast<unsigned char>(s[i + 3])))
          return false;
        out.push_back(static_cast<uint8_t>(std::stoi(s.substr(i + 2, 2), nullptr, 16)));
        i += 4;
      } else if (c == '"' || c == '\\') {
        out.push_back(static_cast<uint8_t>(c));
        i += 2;
      } else return false;
    } else out.push_back(static_cast<uint8_t>(s[i++]));
  }
  if (i >= s.size()) return false;
  ++i;
  return true;
}

bool ParseValueLine(const std::string& line, Value& v) {
  size_t i = 0;
  std::vector<uint8_t> name;
  if (!Unescape(line, i, name)) return false;
  v.name.assign(name.begin(), name.end());
  if (i >= line.size() || line[i] != '=') return false;
  std::string rest = line.substr(i + 1);
  auto colon = rest.find(':');
  if (colon == std::string::npos) return false;
  const std::string kind = rest.substr(0, colon);
  const std::string body = rest.substr(colon + 1);
  v.data.clear();
  if (kind == "sz" || kind == "expand_sz") {
    v.type = kind == "sz" ? REG_SZ : REG_EXPAND_SZ;
    size_t j = 0;
    if (!Unescape(body, j, v.data) || j != body.size()) return false;
    v.data.push_back(0);
    return true;
  }
  if (kind == "dword") {
    if (body.size() != 8) return false;
    for (char c : body)
      if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    uint32_t d = static_cast<uint32_t>(std::stoul(body, nullptr, 16));
    v.type = REG_DWORD;
    for (int k = 0; k < 4; ++k) v.data.push_back(static_cast<uint8_t>(d >> (8 * k)));
    return true;
  }
  // hex(N):aabbcc
  if (kind.size() > 5 && kind.rfind("hex(", 0) == 0 && kind.back() == ')') {
    char* end = nullptr;
    unsigned long long t = std::strtoull(kind.c_str() + 4, &end, 10);
    if (end != kind.c_str() + kind.size() - 1 || !std::isdigit(static_cast<unsigned char>(kind[4])) ||
        t > 0xFFFFFFFFull)
      return false;
    if (body.size() % 2) return false;
    for (size_t k = 0; k < body.size(); k += 2) {
      if (!std::isxdigit(static_cast<unsigned char>(body[k])) || !std::isxdigit(static_cast<unsigned char>(body[k + 1])))
        return false;
      v.data.push_back(static_cast<uint8_t>(std::stoi(body.substr(k, 2), nullptr, 16)));
    }
    v.type = static_cast<uint32_t>(t);
    return true;
  }
  return false;
}

std::string FormatValueLine(const Value& v) {
  std::string name = "\"" + Escape(std::vector<uint8_t>(v.name.begin(), v.name.end())) + "\"=";
  if ((v.type == REG_SZ || v.type == REG_EXPAND_SZ) && !v.data.empty() && v.data.back() == 0) {
    std::vector<uint8_t> text(v.data.begin(), v.data.end() - 1);
    if (std::find(text.begin(), text.end(), uint8_t{0}) == text.end())
      return name + (v.type == REG_SZ ? "sz:\"" : "expand_sz:\"") + Escape(text) + "\"";
  }
  if (v.type == REG_DWORD && v.data.size() == 4) {
    uint32_t d = 0;
    for (int k = 0; k < 4; ++k) d |= static_cast<uint32_t>(v.data[k]) << (8 * k);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", d);
    return name + "dword:" + buf;
  }
  std::string out = name + "hex(" + std::to_string(v.type) + "):";
  for (uint8_t b : v.data) {
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02X", b);
    out += buf;
  }
  return out;
}

struct Store {
  std::vector<Line> lines;

  // False when the file exists but cannot be read: the store then reads as
  // empty, and writers refuse, so that a rewrite cannot lose what it holds.
  bool Load() {
    lines.clear();
    std::string text;
    switch (ReadRegularFile(RegistryFilePath(), text)) {
      case FileFault::kNone: break;
      case FileFault::kNotFound:
      case FileFault::kPathNotFound: return true;
      default: return false;
    }
    std::string section;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      at = end + 1;
      // A damaged line is kept with its own line end: "[K]\r\r" rewritten as
      // "[K]\r" would read as a key header.
      Line l{Line::kRaw, section, {}, line};
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
        section = line.substr(1, line.size() - 2);
        l = Line{Line::kSection, section, {}, line};
      } else if (!line.empty() && line.front() == '"' && !section.empty()) {
        Value v;
        if (ParseValueLine(line, v)) l = Line{Line::kValue, section, std::move(v), line};
      }
      lines.push_back(std::move(l));
    }
    return true;
  }

  long Save() const {
    const std::string path = RegistryFilePath();
    std::error_code ec;
    fs::path p(path);
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    std::string text;
    for (const auto& l : lines) {
      if (l.kind == Line::kSection) text += "[" + l.section + "]\n";
      else if (l.kind == Line::kValue) text += FormatValueLine(l.value) + "\n";
      else text += l.raw + "\n";
    }
    // The new file keeps the permissions the user gave the old one.
    ReplacementFile out;
    if (out.Open(path) != FileFault::kNone) return ERROR_ACCESS_DENIED;
    if (out.Write(text) != FileFault::kNone || out.Commit() != FileFault::kNone) return ERROR_WRITE_FAULT;
    return ERROR_SUCCESS;
  }

  bool KeyExists(const std::string& key) const {
    for (const auto& l : lines)
      if (l.kind == Line::kSection && InTree(l.section, key)) return true;
    return false;
  }

  // The last readable value of that name in the key wins, as a later line overrides.
  const Value* Find(const std::string& key, const std::string& name) const {
    const Value* found = nullptr;
    for (const auto& l : lines)
      if (l.IsValue(key, name)) found = &l.value;
    return found;
  }
};

std::mutex g_mutex;

// Writers of other processes wait for each other, so that no change is lost
// between one's read and another's rewrite. Without a lock file (a folder
// that cannot be written) the rewrite fails anyway.
class FileLock {
 public:
  FileLock() {
    const std::string store = RegistryFilePath();
    if (store.empty()) return;  // no store: every write is refused
    const std::string path = store + ".lock";
    std::error_code ec;
    fs::path p(path);
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ >= 0)
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};
std::map<HKEY, std::string> g_open;  // handle -> full key path
HKEY g_next = 1;

std::string FullPath(HKEY root, const std::string& subkey) {
  if (const char* r = RootName(root)) {
    std::string s = TrimSlashes(subkey);
    return s.empty() ? r : std::string(r) + "\\" + s;
  }
  auto it = g_open.find(root);
  if (it == g_open.end()) return "";
  std::string s = TrimSlashes(subkey);
  return s.empty() ? it->second : it->second + "\\" + s;
}

}  // namespace

bool IsStorableName(std::string_view name) {
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
}

std::string RegistryFilePath() {
  // Only absolute paths: a relative one would take the store (and the
  // libraries it names) from whatever folder the process works in.
  const auto absolute = [](const char* name) -> const char* {
    const char* v = std::getenv(name);
    return v && v[0] == '/' ? v : nullptr;
  };
  if (const char* p = absolute("OMBRIX_REGISTRY")) return p;
  if (const char* x = absolute("XDG_CONFIG_HOME")) return std::string(x) + "/Ombrix/registry.txt";
  if (const char* h = absolute("HOME")) return std::string(h) + "/.config/Ombrix/registry.txt";
  return "";
}

long RegOpenKeyExA(HKEY root, const std::string& subkey, uint32_t, uint32_t, HKEY* result) {
  std::lock_guard lock(g_mutex);
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = 0;
  const std::string path = FullPath(root, subkey);
  if (path.empty()) return ERROR_INVALID_HANDLE;
  Store s;
  s.Load();
  if (RootName(root) && TrimSlashes(subkey).empty()) {
    // the root keys always exist
  } else if (!s.KeyExists(path)) {
    return ERROR_FILE_NOT_FOUND;
  }
  *result = g_next++;
  g_open[*result] = path;
  return ERROR_SUCCESS;
}

long RegCreateKeyExA(HKEY root, const std::string& subkey, HKEY* result) {
  std::lock_guard lock(g_mutex);
  FileLock fileLock;
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = 0;
  if (!IsStorableName(subkey)) return ERROR_INVALID_PARAMETER;
  const std::string path = FullPath(root, subkey);
  if (path.empty()) return ERROR_INVALID_HANDLE;
  Store s;
  const bool loaded = s.Load();
  if (!s.KeyExists(path)) {
    if (!loaded) return ERROR_ACCESS_DENIED;
    s.lines.push_back(Line{Line::kSection, path, {}, ""});
    if (long rc = s.Save(); rc != ERROR_SUCCESS) return rc;
  }
  *result = g_next++;
  g_open[*result] = path;
  return ERROR_SUCCESS;
}

long RegQueryValueExA(HKEY key, const std::string& valueName, uint32_t* type, uint8_t* data, uint32_t* cbData) {
  std::lock_guard lock(g_mutex);
  auto it = g_open.find(key);
  if (it == g_open.end()) return ERROR_INVALID_HANDLE;
  Store s;
  s.Load();
  const Value* v = s.Find(it->second, valueName);
  if (!v) return ERROR_FILE_NOT_FOUND;
  if (type) *type = v->type;
  if (!cbData) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  const uint32_t need = static_cast<uint32_t>(v->data.size());
  if (data && *cbData < need) {
    *cbData = need;
    return ERROR_MORE_DATA;
  }
  if (data && need) std::memcpy(data, v->data.data(), need);
  *cbData = need;
  return ERROR_SUCCESS;
}

long RegSetValueExA(HKEY key, const std::string& valueName, uint32_t type, const uint8_t* data, uint32_t cbData) {
  std::lock_guard lock(g_mutex);
  FileLock fileLock;
  auto it = g_open.find(key);
  if (it == g_open.end()) return ERROR_INVALID_HANDLE;
  if (!data && cbData) return ERROR_INVALID_PARAMETER;
  if (!IsStorableName(valueName)) return ERROR_INVALID_PARAMETER;
  Store s;
  if (!s.Load()) return ERROR_ACCESS_DENIED;
  Value v{valueName, type, data ? std::vector<uint8_t>(data, data + cbData) : std::vector<uint8_t>()};
  const std::string& path = it->second;
  // Replace every readable line of that value; append under the key's header otherwise.
  bool replaced = false;
  for (auto l = s.lines.begin(); l != s.lines.end();) {
    if (l->IsValue(path, valueName)) {
      if (!replaced) {
        l->value = v;
        replaced = true;
        ++l;
      } else l = s.lines.erase(l);
    } else ++l;
  }
  if (!replaced) {
    size_t insert = s.lines.size();
    bool inSection = false;
    for (size_t i = 0; i < s.lines.size(); ++i) {
      if (s.lines[i].kind == Line::kSection) {
        if (inSection) { insert = i; break; }
        inSection = rt::IEquals(s.lines[i].section, path);
      }
    }
    if (!inSection && insert == s.lines.size()) {
      // no header yet for this key
      bool has = false;
      for (const auto& l : s.lines) has = has || (l.kind == Line::kSection && rt::IEquals(l.section, path));
      if (!has) s.lines.push_back(Line{Line::kSection, path, {}, ""});
      insert = s.lines.size();
    }
    s.lines.insert(s.lines.begin() + static_cast<long>(insert), Line{Line::kValue, path, v, ""});
  }
  return s.Save();
}

long RegDeleteValueA(HKEY key, const std::string& valueName) {
  std::lock_guard lock(g_mutex);
  FileLock fileLock;
  auto it = g_open.find(key);
  if (it == g_open.end()) return ERROR_INVALID_HANDLE;
  Store s;
  if (!s.Load()) return ERROR_ACCESS_DENIED;
  bool found = false;
  for (auto l = s.lines.begin(); l != s.lines.end();) {
    if (l->IsValue(it->second, valueName)) {
      l = s.lines.erase(l);
      found = true;
    } else ++l;
  }
  if (!found) return ERROR_FILE_NOT_FOUND;
  return s.Save();
}

long RegDeleteTreeA(HKEY root, const std::string& subkey) {
  std::lock_guard lock(g_mutex);
  FileLock fileLock;
  const std::string path = FullPath(root, subkey);
  if (path.empty()) return ERROR_INVALID_HANDLE;
  Store s;
  if (!s.Load()) return ERROR_ACCESS_DENIED;
  if (!s.KeyExists(path)) return ERROR_FILE_NOT_FOUND;
  std::erase_if(s.lines, [&](const Line& l) { return l.kind != Line::kRaw && InTree(l.section, path); });
  return s.Save();
}

long RegCloseKey(HKEY key) {
  std::lock_guard lock(g_mutex);
  return g_open.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

std::optional<std::string> ReadRegistryString(HKEY root, const std::string& subkey, const std::string& name) {
  HKEY k = 0;
  if (RegOpenKeyExA(root, subkey, 0, 0x20019, &k) != ERROR_SUCCESS) return std::nullopt;
  uint32_t type = 0, size = 0;
  std::optional<std::string> result;
  if (RegQueryValueExA(k, name, &type, nullptr, &size) == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
    std::vector<uint8_t> buf(size);
    if (RegQueryValueExA(k, name, &type, buf.data(), &size) == ERROR_SUCCESS) {
      auto end = std::find(buf.begin(), buf.begin() + size, uint8_t{0});
      result = std::string(buf.begin(), end);
    }
  }
  RegCloseKey(k);
  return result;
}

long WriteRegistryString(HKEY root, const std::string& subkey, const std::string& name, const std::string& value,
                         uint32_t type) {
  HKEY k = 0;
  if (long rc = RegCreateKeyExA(root, subkey, &k); rc != ERROR_SUCCESS) return rc;
  std::vector<uint8_t> data(value.begin(), value.end());
  data.push_back(0);
  long rc = RegSetValueExA(k, name, type, data.data(), static_cast<uint32_t>(data.size()));
  RegCloseKey(k);
  return rc;
}

long WriteRegistryDword(HKEY root, const std::string& subkey, const std::string& name, uint32_t value) {
  HKEY k = 0;
  if (long rc = RegCreateKeyExA(root, subkey, &k); rc != ERROR_SUCCESS) return rc;
  uint8_t data[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                     static_cast<uint8_t>(value >> 24)};
  long rc = RegSetValueExA(k, name, REG_DWORD, data, 4);
  RegCloseKey(k);
  return rc;
}

bool ParseKeyPath(const std::string& path, HKEY& root, std::string& subkey) {
  auto slash = path.find('\\');
  std::string head = Lower(path.substr(0, slash));
  subkey = slash == std::string::npos ? "" : TrimSlashes(path.substr(slash + 1));
  if (head == "hkcu" || head == "hkey_current_user") root = HKEY_CURRENT_USER;
  else if (head == "hklm" || head == "hkey_local_machine") root = HKEY_LOCAL_MACHINE;
  else if (head == "hkcr" || head == "hkey_classes_root") root = HKEY_CLASSES_ROOT;
  else return false;
  return true;
}

namespace {

// A registration that names a library no one else could have changed: its
// real path, or empty after one line on standard error (once per library,
// class and reason) that says why it is not loaded.
std::string TrustedServer(std::string_view progid, const std::string& path) {
  std::string real;
  const std::string why = WhyNotLoadable(path, real);
  if (why.empty()) return real;
  static std::set<std::string> told;
  if (told.insert(std::string(progid) + '\0' + path + '\0' + why).second)
    std::fprintf(stderr, "OmbrixPicture: the library %s of the class %.*s is not loaded: %s\n", path.c_str(),
                 static_cast<int>(progid.size()), progid.data(), why.c_str());
  return "";
}

// CreateObject finds the servers it does not know in the store: only
// libraries that no one else could have changed, by their real path.
[[maybe_unused]] const bool g_serverLookupSet = [] {
  rt::SetServerPathLookup([](std::string_view progid) -> std::optional<std::string> {
    const auto path = ReadRegistryString(HKEY_CURRENT_USER, rt::ServerKey(progid), "");
    if (!path || path->empty()) return std::nullopt;
    return TrustedServer(progid, *path);
  });
  return true;
}();

}  // namespace

}  // namespace xp::platform
