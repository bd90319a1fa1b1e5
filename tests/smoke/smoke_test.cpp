// The program as a user starts it: on the X server of $DISPLAY its main
// window appears (outline, caption, client area on the screen's
// background), the screen is saved as a PPM file in the build folder, and
// SIGTERM ends the program with exit status 0.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "x11_probe.h"

namespace {

// What the program asks for: its main window's outer corner at (40, 40).
constexpr int kWindowX = 40, kWindowY = 40;

// The colours of the window system: the button face behind everything and
// inside windows, the frame's outline and highlight, and the left end of
// the caption's gradient (active or inactive).
constexpr uint32_t kButtonFace = 0xD4D0C8;
constexpr uint32_t kOutline = 0x404040;
constexpr uint32_t kHighlight = 0xFFFFFF;
constexpr uint32_t kActiveCaption = 0x0A246A, kInactiveCaption = 0x808080;

pid_t StartProgram() {
  const pid_t pid = fork();
  if (pid == 0) {
    // Leak checking stays on for the program, with fontconfig's cache
    // (kept for the whole process) set aside.
    setenv("LSAN_OPTIONS", "suppressions=" VC_LSAN_SUPPRESSIONS, 1);
    execl(VC_PROGRAM, VC_PROGRAM, static_cast<char *>(nullptr));
    _exit(127);
  }
  return pid;
}

// Waits at most timeoutMs for the child to end; its wait status, or -1.
int WaitForExit(pid_t pid, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TEST(Smoke, MainWindowShownAndStoppedBySigterm) {
  ASSERT_TRUE(probe::Open());
  const pid_t program = StartProgram();
  ASSERT_GT(program, 0);

  // The left outline of the frame appears once the window is drawn.
  const bool shown = probe::WaitForPixel(kWindowX, kWindowY + 160, kOutline, 10000);
  EXPECT_TRUE(shown) << "no main window within 10 s";
  if (shown) {
    EXPECT_EQ(probe::RootPixel(kWindowX + 1, kWindowY + 160), kHighlight);
    const uint32_t caption = probe::RootPixel(kWindowX + 6, kWindowY + 13);
    EXPECT_TRUE(caption == kActiveCaption || caption == kInactiveCaption) << std::hex << caption;
    EXPECT_EQ(probe::RootPixel(kWindowX + 160, kWindowY + 160), kButtonFace);  // client area
    EXPECT_EQ(probe::RootPixel(1000, 740), kButtonFace);                         // the screen
  }
  EXPECT_TRUE(probe::SaveScreenshot(VC_SCREENSHOT));

  ASSERT_EQ(kill(program, SIGTERM), 0);
  int status = WaitForExit(program, 10000);
  if (status == -1) {
    kill(program, SIGKILL);
    waitpid(program, &status, 0);
    FAIL() << "the program did not end within 10 s of SIGTERM";
  }
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  probe::Close();
}

}  // namespace
