// Many windows on a real X server (run under Xvfb, which serves 256
// clients): more windows than the server takes clients all open, draw and
// hear their input, while the program holds only a few connections.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "host/exec/kernel.h"
#include "host/windows/windows.h"
#include "platform/backend.h"
#include "platform/linkpool.h"
#include "tests/support/window_tasks.h"
#include "x11_probe.h"

namespace {

constexpr int kBorder = 4, kTop = 24;
constexpr int kWindows = 300;

// The sockets the process holds: every X connection is one.
int OpenSockets() {
  int sockets = 0;
  DIR *folder = opendir("/proc/self/fd");
  if (!folder) return -1;
  while (dirent *entry = readdir(folder)) {
    char target[64] = {};
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    if (readlink(link.c_str(), target, sizeof target - 1) > 0 && std::string(target).rfind("socket:", 0) == 0) {
      ++sockets;
    }
  }
  closedir(folder);
  return sockets;
}

// Waits (bounded) for a message of the class on the window's port.
bool WaitForInput(Window *window, ULONG cls) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    while (Message *message = GetMsg(window->UserPort)) {
      const ULONG got = reinterpret_cast<QvIDCMPMessage *>(message)->Class;
      FreeVec(message);
      if (got == cls) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Opens the windows on many tasks, checks their pixels and input, and
// closes them (when the set goes).
void OpenDrawAndClick(int originX, int originY, int socketsBefore) {
  // Framed windows of 16 x 8 pixels inside, on a grid of 30 columns.
  auto left = [](int i) { return (i % 30) * 32; };
  auto top = [](int i) { return (i / 30) * 60; };
  auto colour = [](int i) { return ULONG(0x40 + i % 150) | ULONG(i / 150 + 1) << 16; };  // 0x00BBGGRR
  testutil::WindowsOnTasks windows(kWindows, 10, [&](int i) {
    Window *w = OpenWindowTags(nullptr, QvWA_Left, left(i), QvWA_Top, top(i), QvWA_InnerWidth, 16,
                               QvWA_InnerHeight, 8, QvWA_Title, "Many", QvTAG_Done);
    if (!w) return w;
    SetAPen(w->RPort, QvPEN_Direct | colour(i));
    RectFill(w->RPort, kBorder, kTop, kBorder + 15, kTop + 7);
    Qv_FlushRastPort(w->RPort);
    return w;
  });
  ASSERT_EQ(windows.Opened(), kWindows);
  EXPECT_LE(qv::platform::Current()->serverLinks(), qv::platform::kMaxLinks);
  EXPECT_LE(OpenSockets() - socketsBefore, int(qv::platform::kMaxLinks));

  // Each window's pixels reach its own place on the screen.
  for (int i = 0; i < kWindows; i += 23) {
    const ULONG bgr = colour(i);
    const uint32_t rgb = (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
    EXPECT_TRUE(probe::WaitForPixel(originX + left(i) + kBorder + 8, originY + top(i) + kTop + 4, rgb, 5000))
        << "window " << i;
  }
  // A click reaches the window under it, however many share its connection.
  for (int i : {0, kWindows / 2, kWindows - 1}) {
    probe::Click(originX + left(i) + kBorder + 8, originY + top(i) + kTop + 4, 1);
    EXPECT_TRUE(WaitForInput(windows[i], QvIDCMP_MouseButtons)) << "window " << i;
  }
}

TEST(X11ManyWindows, MoreWindowsThanTheServerTakesClientsShareAFewConnections) {
  ASSERT_TRUE(Qv_InitHostKernel());
  ASSERT_EQ(Qv_InitGraphicsBackend("x11"), 1u) << "no X display";
  ASSERT_TRUE(probe::Open());
  Screen *screen = LockPubScreen(nullptr);
  ASSERT_NE(screen, nullptr);
  const int socketsBefore = OpenSockets();
  OpenDrawAndClick(screen->LeftEdge, screen->TopEdge, socketsBefore);
  EXPECT_LE(OpenSockets(), socketsBefore);
  cleanup_graphics();
  probe::Close();
  Qv_CleanupHostKernel();
}

}  // namespace
