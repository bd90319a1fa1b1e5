// The windowing layer on a real X server (run under Xvfb): the screen and
// two framed windows open, drawing reaches the screen, a click activates a
// window and a key reaches it, checked on the server's own pixels.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "host/kernel.h"
#include "host/windows.h"
#include "x11_probe.h"


namespace {

constexpr int kBorder = 4, kTop = 24;
constexpr uint32_t kFace = 0xD4D0C8, kActiveCaption = 0x0A246A, kInactiveCaption = 0x808080;

// Waits (bounded) for a message of the class on the window's port and
// returns its code; -1 when none came.
int WaitForInput(Window *window, ULONG cls, std::vector<ULONG> *seen = nullptr) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    while (Message *message = GetMsg(window->UserPort)) {
      auto *input = reinterpret_cast<QvIDCMPMessage *>(message);
      ULONG got = input->Class;
      int code = input->Code;
      FreeVec(input);
      if (seen) seen->push_back(got);
      if (got == cls) return code;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

void Fill(Window *window, ULONG bbggrr, int x0, int y0, int x1, int y1) {
  SetAPen(window->RPort, QvPEN_Direct | bbggrr);
  RectFill(window->RPort, WORD(x0), WORD(y0), WORD(x1), WORD(y1));
  Qv_FlushRastPort(window->RPort);
}

TEST(X11Windowing, ScreenWindowsClickKeyAndPixels) {
  ASSERT_TRUE(Qv_InitHostKernel());
  ASSERT_EQ(Qv_InitGraphicsBackend("x11"), 1u) << "no X display";
  ASSERT_TRUE(probe::Open());
  Screen *screen = LockPubScreen(nullptr);
  ASSERT_NE(screen, nullptr);
  const int originX = screen->LeftEdge, originY = screen->TopEdge;

  Window *a = OpenWindowTags(nullptr, QvWA_Left, 40, QvWA_Top, 60, QvWA_InnerWidth, 240, QvWA_InnerHeight, 160,
                             QvWA_Flags, QvWFLG_Activate, QvWA_Title, "Alpha", QvTAG_Done);
  Window *b = OpenWindowTags(nullptr, QvWA_Left, 400, QvWA_Top, 100, QvWA_InnerWidth, 200, QvWA_InnerHeight, 120,
                             QvWA_Flags, QvWFLG_Activate, QvWA_Title, "Beta", QvTAG_Done);
  ASSERT_TRUE(a && b);
  // Red in a, blue in b (colours between widgets are 0x00BBGGRR).
  Fill(a, 0x0000FF, kBorder + 20, kTop + 20, kBorder + 119, kTop + 79);
  Fill(b, 0xFF0000, kBorder + 10, kTop + 10, kBorder + 109, kTop + 59);
  const int ax = originX + a->LeftEdge, ay = originY + a->TopEdge;
  const int bx = originX + b->LeftEdge, by = originY + b->TopEdge;
  EXPECT_TRUE(probe::WaitForPixel(ax + kBorder + 30, ay + kTop + 30, 0xFF0000, 5000));
  EXPECT_TRUE(probe::WaitForPixel(bx + kBorder + 50, by + kTop + 40, 0x0000FF, 5000));
  EXPECT_TRUE(probe::WaitForPixel(bx + kBorder, by + kBorder + 10, kActiveCaption, 5000));
  EXPECT_TRUE(probe::WaitForPixel(ax + kBorder, ay + kBorder + 10, kInactiveCaption, 5000));
  EXPECT_EQ(probe::RootPixel(ax + kBorder + 200, ay + kTop + 140), kFace);  // a's client, not drawn
  EXPECT_EQ(probe::RootPixel(originX + 10, originY + 10), kFace);          // the frame itself

  // A click in a's client area activates a and reaches it.
  std::vector<ULONG> seen;
  probe::Click(ax + kBorder + 60, ay + kTop + 50, 1);
  EXPECT_EQ(WaitForInput(a, QvIDCMP_MouseButtons, &seen), QvCODE_LeftButtonDown);
  EXPECT_NE(std::find(seen.begin(), seen.end(), ULONG(QvIDCMP_ActiveWindow)), seen.end());
  EXPECT_EQ(WaitForInput(a, QvIDCMP_MouseButtons), QvCODE_LeftButtonUp);
  EXPECT_EQ(a->MouseX, kBorder + 60);
  EXPECT_EQ(a->MouseY, kTop + 50);
  EXPECT_EQ(WaitForInput(b, QvIDCMP_InactiveWindow), 0);
  EXPECT_TRUE(probe::WaitForPixel(ax + kBorder, ay + kBorder + 10, kActiveCaption, 5000));
  EXPECT_TRUE(probe::WaitForPixel(bx + kBorder, by + kBorder + 10, kInactiveCaption, 5000));

  // A key typed now goes to the active window.
  probe::TypeKey(XK_a);
  EXPECT_EQ(WaitForInput(a, QvIDCMP_KeyDown), 0x41);
  EXPECT_EQ(WaitForInput(a, QvIDCMP_VanillaKey), 'a');

  if (const char *path = std::getenv("VC_SCREENSHOT")) {
    EXPECT_TRUE(probe::SaveScreenshot(path));
  }

  CloseWindow(b);
  CloseWindow(a);
  cleanup_graphics();
  probe::Close();
  Qv_CleanupHostKernel();
}

}  // namespace
