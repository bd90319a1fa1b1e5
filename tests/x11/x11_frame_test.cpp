// A framed window's drawing stays inside the frame our windowing layer
// draws round it, on a real X server (run under Xvfb): a fill over the
// whole window, as a layout made for a bigger window paints, leaves the
// frame as it was, also after the window was made smaller.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "host/exec/kernel.h"
#include "host/windows/windows.h"
#include "x11_probe.h"

namespace {

constexpr int kBorder = 4, kTop = 24;
constexpr uint32_t kFace = 0xD4D0C8, kOutline = 0x404040, kActiveCaption = 0x0A246A, kRed = 0xFF0000;

// Red (0x00BBGGRR between widgets) over [0, 400) x [0, 400) of the window,
// past its inside and its frame.
void FillPastTheFrame(Window *window) {
  SetAPen(window->RPort, QvPEN_Direct | 0x0000FF);
  RectFill(window->RPort, 0, 0, 399, 399);
  Qv_FlushRastPort(window->RPort);
}

// Waits (bounded) until the window has the outer height.
bool WaitForHeight(Window *window, int height) {
  for (int i = 0; i < 500; ++i) {
    Forbid();
    const int now = window->Height;
    Permit();
    if (now == height) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The frame round an outer box at (x, y) of width x height, as a user sees
// it: caption, the sizing border's face and its dark outline.
void ExpectFrame(int x, int y, int width, int height) {
  EXPECT_EQ(probe::RootPixel(x + kBorder, y + kBorder + 10), kActiveCaption) << "caption";
  EXPECT_EQ(probe::RootPixel(x + 2, y + height / 2), kFace) << "left border";
  EXPECT_EQ(probe::RootPixel(x + width - 3, y + height / 2), kFace) << "right border";
  EXPECT_EQ(probe::RootPixel(x + width / 2, y + height - 3), kFace) << "bottom border";
  EXPECT_EQ(probe::RootPixel(x + width / 2, y + height - 1), kOutline) << "bottom outline";
}

TEST(X11Frame, DrawingThroughAFramedWindowNeverCoversItsFrame) {
  ASSERT_TRUE(Qv_InitHostKernel());
  ASSERT_EQ(Qv_InitGraphicsBackend("x11"), 1u) << "no X display";
  ASSERT_TRUE(probe::Open());
  Screen *screen = LockPubScreen(nullptr);
  ASSERT_NE(screen, nullptr);
  Window *w = OpenWindowTags(nullptr, QvWA_Left, 60, QvWA_Top, 80, QvWA_InnerWidth, 200, QvWA_InnerHeight, 200,
                             QvWA_Flags, QvWFLG_Activate, QvWA_Title, "Frame", QvTAG_Done);
  ASSERT_NE(w, nullptr);
  const int x = screen->LeftEdge + w->LeftEdge, y = screen->TopEdge + w->TopEdge;
  ASSERT_TRUE(probe::WaitForPixel(x + kBorder, y + kBorder + 10, kActiveCaption, 5000));

  FillPastTheFrame(w);
  ASSERT_TRUE(probe::WaitForPixel(x + kBorder + 100, y + kTop + 100, kRed, 5000));
  ExpectFrame(x, y, 200 + 2 * kBorder, 200 + kTop + kBorder);

  // Made smaller, the window is drawn once more at its old size.
  ChangeWindowBox(w, w->LeftEdge, w->TopEdge, 200, 120);
  ASSERT_TRUE(WaitForHeight(w, 120 + kTop + kBorder));
  ASSERT_TRUE(probe::WaitForPixel(x + 100, y + 120 + kTop + kBorder - 1, kOutline, 5000)) << "no frame at the new size";
  // A green mark first, so that the red seen there is the second fill's.
  SetAPen(w->RPort, QvPEN_Direct | 0x00FF00);
  RectFill(w->RPort, kBorder + 10, kTop + 10, kBorder + 11, kTop + 11);
  Qv_FlushRastPort(w->RPort);
  ASSERT_TRUE(probe::WaitForPixel(x + kBorder + 10, y + kTop + 10, 0x00FF00, 5000));
  FillPastTheFrame(w);
  ASSERT_TRUE(probe::WaitForPixel(x + kBorder + 10, y + kTop + 10, kRed, 5000));
  ExpectFrame(x, y, 200 + 2 * kBorder, 120 + kTop + kBorder);

  CloseWindow(w);
  cleanup_graphics();
  probe::Close();
  Qv_CleanupHostKernel();
}

}  // namespace
