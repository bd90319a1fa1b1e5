// The apply-mode requester on a real X server over an image half black,
// half white: its view shows the negative preview (white, then black)
// while the requester waits, and Cancel leaves the image as it was. With
// $VC_SCREENSHOT set, the screen is saved there as a PPM file while the
// preview shows.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "Qv/Screen.h"
#include "Qv/Window.h"
#include "Vls/ImageView.h"
#include "Vls/lib/record/image.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"
#include "shell/ApplyModeReq.h"
#include "tests/shell/shell_testutil.h"
#include "tests/support/dialog_testutil.h"
#include "image_screen.h"
#include "x11_probe.h"

namespace {

constexpr ULONG kW = 120, kH = 90;
constexpr int kWaitMs = 30000;  // generous: a loaded machine is slow, a passing wait ends early

TEST(X11Requesters, ApplyModeShowsItsPreviewOverTheImage) {
  shelltest::ConfigHome();
  ASSERT_TRUE(Qv_StartProgram());
  ASSERT_EQ(Qv_InitGraphicsBackend("x11"), 1u) << "no X display";
  ASSERT_TRUE(probe::Open());
  const ULONG screen = x11screen::OpenImageScreen();
  ASSERT_NE(screen, 0u);

  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(Qv_AllocImage(image, kW, kH, 24, 0));
  for (ULONG y = 0; y < kH; ++y)
    for (ULONG x = 0; x < kW; ++x)
      for (UBYTE **plane : {image->data_r, image->data_g, image->data_b}) plane[y][x] = x < kW / 2 ? 0 : 255;
  Qv_CopyImageToUndoData(image, 0, 0, kW - 1, kH - 1, 0, 0);

  Forbid();
  Window *before = IntuitionBase->ActiveWindow;
  Permit();
  std::atomic<bool> stop{false};
  // Checks the preview on the server's pixels; the requester is answered
  // (Escape, through the server) whatever they showed.
  const auto check = [&](Window *requester) {
    ASSERT_NE(requester, nullptr);
    Qv_ImageView *view = image->current_view.load();
    ASSERT_NE(view, nullptr);
    Screen *host = Qv_WordToPtr<Screen>(Qv_DoMethod(screen, Qv_GetHostScreen));
    ASSERT_NE(host, nullptr);
    // The negative: the black half shows white, the white half black. The
    // place is read again on every look, as the window may still be laid
    // out or moved when it first shows.
    uint32_t left = 0, right = 0;
    const bool shown = shelltest::WaitUntil(
        [&] {
          const Qv_ObjectBox *box = view->head.box;
          if (!box || box->Width <= 0) return false;
          const int ox = host->LeftEdge + requester->LeftEdge + box->X;
          const int oy = host->TopEdge + requester->TopEdge + box->Y;
          left = probe::RootPixel(ox + 10, oy + 30);
          right = probe::RootPixel(ox + kW / 2 + 8, oy + 30);
          return left == 0xFFFFFF && right == 0x000000;
        },
        kWaitMs);
    EXPECT_TRUE(shown) << std::hex << left << " " << right;
    if (const char *path = std::getenv("VC_SCREENSHOT")) {
      EXPECT_TRUE(probe::SaveScreenshot(path));
    }
  };
  Task *asking = FindTask(nullptr);
  std::thread helper([&] {
    Window *requester = dialogtest::NewActiveWindow(before, &stop, kWaitMs);
    check(requester);
    const Screen *host = Qv_WordToPtr<Screen>(Qv_DoMethod(screen, Qv_GetHostScreen));
    if (requester && host) {
      // Keys go to the window under the pointer (no window manager moves
      // the keyboard), so the pointer goes over the requester first.
      probe::MoveTo(host->LeftEdge + requester->LeftEdge + requester->Width / 2,
                    host->TopEdge + requester->TopEdge + requester->Height / 2);
      probe::TypeKey(XK_Escape);
    }
    // A requester that never showed or never took the key is ended with
    // the asking task's stop signal, so that the test ends.
    if (!shelltest::WaitUntil([&] { return stop.load(); }, kWaitMs)) {
      ADD_FAILURE() << "the requester was not answered: stopped";
      Signal(asking, QvSIGF_Stop);
    }
  });
  EXPECT_EQ(Qv_DoApplyModeRequester(image, "NegativeMode", "Negative", 85), 0u);
  stop = true;
  helper.join();
  EXPECT_EQ(image->data_r[40][10], 0);
  EXPECT_EQ(image->data_r[40][kW - 10], 255);

  Qv_DisposeImageObject(image);
  Qv_DisposeImageBaseObjects();
  Qv_ImageBase->Screen = 0;
  Qv_DisposeObject(screen);
  Qv_StopProgram();
  probe::Close();
  cleanup_graphics();
}

}  // namespace
