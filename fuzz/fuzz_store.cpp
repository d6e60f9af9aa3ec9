// SPDX-License-Identifier: MIT
// The settings store on any bytes, two ways chosen by the first byte:
//  - a write on an empty store: key, value name, type and data from the
//    input. Whatever a write accepts reads back as the same type and bytes,
//    and the file then holds that one key and that one value, nothing more.
//  - the store file itself: reads of the keys it names, then a write of a
//    value of its own, after which every value read before reads the same.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "FuzzCommon.h"
#include "xpPicture/platform/os/Files.h"
#include "xpPicture/platform/os/Registry.h"
#include "xpPicture/platform/runtime/Text.h"

namespace pf = xp::platform;

namespace {

struct Read {
  long rc;
  uint32_t type = 0;
  std::vector<uint8_t> data;
  bool operator==(const Read&) const = default;
};

Read Query(pf::HKEY root, const std::string& subkey, const std::string& name) {
  pf::HKEY k = 0;
  Read r{pf::RegOpenKeyExA(root, subkey, 0, 0x20019, &k), 0, {}};
  if (r.rc != pf::ERROR_SUCCESS) return r;
  uint32_t size = 0;
  r.rc = pf::RegQueryValueExA(k, name, &r.type, nullptr, &size);
  if (r.rc == pf::ERROR_SUCCESS) {
    r.data.resize(size);
    uint32_t got = size;
    r.rc = pf::RegQueryValueExA(k, name, &r.type, r.data.data(), &got);
    fuzz::Check(r.rc != pf::ERROR_SUCCESS || got == size, "the size asked for is the size read");
  }
  pf::RegCloseKey(k);
  return r;
}

// Splits the input at NUL bytes into at most `n` fields; the last takes the rest.
std::vector<std::string> Fields(const uint8_t* data, size_t size, size_t n) {
  std::vector<std::string> out(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && out.size() < n) out.emplace_back();
    else out.back() += static_cast<char>(data[i]);
  }
  out.resize(n);
  return out;
}

const pf::HKEY kRoots[] = {pf::HKEY_CURRENT_USER, pf::HKEY_LOCAL_MACHINE, pf::HKEY_CLASSES_ROOT};

void RoundTrip(const uint8_t* data, size_t size, const std::string& file) {
  if (size < 2) return;
  const pf::HKEY root = kRoots[data[0] % 3];
  const uint32_t type = data[1] % 6;  // REG_NONE .. REG_DWORD and one more
  const auto f = Fields(data + 2, size - 2, 3);
  const std::string& subkey = f[0];
  const std::string& name = f[1];
  const std::vector<uint8_t> value(f[2].begin(), f[2].end());
  pf::HKEY k = 0;
  if (pf::RegCreateKeyExA(root, subkey, &k) != pf::ERROR_SUCCESS) return;
  const long rc = pf::RegSetValueExA(k, name, type, value.data(), static_cast<uint32_t>(value.size()));
  pf::RegCloseKey(k);
  if (rc != pf::ERROR_SUCCESS) return;
  const Read back = Query(root, subkey, name);
  fuzz::Check(back.rc == pf::ERROR_SUCCESS, "a written value reads");
  fuzz::Check(back.type == type, "a written value reads with its type");
  fuzz::Check(back.data == value, "a written value reads with its bytes");
  // One key header and one value line: the write made nothing else.
  std::string text;
  pf::ReadRegularFile(file, text);
  size_t headers = 0, values = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (end > at && text[at] == '[') ++headers;
    else if (end > at) ++values;
    at = end + 1;
  }
  fuzz::Check(headers == 1 && values == 1, "one write makes one key and one value");
}

void StoreFile(const uint8_t* data, size_t size, const std::string& file) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (xp::rt::Lower(text).find("fuzz probe") != std::string::npos) return;  // keys compare without case
  if (pf::WriteRegularFile(file, text, pf::Flush::kRenameOnly) != pf::FileFault::kNone) return;
  // The keys and value names the file itself names.
  struct Probe {
    pf::HKEY root;
    std::string subkey, name;
  };
  std::vector<Probe> probes;
  // The key of the header above, read once per header (a long header over
  // thousands of lines would cost their product).
  pf::HKEY root = 0;
  std::string subkey;
  bool inKey = false;
  for (size_t at = 0; at < text.size() && probes.size() < 16;) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      inKey = pf::ParseKeyPath(line.substr(1, line.size() - 2), root, subkey);
    } else if (line.size() >= 2 && line.front() == '"') {
      const size_t q = line.find('"', 1);
      if (q != std::string::npos && inKey) probes.push_back({root, subkey, line.substr(1, q - 1)});
    }
    at = end + 1;
  }
  std::vector<Read> before;
  for (const auto& p : probes) before.push_back(Query(p.root, p.subkey, p.name));
  const std::string mine = "Software\\Fuzz Probe " + std::to_string(size);
  if (pf::WriteRegistryString(pf::HKEY_CURRENT_USER, mine, "Probe", "written") != pf::ERROR_SUCCESS) return;
  const auto probe = pf::ReadRegistryString(pf::HKEY_CURRENT_USER, mine, "Probe");
  fuzz::Check(probe && *probe == "written", "a value written into a damaged store reads");
  for (size_t i = 0; i < probes.size(); ++i)
    fuzz::Check(Query(probes[i].root, probes[i].subkey, probes[i].name) == before[i],
                "a write leaves every other value as it read");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Scratch();
  static const std::string file = pf::RegistryFilePath();  // in the scratch folder
  if (size < 1) return 0;
  std::error_code ec;
  std::filesystem::remove(file, ec);
  if (data[0] & 1) StoreFile(data + 1, size - 1, file);
  else RoundTrip(data + 1, size - 1, file);
  return 0;
}
