// SPDX-License-Identifier: MIT
#include "xpPicture/platform/os/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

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

// The section is the key itself or one of its subkeys (without case).
bool InTree(std::string_view section, std::string_view key) {
  return section.size() >= key.size() && rt::IEquals(section.substr(0, key.size()), key) &&
         (section.size() == key.size() || section[key.size()] == '\\');
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two hex digits at s[i], or -1.
int HexByte(std::string_view s, size_t i) {
  if (i + 1 >= s.size()) return -1;
  const int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

std::string Escape(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (b == '"' || b == '\\') { out += '\\'; out += c; }
    else if (b < 0x20 || b == 0x7F) {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      out += buf;
    } else out += c;
  }
  return out;
}

// The quoted, escaped text at s[i] (its opening quote), byte by byte into
// `put`, which may stop the scan by returning false; i ends past the
// closing quote. False for damaged text or a stop.
template <class Put>
bool ScanQuoted(std::string_view s, size_t& i, Put&& put) {
  if (i >= s.size() || s[i] != '"') return false;
  ++i;
  while (i < s.size() && s[i] != '"') {
    if (s[i] == '\\') {
      if (i + 1 >= s.size()) return false;
      const char c = s[i + 1];
      if (c == 'x') {
        const int b = HexByte(s, i + 2);
        if (b < 0 || i + 3 >= s.size() || !put(static_cast<uint8_t>(b))) return false;
        i += 4;
      } else if (c == '"' || c == '\\') {
        if (!put(static_cast<uint8_t>(c))) return false;
        i += 2;
      } else return false;
    } else if (!put(static_cast<uint8_t>(s[i++]))) return false;
  }
  if (i >= s.size()) return false;
  ++i;
  return true;
}

bool Unescape(std::string_view s, size_t& i, std::vector<uint8_t>& out) {
  return ScanQuoted(s, i, [&](uint8_t b) { return out.push_back(b), true; });
}

// Whether the value line's name is `name` (without case), read without
// copying: a lookup passes over every value of a key.
bool NameIs(std::string_view line, std::string_view name) {
  size_t i = 0, k = 0;
  const bool whole = ScanQuoted(line, i, [&](uint8_t b) {
    if (k >= name.size() || rt::LowerChar(static_cast<char>(b)) != rt::LowerChar(name[k])) return false;
    return ++k, true;
  });
  return whole && k == name.size();
}

bool ParseValueLine(std::string_view line, Value& v) {
  size_t i = 0;
  std::vector<uint8_t> name;
  if (!Unescape(line, i, name)) return false;
  v.name.assign(name.begin(), name.end());
  if (i >= line.size() || line[i] != '=') return false;
  const std::string_view rest = line.substr(i + 1);
  const auto colon = rest.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view kind = rest.substr(0, colon);
  const std::string_view body = rest.substr(colon + 1);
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
    uint32_t d = 0;
    for (char c : body) {
      const int h = HexDigit(c);
      if (h < 0) return false;
      d = d << 4 | static_cast<uint32_t>(h);
    }
    v.type = REG_DWORD;
    for (int k = 0; k < 4; ++k) v.data.push_back(static_cast<uint8_t>(d >> (8 * k)));
    return true;
  }
  // hex(N):aabbcc
  if (kind.size() > 5 && kind.substr(0, 4) == "hex(" && kind.back() == ')') {
    const std::string_view digits = kind.substr(4, kind.size() - 5);
    unsigned long long t = 0;
    for (char c : digits) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      t = t * 10 + static_cast<unsigned>(c - '0');
      if (t > 0xFFFFFFFFull) return false;
    }
    if (body.size() % 2) return false;
    v.data.reserve(body.size() / 2);
    for (size_t k = 0; k < body.size(); k += 2) {
      const int b = HexByte(body, k);
      if (b < 0) return false;
      v.data.push_back(static_cast<uint8_t>(b));
    }
    v.type = static_cast<uint32_t>(t);
    return true;
  }
  return false;
}

