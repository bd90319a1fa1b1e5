// The colour-management dialog on a real X server: a click on a check box
// and a path typed into a field are what the dialog reads back; the whole
// dialog answers Escape with Cancel. With $VC_SCREENSHOT set the dialog is
// saved as "<that>-colour".
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <iterator>
#include <string>

#include "Qv/CheckBox.h"
#include "Qv/StringEdit.h"
#include "Vls/Qv/colourmanagement.h"
#include "dialog_window.h"
#include "host/windows/windows.h"
#include "tests/support/dialog_testutil.h"

namespace {

// The screen saved to `path` and read back; empty without a path.
std::string ScreenBytes(const std::string &path) {
  if (path.empty() || !probe::SaveScreenshot(path)) return "";
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(X11Dialogs, TheColourDialogTakesAClickAndATypedPath) {
  x11dialog::Program program;
  ASSERT_TRUE(program.Start()) << "no X display";
  qvcolour::Setup setup;
  setup.flags = 0;
  setup.monitor = "/usr/share/color/icc/monitor.icc";
  setup.target = "/usr/share/color/icc/press.icc";
  qvcolour::DialogParts parts;
  const ULONG content = qvcolour::BuildDialogContent(setup, &parts);
  ASSERT_NE(content, 0u);
  {
    x11dialog::Shown shown(program.screen(), content, "Colour Management", 420, 260);
    ASSERT_TRUE(shown.Ready());
    shown.Click(parts.proofing);
    ASSERT_TRUE(shelltest::WaitUntil([&] { return Qv_DoMethod(parts.proofing, Qv_GetCheckBoxState) == 1; }));
    shown.Click(parts.paths[1]);
    shown.Sync();
    x11dialog::Shown::Retype("/tmp/printer.icm", 4);
    Qv_DoMethod(parts.paths[1], Qv_SyncStringEditText);
    ASSERT_TRUE(shelltest::WaitUntil([&] { return qvcolour::ReadDialog(parts, setup).printer == "/tmp/printer.icm"; }))
        << qvcolour::ReadDialog(parts, setup).printer;
    const qvcolour::Setup read = qvcolour::ReadDialog(parts, setup);
    EXPECT_EQ(read.flags, ULONG(QvICM_Proofing));
    EXPECT_EQ(read.monitor, setup.monitor);
    EXPECT_EQ(read.target, setup.target);
  }
  Qv_DisposeObject(content);

  // The dialog itself, with its OK and Cancel row.
  const std::string shot = std::getenv("VC_SCREENSHOT") ? std::string(std::getenv("VC_SCREENSHOT")) + "-colour" : "";
  const std::string empty = ScreenBytes(shot);
  Forbid();
  Window *before = IntuitionBase->ActiveWindow;
  Permit();
  qvcolour::Setup asked = setup;
  auto answer = std::async(std::launch::async, [&asked] { return qvcolour::AskSetup(&asked); });
  ASSERT_NE(dialogtest::NewActiveWindow(before, nullptr, 10000), nullptr);
  if (!shot.empty()) {
    // Saved once the server shows the dialog and two captures agree.
    std::string last;
    EXPECT_TRUE(shelltest::WaitUntil([&] {
      const std::string now = ScreenBytes(shot);
      const bool settled = now == last && now != empty;
      last = now;
      return settled;
    }));
  }
  probe::TypeKey(0xFF1B);  // Escape
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(answer.get());
  EXPECT_EQ(asked, setup);
}

}  // namespace
