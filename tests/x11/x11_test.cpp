// The windowing layer on a real X server (run under Xvfb): the screen and
// two framed windows open, drawing reaches the screen, a click activates a
// window and a key reaches it, checked on the server's own pixels.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <unistd.h>
#include <cstdlib>
#include <thread>
#include <vector>

#include "host/exec/kernel.h"
#include "host/windows/windows.h"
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

  // A menu-like pop-up floats above the frame in frame coordinates; a
  // window of type 0x40 is a top-level window with the frame we draw.
  QvWindowHooks hooks{};
  hooks.WindowType = [](ULONG object) -> ULONG { return object == 7 ? 0x02 : object == 8 ? 0x40 : 1; };
  Qv_SetWindowHooks(&hooks);
  Window *popUp = OpenWindowTags(nullptr, QvWA_Left, 600, QvWA_Top, 420, QvWA_Width, 100, QvWA_Height, 50,
                                 QvWA_Flags, QvWFLG_PopUp, QvWA_WindowObject, 7, QvTAG_Done);
  Window *topLevel = OpenWindowTags(nullptr, QvWA_Left, 700, QvWA_Top, 520, QvWA_InnerWidth, 150, QvWA_InnerHeight,
                                    80, QvWA_Flags, QvWFLG_Activate, QvWA_Title, "Tool", QvWA_WindowObject, 8,
                                    QvTAG_Done);
  ASSERT_TRUE(popUp && topLevel);
  Fill(popUp, 0x00FF00, 0, 0, 99, 49);
  EXPECT_TRUE(probe::WaitForPixel(originX + 600 + 50, originY + 420 + 25, 0x00FF00, 5000));
  EXPECT_EQ(topLevel->BorderTop, kTop);
  EXPECT_TRUE(probe::WaitForPixel(700 + kBorder, 520 + kBorder + 10, kActiveCaption, 5000));
  EXPECT_TRUE(probe::WaitForPixel(ax + kBorder, ay + kBorder + 10, kInactiveCaption, 5000));
  Qv_SetWindowHooks(nullptr);

  // A file dropped on the frame is handed to the application.
  static std::mutex droppedLock;
  static std::vector<std::string> dropped;
  char folder[] = "/tmp/qv-x11-drop-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string file = std::string(folder) + "/dropped image.png";
  std::fclose(std::fopen(file.c_str(), "w"));
  QvWindowHooks dropHooks{};
  dropHooks.OpenPath = [](char *path) {
    std::lock_guard lock(droppedLock);
    dropped.push_back(path);
    std::free(path);
  };
  Qv_SetWindowHooks(&dropHooks);
  EXPECT_TRUE(probe::DropUriList(originX + 300, originY + 300,
                                 "file://" + std::string(folder) + "/dropped%20image.png\r\n"));
  // The frame's thread hands the path over right after it answered the drop.
  std::vector<std::string> got;
  for (int i = 0; i < 500 && got.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::lock_guard lock(droppedLock);
    got = dropped;
  }
  Qv_SetWindowHooks(nullptr);
  EXPECT_EQ(got, std::vector<std::string>{file});
  std::remove(file.c_str());
  rmdir(folder);

  if (const char *path = std::getenv("VC_SCREENSHOT")) {
    EXPECT_TRUE(probe::SaveScreenshot(path));
  }

  CloseWindow(topLevel);
  CloseWindow(popUp);
  CloseWindow(b);
  CloseWindow(a);
  cleanup_graphics();
  probe::Close();
  Qv_CleanupHostKernel();
}

}  // namespace