std::string FormatValueLine(const Value& v) {
  std::string name = "\"" + Escape(v.name) + "\"=";
  if ((v.type == REG_SZ || v.type == REG_EXPAND_SZ) && !v.data.empty() && v.data.back() == 0) {
    const std::string_view text(reinterpret_cast<const char*>(v.data.data()), v.data.size() - 1);
    if (text.find('\0') == std::string_view::npos)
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
  out.reserve(out.size() + 2 * v.data.size());
  for (uint8_t b : v.data) {
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02X", b);
    out += buf;
  }
  return out;
}

// The largest store read: a settings file of more is refused as unreadable
// (readers see no values, writers refuse), so that loading it stays within
// a few times its size.
constexpr size_t kMaxStoreBytes = size_t{64} << 20;

// The store in memory: the file's text and, per line, where it lies in it.
// Lines refer to their key by number, never by a copy of its name, so that
// the store takes memory and time in proportion to the file.
struct Store {
  struct Span {
    size_t begin = 0, size = 0;
  };
  static constexpr uint32_t kNoSection = UINT32_MAX;
  // A section header, a value, or text kept verbatim (comments, blank and
  // damaged lines; a run of them is one line here).
  struct Line {
    enum Kind : uint8_t { kSection, kValue, kRaw } kind;
    uint32_t section;  // the header this line belongs to (a header: its own)
    Span span;         // a header: its key path; a value or raw text: the line
  };

  std::string text;            // the file, then the lines written since
  std::vector<Span> sections;  // the key path of every header, by number
  std::vector<Line> lines;

  std::string_view View(Span s) const { return std::string_view(text).substr(s.begin, s.size); }
  std::string_view SectionName(uint32_t id) const { return id == kNoSection ? std::string_view() : View(sections[id]); }
  Span Append(std::string_view s) {
    const Span span{text.size(), s.size()};
    text += s;
    return span;
  }
  uint32_t AddSection(std::string_view path) {
    sections.push_back(Append(path));
    return static_cast<uint32_t>(sections.size() - 1);
  }

  void Parse(std::string file) {
    text = std::move(file);
    sections.clear();
    lines.clear();
    uint32_t section = kNoSection;
    for (size_t at = 0; at < text.size();) {
      const size_t end = std::min(text.find('\n', at), text.size());
      // A damaged line is kept with its own line end: "[K]\r\r" rewritten as
      // "[K]\r" would read as a key header.
      const Span whole{at, end - at};
      std::string_view line = View(whole);
      at = end + 1;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
        sections.push_back(Span{whole.begin + 1, line.size() - 2});
        section = static_cast<uint32_t>(sections.size() - 1);
        lines.push_back(Line{Line::kSection, section, sections.back()});
        continue;
      }
      Value v;
      if (!line.empty() && line.front() == '"' && !SectionName(section).empty() && ParseValueLine(line, v)) {
        lines.push_back(Line{Line::kValue, section, Span{whole.begin, line.size()}});
      } else if (!lines.empty() && lines.back().kind == Line::kRaw) {
        lines.back().span.size = whole.begin + whole.size - lines.back().span.begin;
      } else {
        lines.push_back(Line{Line::kRaw, section, whole});
      }
    }
  }

  std::string Format() const {
    std::string out;
    out.reserve(text.size() + lines.size());
    Value v;
    for (const auto& l : lines) {
      const std::string_view s = View(l.span);
      if (l.kind == Line::kSection) out.append("[").append(s).append("]\n");
      else if (l.kind == Line::kValue && ParseValueLine(s, v)) out.append(FormatValueLine(v)).append("\n");
      else out.append(s).append("\n");
    }
    return out;
  }

  // Per header: its key path is `key` (without case), or lies in its tree.
  std::vector<uint8_t> SectionsOf(std::string_view key, bool tree) const {
    std::vector<uint8_t> match(sections.size());
    for (size_t i = 0; i < sections.size(); ++i)
      match[i] = tree ? InTree(View(sections[i]), key) : rt::IEquals(View(sections[i]), key);
    return match;
  }
  static bool In(const std::vector<uint8_t>& match, uint32_t section) {
    return section != kNoSection && match[section];
  }
  // The value named `name` (without case) of line `l`, when it is one in a matching key.
  bool IsValue(const Line& l, const std::vector<uint8_t>& match, std::string_view name, Value* out = nullptr) const {
    if (l.kind != Line::kValue || !In(match, l.section) || !NameIs(View(l.span), name)) return false;
    Value v;
    if (!ParseValueLine(View(l.span), v) || !rt::IEquals(v.name, name)) return false;
    if (out) *out = std::move(v);
    return true;
  }

  bool KeyExists(std::string_view key) const {
    const auto match = SectionsOf(key, true);
    return std::find(match.begin(), match.end(), uint8_t{1}) != match.end();
  }

  // The last readable value of that name in the key wins, as a later line overrides.
  std::optional<Value> Find(std::string_view key, std::string_view name) const {
    const auto match = SectionsOf(key, false);
    Value v;
    for (auto l = lines.rbegin(); l != lines.rend(); ++l)
      if (IsValue(*l, match, name, &v)) return v;
    return std::nullopt;
  }

  void AddKey(std::string_view path) {
    const uint32_t id = AddSection(path);
    lines.push_back(Line{Line::kSection, id, sections[id]});
  }

  // Replaces every readable line of that value (the first keeps its place);
  // appends under the key's first header otherwise, or under a new one.
  void Set(std::string_view path, const Value& v) {
    const auto match = SectionsOf(path, false);
    const Span line = Append(FormatValueLine(v));
    bool replaced = false;
    std::erase_if(lines, [&](Line& l) {
      if (!IsValue(l, match, v.name)) return false;
      if (replaced) return true;
      l.span = line;
      replaced = true;
      return false;
    });
    if (replaced) return;
    size_t header = lines.size();
    for (size_t i = 0; i < lines.size() && header == lines.size(); ++i)
      if (lines[i].kind == Line::kSection && In(match, lines[i].section)) header = i;
    if (header == lines.size()) {
      AddKey(path);
      lines.push_back(Line{Line::kValue, lines.back().section, line});
      return;
    }
    size_t insert = header + 1;
    while (insert < lines.size() && lines[insert].kind != Line::kSection) ++insert;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert), Line{Line::kValue, lines[header].section, line});
  }

  // Removes every readable line of that value; false when there was none.
  bool Delete(std::string_view path, std::string_view name) {
    const auto match = SectionsOf(path, false);
    return std::erase_if(lines, [&](const Line& l) { return IsValue(l, match, name); }) > 0;
  }

  void DeleteTree(std::string_view path) {
    const auto match = SectionsOf(path, true);
    std::erase_if(lines, [&](const Line& l) { return l.kind != Line::kRaw && In(match, l.section); });
  }
};

