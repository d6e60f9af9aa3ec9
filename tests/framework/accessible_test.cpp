// What the framework tells a screen reader on the headless desktop: a
// modal form disables the others' controls, and the readers hear it.
#include <gtest/gtest.h>

#include "xpPicture/platform/desktop/Window.h"
#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/headless/HeadlessDesktop.h"

using namespace xp::platform;
namespace hl = xp::platform::headless;

namespace {

TEST(ReaderOfForms, AModalFormDisablesTheOthersControlsAndSaysSo) {
  hl::ResetDesktop();
  auto below = std::make_shared<Form>("Below");
  below->SetEventSink([](Control*, std::string_view, xp::rt::Args) {});
  auto label = below->Add<Label>("Note");
  label->SetCaption("Read me");
  below->Show();
  std::vector<std::pair<std::string, bool>> heard;  // name, disabled after
  const int id = AddAccessibleListener([&](Control& c, const AccessibleAnnouncement& a) {
    if (a.changes & kAccessibleStates) heard.emplace_back(c.DescribeAccessible().name, a.after.disabled);
  });
  label->CheckAccessible();  // what the reader found first
  auto modal = std::make_shared<Form>("Modal");
  modal->ShowModal();  // the headless desktop returns at once, the form still modal
  EXPECT_TRUE(label->DescribeAccessible().states.disabled);
  EXPECT_FALSE(label->PressAccessible());
  modal->Hide();
  EXPECT_FALSE(label->DescribeAccessible().states.disabled);
  RemoveAccessibleListener(id);
  EXPECT_EQ(heard, (std::vector<std::pair<std::string, bool>>{{"Read me", true}, {"Read me", false}}));
  hl::ResetDesktop();
}

}  // namespace
