// The page set-up dialog on a real X server, opened from a window's own
// thread as a menu command opens it: its settings are drawn at their places
// when it opens, Escape closes it as Cancel even while an edit has the
// keyboard, and Return after a typed resolution closes it as OK.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "Qv/MeasurementEdit.h"
#include "Vls/Qv/PageSetup.h"
#include "Vls/lib/record/image.h"
#include "dialog_window.h"
#include "host/windows/windows.h"
#include "tests/support/dialog_testutil.h"

namespace {

constexpr int kWaitMs = 30000;  // generous: a loaded machine is slow, a passing wait ends early

// The dialog as the server shows it: where its objects are, what is there.
class ShownDialog {
 public:
  ShownDialog(ULONG screen, Window *host) : host_(host) {
    screen_ = Qv_WordToPtr<Screen>(Qv_DoMethod(screen, Qv_GetHostScreen));
  }
  const Qv_ObjectBox &Box(ULONG object) const {
    return *Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox));
  }
  int Left(ULONG object) const { return screen_->LeftEdge + host_->LeftEdge + Box(object).X; }
  int Top(ULONG object) const { return screen_->TopEdge + host_->TopEdge + Box(object).Y; }
  // Pixels of the object's box, less a 3-pixel border, in `colour`.
  int Count(ULONG object, uint32_t colour) const {
    return probe::CountPixels(Left(object) + 3, Top(object) + 3, Box(object).Width - 6, Box(object).Height - 6,
                              colour);
  }
  void Click(ULONG object) const {
    probe::Click(Left(object) + Box(object).Width / 2, Top(object) + Box(object).Height / 2, 1);
  }

 private:
  Screen *screen_ = nullptr;
  Window *host_;
};

TEST(X11Dialogs, PageSetupIsDrawnAndAnswersEscapeAsCancelAndReturnAsOk) {
  x11dialog::Program program;
  ASSERT_TRUE(program.Start()) << "no X display";
  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(Qv_AllocImage(image, 300, 200, 24, 0));
  image->dpi = 100.0f;
  const ULONG setup = Qv__PageSetupObject();
  ASSERT_NE(setup, 0u);
  // Paper width and height, the four margins, printed width and height,
  // resolution.
  std::vector<ULONG> edits;
  shelltest::CollectByClass(setup, Qv_MeasurementEditClassID, &edits);
  ASSERT_EQ(edits.size(), 9u);
  const ULONG leftMargin = edits[2], resolution = edits[8];

  // A window whose thread runs the dialog, as the main window's runs a menu
  // command.
  const ULONG holder = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenLabel, "Menu", Qv_TokenEnd, 0);
  ASSERT_NE(holder, 0u);
  x11dialog::Shown opener(program.screen(), holder, "Menu", 200, 60);
  ASSERT_TRUE(opener.Ready());
  Window *openerHost = Qv_WindowHostWindow(opener.window());
  Window *before = openerHost;
  struct Round {
    const char *what;
    ULONG edit;              // clicked before the key
    const char *typed;       // into it, or null
    unsigned long key;
    IPTR answer;
    float dpi;               // the image's afterwards
  };
  const Round rounds[] = {{"Escape in a margin edit", leftMargin, nullptr, XK_Escape, 0, 100.0f},
                          {"Return after a typed resolution", resolution, "150", XK_Return, 1, 150.0f}};
  for (const Round &round : rounds) {
    auto answered = std::async(std::launch::async, [openerHost, image] {
      return Qv_CallOnWindowThread(
          openerHost, [](Window *, void *data) -> IPTR { return Qv__DoPageSetup(static_cast<Qv_Image *>(data)); },
          image);
    });
    Window *dialog = dialogtest::NewActiveWindow(before, nullptr, kWaitMs);
    ASSERT_NE(dialog, nullptr) << round.what << ": no dialog";
    before = dialog;
    ASSERT_TRUE(Qv_SyncWindowObject(dialog->WindowObject, kWaitMs));
    const ShownDialog shown(program.screen(), dialog);
    // Every edit is drawn: a white field, most of it, with its value's
    // text in the rest.
    for (size_t i = 0; i < edits.size(); ++i) {
      const ULONG edit = edits[i];
      const int area = (shown.Box(edit).Width - 6) * (shown.Box(edit).Height - 6);
      const auto drawn = [&] {
        const int white = shown.Count(edit, 0xFFFFFF);
        return white > area / 2 && area - white > 100;
      };
      EXPECT_TRUE(shelltest::WaitUntil(drawn, kWaitMs))
          << round.what << ": edit " << i << " is not drawn (" << shown.Count(edit, 0xFFFFFF) << " white of "
          << area << ")";
    }
    if (const char *shot = std::getenv("VC_SCREENSHOT")) {
      EXPECT_TRUE(probe::SaveScreenshot(std::string(shot) + "-pagesetup-" + std::to_string(round.answer)));
    }
    shown.Click(round.edit);
    Qv_SyncWindowObject(dialog->WindowObject, kWaitMs);
    if (round.typed) x11dialog::Shown::Retype(round.typed);
    probe::TypeKey(round.key);
    ASSERT_EQ(answered.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready)
        << round.what << " does not close the dialog";
    EXPECT_EQ(answered.get(), round.answer) << round.what;
    EXPECT_FLOAT_EQ(image->dpi, round.dpi) << round.what;
    // The closed dialog gave the keys back to the window that opened it.
    before = openerHost;
  }
  Qv_DisposeImageObject(image);
}

}  // namespace