std::mutex g_mutex;

// What the last write of this thread that failed ran into.
thread_local std::string g_problem;

long Problem(long rc, std::string text) {
  g_problem = std::move(text);
  return rc;
}

// What tells one version of the store file from another: a rewrite is a
// new file (another inode, and a new change time).
struct Identity {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  int64_t mtime = 0, ctime = 0;
  bool operator==(const Identity&) const = default;
};

Identity IdentityOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return Identity{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec,
                  st.st_ctim.tv_sec * 1000000000 + st.st_ctim.tv_nsec};
}

// The store as last read, used again while the file stays the same: one
// read of the file per command, however many calls it makes.
struct Cache {
  std::string path;
  Identity id;
  bool valid = false;
  Store store;
} g_cache;

// Why the store could not be read the last time, for the message.
FileFault g_readFault = FileFault::kNone;

// The store, read when the file has changed; null when the file exists but
// cannot be read (or there is no store): the store then reads as empty, and
// writers refuse, so that a rewrite cannot lose what it holds.
Store* Load() {
  static Store empty;
  empty = Store{};
  const std::string path = RegistryFilePath();
  if (path.empty()) return g_readFault = FileFault::kNoName, nullptr;
  const Identity id = IdentityOf(path);
  if (g_cache.valid && g_cache.path == path && g_cache.id == id && id.size >= 0) return &g_cache.store;
  g_cache.valid = false;
  std::string text;
  switch (g_readFault = ReadRegularFile(path, text, kMaxStoreBytes)) {
    case FileFault::kNone: break;
    case FileFault::kNotFound:
    case FileFault::kPathNotFound: return &empty;
    default: return nullptr;
  }
  g_cache.store.Parse(std::move(text));
  g_cache.path = path;
  g_cache.id = id;
  g_cache.valid = true;
  return &g_cache.store;
}

