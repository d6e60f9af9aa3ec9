// The script interpreter on any text, on the headless desktop. '@' stands
// for the scratch folder (with its '/'), which holds a picture of each kind
// (@a.bmp, @a.png, @a.gif); shot, save, load and LoadPicture name files of
// that folder whatever path they are given. Scripts that could write files
// elsewhere or start programs are skipped: SpEv's TextSave, ListSave and
// PlayMusic, the About box, and any '/' or Chr (which could build a path).
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>

#include "DesktopHost.h"
#include "FuzzCommon.h"
#include "Script.h"
#include "xpPicture/errors/Error.h"
#include "xpPicture/platform/gdi/ImageFile.h"
#include "xpPicture/platform/runtime/Text.h"

namespace {

// A name of the scratch folder for any path: its letters, digits and dots.
std::string InScratch(std::string path) {
  const std::string dir = fuzz::Scratch() + "/";
  if (path.compare(0, dir.size(), dir) == 0) path.erase(0, dir.size());
  std::string name;
  for (char c : path) name += std::isalnum(static_cast<unsigned char>(c)) || c == '.' ? c : '_';
  if (name.empty() || name.find_first_not_of('.') == std::string::npos) name = "_" + name;
  return fuzz::Scratch() + "/" + name;
}

class ScratchHost : public ombrix::script::DesktopHost {
 public:
  using DesktopHost::DesktopHost;
  void Shot(const std::string& path, bool screen) override { DesktopHost::Shot(InScratch(path), screen); }
  void Save(const std::string& path) override { DesktopHost::Save(InScratch(path)); }
  void Load(const std::string& path) override { DesktopHost::Load(InScratch(path)); }
  xp::rt::Variant LoadPicture(const std::string& path) override { return DesktopHost::LoadPicture(InScratch(path)); }
};

bool Refused(const std::string& script) {
  if (script.find('/') != std::string::npos) return true;
  const std::string s = xp::rt::Lower(script);
  for (const char* word : {"textsave", "listsave", "playmusic", "about", "chr"})
    if (s.find(word) != std::string::npos) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool pictures = [] {
    // The pictures of the seed scripts: a BMP and a PNG of the library's own, a GIF of the GIF corpus.
    xp::platform::Surface s(5, 4, 0x3366CC);
    s.pixels[3] = 0xFF00FF;
    xp::platform::WriteBmp24(s, InScratch("a.bmp"));
    xp::platform::WritePng(s, InScratch("a.png"));
    std::error_code ec;
    std::filesystem::copy_file(OMBRIX_SOURCE_DIR "/fuzz/corpus/gif/anim.gif", InScratch("a.gif"), ec);
    return true;
  }();
  (void)pictures;
  const std::string raw(reinterpret_cast<const char*>(data), size);
  if (Refused(raw)) return 0;
  std::string script;
  for (char c : raw) script += c == '@' ? fuzz::Scratch() + "/" : std::string(1, c);
  xp::Error::App()->SetSilentError(xp::False);
  std::istringstream in(script);
  std::ostringstream out, err;
  int status = 0;
  {
    ScratchHost host(out);
    status = ombrix::script::Run(in, host, out, err);
  }
  fuzz::Check(status == 0 || status == 2, "a script ends with 0 or 2");
  fuzz::Check(status == 0 || !err.str().empty(), "a failing script says why");
  return 0;
}
