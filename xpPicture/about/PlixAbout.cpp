#include "xpPicture/about/PlixAbout.h"

#include <algorithm>
#include <ctime>

#include "xpPicture/about/AboutPictures.h"
#include "xpPicture/platform/desktop/Desktop.h"
#include "xpPicture/platform/gdi/Font.h"
#include "xpPicture/platform/desktop/Timer.h"
#include "xpPicture/platform/runtime/Library.h"

namespace xp {
namespace {

constexpr int16_t kPointerCustom = 99;
constexpr int16_t kKeyF1 = 112;
constexpr const char* kHelpName = "Help";
constexpr platform::OLE_COLOR kTextColor = 0x00000000;
constexpr platform::OLE_COLOR kLinkColor = 0x00C0400A;  // XP's link blue (0x0A40C0)

// The open About box, if any, and the one that closed and waits to be released
// outside its own notification.
std::shared_ptr<PlixAbout>& OpenInstance() {
  // Built on first use; callers get the slot itself by reference, so they can move the box out of
  // it or reset it.
  static std::shared_ptr<PlixAbout> a;
  return a;
}
std::shared_ptr<PlixAbout>& ClosedInstance() {
  static std::shared_ptr<PlixAbout> a;
  return a;
}

int32_t CurrentYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900, so 124 gives 2024.
  return local.tm_year + 1900;
}

// The face of the window's texts: Tahoma, or what stands in for it.
platform::FontRef TextFont(bool bold) {
  platform::FontSpec spec;
  spec.family = "Tahoma";
  spec.pixelSize = 11;
  spec.bold = bold;
  return platform::Font::Open(spec);
}

// A label of this window: its caption in the window's font, and a link
// underlined.
class AboutLabel : public platform::Label {
 public:
  bool bold = false;
  bool underline = false;
  // Always see-through: the window's picture shows behind the text.
  void PaintWindowless(platform::Surface& target, int32_t x, int32_t y) const override {
    const platform::FontRef font = TextFont(bold);
    if (!font || Caption().empty()) return;
    const int32_t right = x + PixelWidth(), bottom = y + PixelHeight();
    font->Draw(target, x, y, Caption(), ForeColor(), x, y, right, bottom);
    if (!underline) return;
    // The underline goes one row below the baseline: y 146 with an ascent of 10 gives row 157. It
    // is written straight into the surface's rows, so row and columns are clipped here by hand.
    const int32_t line = y + font->Ascent() + 1;
    if (line < 0 || line >= target.height || line >= bottom) return;
    const int32_t from = std::max(x, 0), to = std::min({right, target.width, x + font->MeasureWidth(Caption())});
    const uint32_t pixel = platform::PixelFromColorRef(ForeColor());
    for (int32_t i = from; i < to; ++i) target.Row(line)[i] = pixel;
  }
};

int32_t TextWidth(const std::string& text) {
  const platform::FontRef font = TextFont(false);
  return font ? font->MeasureWidth(text) + 1 : static_cast<int32_t>(text.size()) * 7;
}

}  // namespace

// The form with its parts, as the designer placed them.
class PlixAbout::Window : public platform::Form {
 public:
  Window() : platform::Form("PlixAbout") {}
  // An index of -1 marks a part that stands alone; parts of an array get theirs before they are
  // placed.
  template <class T>
  std::shared_ptr<T> AddPart(const std::string& name, int16_t index = -1) {
    auto c = std::make_shared<T>();
    c->SetIndex(index);
    Place(c, name);
    return c;
  }
};

PlixAbout::PlixAbout() : form_(std::make_shared<Window>()) {
  using namespace platform;
  Window& f = *form_;
  f.SetCaption(kAboutCaption);
  f.SetScaleMode(vbPixels);
  f.SetPicture(about::BackgroundPicture());

  imgBackground = f.AddPart<ImageControl>("imgBackground");
  imgBackground->SetVisible(False);
  imgHand = f.AddPart<ImageControl>("imgHand");
  imgHand->SetPicture(about::HandPicture());
  imgHand->SetVisible(False);

  imgText1 = f.AddPart<ImageControl>("imgText1");
  imgText1->SetPicture(about::TitlePicture());
  imgText1->SetPixelBounds(about::kTitleLeft, about::kTitleTop, imgText1->PixelWidth(), imgText1->PixelHeight());

  imgHelp = f.AddPart<ImageControl>("imgHelp");
  imgHelp->SetPicture(about::HelpPicture());
  imgHelp->SetPixelBounds(about::kBackgroundWidth - about::kHelpSize - 14,
                          about::kBackgroundHeight - about::kHelpSize - 12, about::kHelpSize, about::kHelpSize);

  auto label = [&](const char* name, int16_t index, int32_t x, int32_t y, platform::OLE_COLOR color) {
    auto l = f.AddPart<AboutLabel>(name, index);
    l->bold = index < 0 && std::string_view(name) == "lblKomponente";
    l->underline = index >= 0;
    l->SetBackStyle(0);
    l->SetForeColor(color);
    l->SetPixelBounds(x, y, 380, 16);
    return l;
  };
  lblKomponente = label("lblKomponente", -1, 20, 84, kTextColor);
  lblAutor = label("lblAutor", -1, 20, 106, kTextColor);
  for (int16_t i = 0; i < 2; ++i) {
    lblLink[i] = label("lblLink", i, 20, 146 + 22 * i, kLinkColor);
    lblLink[i]->SetCaption(about::LinkText(i));
    lblLink[i]->SetTag(about::LinkTarget(i));
    // Only the text itself is the link.
    lblLink[i]->SetPixelBounds(20, 146 + 22 * i, TextWidth(about::LinkText(i)), 16);
  }

  f.SetEventSink([this](platform::Control* control, std::string_view event, rt::Args args) {
    OnEvent(control, event, args);
  });
  // For screen readers: the parts whose click does something are buttons
  // and links, the help button is named by what it does.
  f.SetHandlesQuery([this](const platform::Control* control, std::string_view event) {
    return event == "Click" && (control == nullptr || control == imgText1.get() || control == imgHelp.get() ||
                                control == lblLink[0].get() || control == lblLink[1].get());
  });
  imgText1->SetAccessibleName(rt::LibraryFileName());
  imgHelp->SetAccessibleName(kHelpName);
  for (auto& l : lblLink) l->SetAccessibleRole(platform::AccessibleRole::Link);
}