long Save(const Store& s) {
  g_cache.valid = false;  // read again after any write, done or not
  const std::string path = RegistryFilePath();
  std::error_code ec;
  fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  const std::string text = s.Format();
  // The new file keeps the permissions the user gave the old one.
  ReplacementFile out;
  FileFault f = out.Open(path);
  if (f == FileFault::kNone) f = out.Write(text);
  if (f == FileFault::kNone) f = out.Commit();
  if (f == FileFault::kNone) return ERROR_SUCCESS;
  return Problem(f == FileFault::kDiskFull ? ERROR_DISK_FULL : f == FileFault::kAccessDenied ? ERROR_ACCESS_DENIED
                                                                                              : ERROR_WRITE_FAULT,
                 "cannot write " + path + ": " + FileFaultText(f));
}

// Writers of all processes take turns, so that no change is lost between
// one's read and another's rewrite. The lock file lies beside the store and
// must be the user's (or root's) own regular file: one that another user
// made first in a shared folder is refused, not shared with them. A writer
// that cannot have the lock writes nothing.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // ERROR_SUCCESS once held. A busy lock is waited for as long as the
  // store keeps changing (other writers taking their turns), but never
  // more than kStall without a change nor kLongest in all.
  long Take() {
    const std::string store = RegistryFilePath();
    if (store.empty())
      return Problem(ERROR_ACCESS_DENIED, "no settings store: none of OMBRIX_REGISTRY, XDG_CONFIG_HOME and HOME is "
                                          "set to an absolute path");
    const std::string path = store + ".lock";
    std::error_code ec;
    const fs::path folder = fs::path(path).parent_path();
    fs::create_directories(folder, ec);
    for (int attempt = 0; attempt < 100; ++attempt) {
      // Read-only is enough for flock, so a lock file of mode 444 still locks.
      fd_ = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
      if (fd_ < 0)
        return Problem(ERROR_LOCK_FAILED, "cannot open the lock file " + path + ": " + std::strerror(errno));
      struct stat st {};
      if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
        return Problem(ERROR_LOCK_FAILED, "the lock file " + path + " is not a regular file");
      if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return Problem(ERROR_LOCK_FAILED, "the lock file " + path + " belongs to another user");
      if (long rc = Wait(store, path); rc != ERROR_SUCCESS) return rc;
      // Still the file of that name: a lock on a file since removed holds nothing.
      struct stat now {};
      if (::lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) return ERROR_SUCCESS;
      ::close(fd_);
      fd_ = -1;
    }
    return Problem(ERROR_LOCK_FAILED, "the lock file " + path + " keeps being replaced");
  }

 private:
  static constexpr auto kStall = std::chrono::seconds(5);
  static constexpr auto kLongest = std::chrono::seconds(60);

  long Wait(const std::string& store, const std::string& path) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto changed = start;
    Identity seen = IdentityOf(store);
    auto pause = std::chrono::milliseconds(1);
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK)
        return Problem(ERROR_LOCK_FAILED, "cannot lock " + path + ": " + std::strerror(errno));
      const auto now = Clock::now();
      if (const Identity id = IdentityOf(store); !(id == seen)) {
        seen = id;
        changed = now;
      }
      if (now - changed >= kStall || now - start >= kLongest) {
        const auto waited = std::chrono::duration_cast<std::chrono::seconds>(now - start).count();
        return Problem(ERROR_LOCK_FAILED, "the settings store " + store + " stays locked by another process (waited " +
                                              std::to_string(waited) + " s for " + path + ")");
      }
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    return ERROR_SUCCESS;
  }

  int fd_ = -1;
};

// A change of the store: under the lock, on the store as read, saved when
// `change` says so.
template <class Change>
long Modify(Change&& change) {
  FileLock lock;
  if (long rc = lock.Take(); rc != ERROR_SUCCESS) return rc;
  Store* s = Load();
  if (!s)
    return Problem(ERROR_ACCESS_DENIED, "cannot read " + RegistryFilePath() + " (" + FileFaultText(g_readFault) +
                                            "), so it is not rewritten");
  bool save = false;
  const long rc = change(*s, save);
  if (rc != ERROR_SUCCESS || !save) return rc;
  return Save(*s);
}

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

long SetValue(const std::string& path, const std::string& valueName, uint32_t type, const uint8_t* data,
              uint32_t cbData, bool createKey) {
  if (!data && cbData) return ERROR_INVALID_PARAMETER;
  if (!IsStorableName(valueName)) return ERROR_INVALID_PARAMETER;
  const Value v{valueName, type, data ? std::vector<uint8_t>(data, data + cbData) : std::vector<uint8_t>()};
  return Modify([&](Store& s, bool& save) {
    if (createKey && !s.KeyExists(path)) s.AddKey(path);
    s.Set(path, v);
    save = true;
    return ERROR_SUCCESS;
  });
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
  if (RootName(root) && TrimSlashes(subkey).empty()) {
    // the root keys always exist
  } else if (const Store* s = Load(); !s || !s->KeyExists(path)) {
    return ERROR_FILE_NOT_FOUND;
  }
  *result = g_next++;
  g_open[*result] = path;
  return ERROR_SUCCESS;
}

