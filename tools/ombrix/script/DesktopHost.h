#pragma once
// The script's desktop: one form at a time, the pointer and the clock of the
// headless desktop, or with `realWait` the real desktop, whose event loop
// `wait` runs and which `stopped` says has been asked to end. The pointer and
// the keys are the script's on both. Event lines go to the stream it is given.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "Script.h"
#include "xpPicture/platform/framework/Framework.h"

namespace ombrix::script {

class DesktopHost : public Host {
 public:
  explicit DesktopHost(std::ostream& out, std::function<void(uint32_t)> realWait = nullptr,
                       std::function<bool()> stopped = nullptr);
  ~DesktopHost() override;

  void Form(int32_t width, int32_t height) override;
  xp::rt::ObjectRef Add(const std::string& className, const std::string& name, int32_t x, int32_t y, int32_t width,
                        int32_t height) override;
  xp::rt::ObjectRef Lookup(const std::string& name) override;
  void Move(int32_t x, int32_t y, bool screen) override;
  void Button(const std::string& button, bool down) override;
  void Click(const std::string& button) override;
  void Key(const std::string& key) override;
  void Wait(int32_t milliseconds) override;
  void Shot(const std::string& path, bool screen) override;
  void Save(const std::string& path) override;
  void Load(const std::string& path) override;
  xp::rt::Variant LoadPicture(const std::string& path) override;
  bool Stopped() override { return stopped_ && stopped_(); }

 private:
  void Open(const xp::platform::FormRef& form);
  void Close();

  std::ostream& out_;
  std::function<void(uint32_t)> realWait_;
  std::function<bool()> stopped_;
  xp::platform::FormRef form_;
};

}  // namespace ombrix::script
