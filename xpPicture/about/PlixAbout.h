#pragma once
// `PlixAbout`: the library's information window, with its name and version,
// the author line, two links to the maker and a help button that starts the
// product family's help program.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "xpPicture/platform/framework/Framework.h"

namespace xp {

inline constexpr const char* kAboutCaption = "Ombrix About";
inline constexpr const char* kHelpProgram = "OmbrixHelp.exe";
inline constexpr const char* kHelpSubfolder = "OmbrixHelp";
inline constexpr const char* kApplicationsPathValue = "HKCU\\SOFTWARE\\Ombrix\\ApplicationsPath";

namespace about {

// "OmbrixPicture v2.8.0": the library's file name and version.
std::string ComponentText();
// The author line; its year range ends with `year`.
std::string AuthorText(int32_t year);
// The texts and targets of the two links.
std::string LinkText(int16_t Index);
std::string LinkTarget(int16_t Index);

// A value of the settings store by its full path ("HKCU\Key\Value"); "" on
// every failure, as RegRead of "WScript.Shell" gives it.
std::string RegRead(const std::string& sPath) noexcept;
// The folder of the help program: the stored folder with one "/" after it,
// then "OmbrixHelp/". "" when no folder is stored.
std::string HelpFolder() noexcept;
// Starts "OmbrixHelp.exe" of the help folder, with "/OmbrixPicture" and the
// help folder as its working directory. Nothing happens when it cannot start.
void StartHelp(platform::HWND hwndOwner) noexcept;
// Opens a link's target with the desktop's handler, from the library's folder.
void OpenLink(platform::HWND hwndOwner, const std::string& sTarget) noexcept;

}  // namespace about

class PlixAbout {
 public:
  // The form with its parts and pictures, not yet loaded or shown.
  PlixAbout();
  ~PlixAbout();
  PlixAbout(const PlixAbout&) = delete;
  PlixAbout& operator=(const PlixAbout&) = delete;

  // The About box that is open now, if any.
  static std::shared_ptr<PlixAbout> Current();

  platform::Form& GetForm() noexcept;
  // True from Form_Load until the window is unloaded.
  bool IsLoaded() const noexcept;

  void Form_Load();
  void Form_Click();
  void Form_KeyDown(int16_t KeyCode, int16_t Shift);
  void imgText1_Click();
  void imgHelp_Click();
  void lblLink_Click(int16_t Index);

  std::shared_ptr<platform::ImageControl> imgBackground, imgText1, imgHelp, imgHand;
  std::shared_ptr<platform::Label> lblKomponente, lblAutor;
  std::shared_ptr<platform::Label> lblLink[2];

 private:
  class Window;
  void OnEvent(platform::Control* control, std::string_view event, rt::Args args);
  void Unload();

  std::shared_ptr<Window> form_;
  bool loaded_ = false;
};

// Loads the About box and shows it modally; what the control's About calls.
// Gives the box while it stays open (a desktop without a modal driver
// returns at once), null once it has closed.
std::shared_ptr<PlixAbout> ShowPlixAbout(platform::HWND hwndOwner = 0);

}  // namespace xp