long RegCreateKeyExA(HKEY root, const std::string& subkey, HKEY* result) {
  std::lock_guard lock(g_mutex);
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = 0;
  if (!IsStorableName(subkey)) return ERROR_INVALID_PARAMETER;
  const std::string path = FullPath(root, subkey);
  if (path.empty()) return ERROR_INVALID_HANDLE;
  const long rc = Modify([&](Store& s, bool& save) {
    if (!s.KeyExists(path)) {
      s.AddKey(path);
      save = true;
    }
    return ERROR_SUCCESS;
  });
  if (rc != ERROR_SUCCESS) return rc;
  *result = g_next++;
  g_open[*result] = path;
  return ERROR_SUCCESS;
}

long RegQueryValueExA(HKEY key, const std::string& valueName, uint32_t* type, uint8_t* data, uint32_t* cbData) {
  std::lock_guard lock(g_mutex);
  auto it = g_open.find(key);
  if (it == g_open.end()) return ERROR_INVALID_HANDLE;
  const Store* s = Load();
  const std::optional<Value> v = s ? s->Find(it->second, valueName) : std::nullopt;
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
  auto it = g_open.find(key);
  if (it == g_open.end()) return ERROR_INVALID_HANDLE;
  return SetValue(it->second, valueName, type, data, cbData, false);
}

long RegDeleteValueA(HKEY key, const std::string& valueName) {
  std::lock_guard lock(g_mutex);
  auto it = g_open.find(key);
  if (it == g_open.end()) return ERROR_INVALID_HANDLE;
  return Modify([&](Store& s, bool& save) {
    save = s.Delete(it->second, valueName);
    return save ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

long RegDeleteTreeA(HKEY root, const std::string& subkey) {
  std::lock_guard lock(g_mutex);
  const std::string path = FullPath(root, subkey);
  if (path.empty()) return ERROR_INVALID_HANDLE;
  return Modify([&](Store& s, bool& save) {
    if (!s.KeyExists(path)) return ERROR_FILE_NOT_FOUND;
    s.DeleteTree(path);
    save = true;
    return ERROR_SUCCESS;
  });
}

long RegCloseKey(HKEY key) {
  std::lock_guard lock(g_mutex);
  return g_open.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

std::string RegistryProblem() { return g_problem; }

std::optional<std::string> ReadRegistryString(HKEY root, const std::string& subkey, const std::string& name) {
  std::lock_guard lock(g_mutex);
  const std::string path = FullPath(root, subkey);
  const Store* s = path.empty() ? nullptr : Load();
  const std::optional<Value> v = s ? s->Find(path, name) : std::nullopt;
  if (!v || (v->type != REG_SZ && v->type != REG_EXPAND_SZ)) return std::nullopt;
  const auto end = std::find(v->data.begin(), v->data.end(), uint8_t{0});
  return std::string(v->data.begin(), end);
}

long WriteRegistryString(HKEY root, const std::string& subkey, const std::string& name, const std::string& value,
                         uint32_t type) {
  std::lock_guard lock(g_mutex);
  if (!IsStorableName(subkey)) return ERROR_INVALID_PARAMETER;
  const std::string path = FullPath(root, subkey);
  if (path.empty()) return ERROR_INVALID_HANDLE;
  std::vector<uint8_t> data(value.begin(), value.end());
  data.push_back(0);
  return SetValue(path, name, type, data.data(), static_cast<uint32_t>(data.size()), true);
}

long WriteRegistryDword(HKEY root, const std::string& subkey, const std::string& name, uint32_t value) {
  std::lock_guard lock(g_mutex);
  if (!IsStorableName(subkey)) return ERROR_INVALID_PARAMETER;
  const std::string path = FullPath(root, subkey);
  if (path.empty()) return ERROR_INVALID_HANDLE;
  const uint8_t data[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                           static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return SetValue(path, name, REG_DWORD, data, 4, true);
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
