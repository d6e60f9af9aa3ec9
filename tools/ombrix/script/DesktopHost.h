#pragma once
// The script's desktop: one form at a time, the pointer and the clock of the
// headless desktop. Event lines go to the stream it is given.
#include <iosfwd>
#include <string>

#include "Script.h"
#include "xpPicture/platform/Framework.h"

namespace ombrix::script {

class DesktopHost : public Host {
 public:
  explicit DesktopHost(std::ostream& out);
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

 private:
  void Open(const xp::platform::FormRef& form);
  void Close();

  std::ostream& out_;
  xp::platform::FormRef form_;
};

}  // namespace ombrix::script
