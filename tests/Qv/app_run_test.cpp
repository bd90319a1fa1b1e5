// App and Screen: the run method blocks until the stop signal (and only
// that signal), opening and closing the tree; the screen's host screen.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Qv/App.h"
#include "Qv/CreateObjects.h"
#include "Qv/Screen.h"
#include "Qv/Window.h"
#include "group_probe.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"
#include "support/thread_sleep.h"

namespace {

// Limits for what a test waits for: far beyond what a loaded machine takes.
constexpr auto kGenerousWait = std::chrono::seconds(60);

// Polls a state that no event announces (a host window appearing) until it
// holds or the limit passes.
template <class Predicate>
bool WaitUntil(Predicate holds) {
  const auto deadline = std::chrono::steady_clock::now() + kGenerousWait;
  while (!holds()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class AppRun : public ::testing::Test {
 protected:
  void SetUp() override {
    Qv_Init();
    ASSERT_TRUE(Qv_InitGraphicsBackend("headless"));
    probe::Register();
    SetSignal(0, QvSIGF_Stop | 0x8000);
  }
  void TearDown() override {
    SetSignal(0, QvSIGF_Stop | 0x8000);
    cleanup_graphics();
    Qv_CleanUp();
  }
};

TEST_F(AppRun, RunOpensTheWindowsAndReturnsOnlyOnTheStopSignal) {
  ULONG window = 0;
  const ULONG app = Qv_CreateObjects(0,
      Qv_TokenChild, "App", Qv_SetAppNumber, 5,
        Qv_TokenChild, "Screen",
          Qv_TokenChild, "Window", Qv_TokenStoreHandle, &window,
            Qv_TokenChild, "LayoutProbe", probe::kSetMin, probe::Pack(30, 20), Qv_TokenEnd,
          Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  ASSERT_NE(app, 0u);
  Task *main = FindTask(nullptr);
  const pid_t mainThread = testsupport::ThisThreadId();
  std::atomic<bool> sawWindow{false}, runReturned{false}, runningAtStop{false};
  std::thread quitter([&] {
    sawWindow = WaitUntil([&] { return Qv_WindowHostWindow(window) != nullptr; });
    Signal(main, 0x8000);  // not the stop signal: the run goes on
    // Had that signal ended the run, the run would have returned before
    // its thread sleeps again.
    WaitUntil([&] { return runReturned || testsupport::SleepsUntilWoken(mainThread); });
    runningAtStop = !runReturned;
    Qv_DoMethod(app, Qv_CloseObject);
  });
  Qv_DoMethod(app, Qv_OpenObject);
  runReturned = true;
  quitter.join();
  EXPECT_TRUE(sawWindow);
  EXPECT_TRUE(runningAtStop) << "the run returned on a signal that was not the stop signal";
  EXPECT_NE(SetSignal(0, 0) & 0x8000, 0u) << "the run took a signal that was not its own";
  // The run closed the members on its way out.
  ASSERT_TRUE(Qv_SyncWindowObject(window, 3000));
  EXPECT_EQ(Qv_WindowHostWindow(window), nullptr);
  Qv_DisposeObject(app);
}

TEST_F(AppRun, AStopBeforeTheRunMakesItReturnAtOnce) {
  const ULONG app = Qv_CreateObject("App");
  ASSERT_NE(app, 0u);
  Qv_DoMethod(app, Qv_CloseObject);
  Qv_DoMethod(app, Qv_OpenObject);  // returns: the stop bit was already received
  EXPECT_EQ(SetSignal(0, 0) & QvSIGF_Stop, 0u);
  Qv_DisposeObject(app);
}

TEST_F(AppRun, ScreenOpensTheHostScreenAndFillsTheMeasuringContext) {
  const ULONG own = Qv_CreateObject("Screen", Qv_SetScreenType, Qv_ScreenOwn, Qv_SetScreenTitle, "Own");
  EXPECT_EQ(Qv_DoMethod(own, Qv_OpenHostScreen), 1u);
  EXPECT_EQ(Qv_DoMethod(own, Qv_OpenHostScreen), 0u);  // already open
  auto *host = Qv_WordToPtr<Screen>(Qv_DoMethod(own, Qv_GetHostScreen));
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(static_cast<LONG>(Qv_DoMethod(own, Qv_GetScreenWidth)), host->Width);
  Qv_DrawInfo *measure = Qv_GetGlobalData()->MeasureDrawInfo;
  ASSERT_NE(measure, nullptr);
  EXPECT_EQ(measure->screen, host);
  EXPECT_EQ(measure->frameWidth, 2u);
  EXPECT_EQ(measure->frameHeight, 2u);
  EXPECT_EQ(measure->fontHeight, host->RastPort.TxHeight);

  const ULONG program = Qv_CreateObject("Screen", Qv_SetScreenType, Qv_ScreenProgram);
  EXPECT_EQ(Qv_DoMethod(program, Qv_OpenHostScreen), 1u);
  EXPECT_EQ(Qv_DoMethod(program, Qv_CloseHostScreen), 1u);
  EXPECT_EQ(Qv_DoMethod(program, Qv_GetHostScreen), 0u);
  EXPECT_NE(Qv_GetDefaultScreen(), nullptr);  // the program's screen stays

  // Titles are cut to 255 characters.
  std::string longTitle(300, 'x');
  Qv_DoMethod(own, Qv_SetScreenTitle, longTitle.c_str());
  EXPECT_EQ(std::string(Qv_WordToPtr<const char>(Qv_DoMethod(own, Qv_GetScreenTitle))), std::string(255, 'x'));
  Qv_DisposeObject(program);
  Qv_DisposeObject(own);
}

TEST_F(AppRun, MenuCommandsAreNotifiedOnTheScreen) {
  const ULONG screen = Qv_CreateObject("Screen");
  std::atomic<IPTR> picked{0};
  Qv_AddCallBackNotify(screen, Qv_ScreenMenuPick, Qv_EveryValue,
                       [](IPTR data, ULONG, ULONG, IPTR *values) {
                         reinterpret_cast<std::atomic<IPTR> *>(data)->store(values[0]);
                       },
                       reinterpret_cast<IPTR>(&picked));
  Qv_DoMethod(screen, Qv_ScreenMenuPick, 42);
  EXPECT_EQ(picked.load(), 42u);
  Qv_DisposeObject(screen);
}

// The desktop's close request on the screen (the frame's close button) ends
// the program as the main window's close box does.
TEST_F(AppRun, TheScreensCloseRequestEndsTheRunLikeTheCloseBox) {
  ULONG window = 0;
  const ULONG app = Qv_CreateObjects(0,
      Qv_TokenChild, "App",
        Qv_TokenChild, "Screen",
          Qv_TokenChild, "Window", Qv_TokenStoreHandle, &window,
            Qv_TokenChild, "LayoutProbe", probe::kSetMin, probe::Pack(30, 20), Qv_TokenEnd,
          Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  ASSERT_NE(app, 0u);
  Qv_AddNotify(window, Qv_CloseWindow, Qv_EveryValue, app, 1, Qv_CloseObject);
  Qv_SetMainWindow(window);
  // The run's end is an event the desktop thread waits on, with a limit
  // that a loaded machine never reaches.
  std::mutex endLock;
  std::condition_variable endChanged;
  bool runEnded = false, endedByRequest = false;
  std::thread desktop([&] {
    if (WaitUntil([&] { return Qv_WindowHostWindow(window) != nullptr; }))
      Qv_InjectScreenCloseRequest(LockPubScreen(nullptr));
    else
      ADD_FAILURE() << "the main window did not open";
    std::unique_lock<std::mutex> hold(endLock);
    endedByRequest = endChanged.wait_for(hold, kGenerousWait, [&] { return runEnded; });
    hold.unlock();
    if (!endedByRequest) Qv_DoMethod(app, Qv_CloseObject);  // the test ends either way
  });
  Qv_DoMethod(app, Qv_OpenObject);
  {
    std::lock_guard<std::mutex> hold(endLock);
    runEnded = true;
  }
  endChanged.notify_all();
  desktop.join();
  EXPECT_TRUE(endedByRequest);
  Qv_SetMainWindow(0);
  Qv_DisposeObject(app);
}

}  // namespace