PlixAbout::~PlixAbout() = default;

platform::Form& PlixAbout::GetForm() noexcept { return *form_; }
bool PlixAbout::IsLoaded() const noexcept { return loaded_; }

// A null control stands for the form itself. Parts are told apart by pointer, and the two links
// then by their index. A KeyDown without arguments is dropped, one without a shift state gets 0.
void PlixAbout::OnEvent(platform::Control* control, std::string_view event, rt::Args args) {
  if (!loaded_) return;
  if (control == nullptr) {
    if (event == "Click") Form_Click();
    else if (event == "Unload") Unload();  // the window's close box
    else if (event == "KeyDown" && !args.empty())
      Form_KeyDown(args[0].ToInteger(), args.size() > 1 ? args[1].ToInteger() : int16_t{0});
    return;
  }
  if (event != "Click") return;
  if (control == imgText1.get()) imgText1_Click();
  else if (control == imgHelp.get()) imgHelp_Click();
  else if (control == lblLink[0].get() || control == lblLink[1].get()) lblLink_Click(control->Index());
}

void PlixAbout::Form_Load() {
  using namespace platform;
  // 1. the background's copy fixes the window's size
  imgBackground->SetPicture(form_->Picture());
  // Move takes twips: at 15 twips a pixel, 420 by 260 pixels become 6300 by 3900.
  form_->Move(form_->Left(), form_->Top(), imgBackground->PixelWidth() * static_cast<double>(TwipsPerPixelX()),
              imgBackground->PixelHeight() * static_cast<double>(TwipsPerPixelY()));
  // 2. centred on the screen
  const double screenWidth = static_cast<double>(ScreenWidth()) * TwipsPerPixelX();
  const double screenHeight = static_cast<double>(ScreenHeight()) * TwipsPerPixelY();
  // Uses the form's new size, so it has to follow the first Move. A screen 1920 pixels wide at 15
  // twips gives (28800 - 6300) / 2 = 11250, which is pixel 750.
  form_->Move((screenWidth - form_->Width()) / 2, (screenHeight - form_->Height()) / 2);
  // 3. name and version
  lblKomponente->SetCaption(about::ComponentText());
  // 4. the author line up to this year
  lblAutor->SetCaption(about::AuthorText(CurrentYear()));
  // 5. the hand over the links and the help button
  for (auto& l : lblLink) {
    l->SetMousePointer(kPointerCustom);
    l->SetMouseIcon(imgHand->Picture());
  }
  imgHelp->SetMousePointer(kPointerCustom);
  imgHelp->SetMouseIcon(imgHand->Picture());
  // Set last, so events raised while loading are ignored.
  loaded_ = true;
}

void PlixAbout::Form_Click() { Unload(); }
void PlixAbout::imgText1_Click() { Unload(); }
void PlixAbout::imgHelp_Click() { about::StartHelp(form_->hWnd()); }

void PlixAbout::Form_KeyDown(int16_t KeyCode, int16_t) {
  if (KeyCode == kKeyF1) about::StartHelp(form_->hWnd());
}

void PlixAbout::lblLink_Click(int16_t Index) {
  if (Index < 0 || Index > 1) return;
  about::OpenLink(form_->hWnd(), lblLink[Index]->Tag());
}

void PlixAbout::Unload() {
  if (!loaded_) return;
  // Cleared before Hide, so that a further Unload on the way returns at once.
  loaded_ = false;
  form_->Hide();
  // The form goes once this notification has run to its end.
  auto& open = OpenInstance();
  if (open.get() == this) {
    // Moving the box keeps it alive while its own handler returns, and empties the open slot for
    // the next ShowPlixAbout. The timer kills itself on its first tick, as it would repeat
    // otherwise.
    ClosedInstance() = std::move(open);
    platform::SetTimer(0, 0, 0, [](platform::HWND, uint32_t, uintptr_t id, uint32_t) {
      platform::KillTimer(0, id);
      ClosedInstance().reset();
    });
  }
}

std::shared_ptr<PlixAbout> PlixAbout::Current() { return OpenInstance(); }

std::shared_ptr<PlixAbout> ShowPlixAbout(platform::HWND) {
  // A box still waiting for its timer is released now; the timer then just finds an empty slot.
  ClosedInstance().reset();
  auto& open = OpenInstance();
  // A box whose window the desktop took away is no longer open.
  if (open && !platform::IsWindow(open->GetForm().hWnd())) open.reset();
  if (!open) {
    open = std::make_shared<PlixAbout>();
    open->Form_Load();
  }
  // This reference keeps the box alive through ShowModal, during which Unload and its timer may
  // empty both slots; IsLoaded is still asked afterwards.
  const std::shared_ptr<PlixAbout> about = open;
  about->GetForm().ShowModal();
  return about->IsLoaded() ? about : nullptr;
}

}  // namespace xp
