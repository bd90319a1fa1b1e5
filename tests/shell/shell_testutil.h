// The whole program started (its classes, the image side with the root
// image and the preferences object) on the headless window system with an
// open Screen that the image side uses, and a per-user folder of its own:
// before main, $XDG_CONFIG_HOME is pointed at a new empty folder, so that
// nothing reads or writes the user's own.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "Qv/CreateObjects.h"
#include "Qv/main.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/pixellock.h"
#include "Vls/lib/record/imagebase.h"
#include "host/dos/dos.h"
#include "host/windows/windows.h"
#include "shell/imagebase.h"
#include "shell/startup.h"

namespace shelltest {

// The per-user folder of this test program (made once).
inline const std::string &ConfigHome() {
  static const std::string folder = [] {
    char name[] = "/tmp/vc_shell_config_XXXXXX";
    const char *made = mkdtemp(name);
    std::string path = made ? made : "/tmp";
    setenv("XDG_CONFIG_HOME", path.c_str(), 1);
    return path;
  }();
  return folder;
}

// Set before main, so that no test of the program ever reads or writes the
// user's own folder.
inline const bool kConfigHomeIsSet = !ConfigHome().empty();

// Starts the program on the headless window system with an open Screen
// that the image side uses (its handle in *screen). Call it under
// ASSERT_NO_FATAL_FAILURE.
inline void StartOnHeadlessScreen(ULONG *screen) {
  ConfigHome();
  ASSERT_TRUE(Qv_StartProgram());
  ASSERT_TRUE(Qv_InitGraphicsBackend("headless"));
  *screen = Qv_CreateObjects(0, Qv_TokenChild, "Screen", Qv_TokenEnd, 0);
  ASSERT_NE(*screen, 0u);
  Qv_DoMethod(*screen, Qv_OpenObject);
  Qv_ImageBase->Screen = *screen;
}

// Stops it as the program ends: the images while their screen is there.
inline void StopOnHeadlessScreen(ULONG screen) {
  Qv_DisposeImageBaseObjects();
  if (Qv_ImageBase) Qv_ImageBase->Screen = 0;
  Qv_DisposeObject(screen);
  Qv_StopProgram();
  cleanup_graphics();
}

class ProgramFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartOnHeadlessScreen(&screen)); }
  void TearDown() override { StopOnHeadlessScreen(screen); }
  ULONG screen = 0;
};

// Waits until `done` answers true; false after `ms` (by default far beyond
// a loaded machine's time, under the thread checker too).
template <class Done>
bool WaitUntil(Done done, int ms = 30000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Fill and Clear Layer run on the image's thread, which then recomposites
// the picture band by band from the top: a test waits until the picture's
// last row shows what it expects. It posts nothing to the thread to wait
// for, since a message waiting on the image's port stops a recomposite.
// The pixel is read under the image's pixel lock, which the recomposite
// holds band by band.
inline bool WaitUntilShown(const Qv_Image *image, ULONG x, ULONG y, UBYTE red, int ms = 10000) {
  return WaitUntil(
      [&] {
        const Qv_PixelHold reading(image, Qv_PixelAccess::Read);
        return image->data_r[y][x] == red;
      },
      ms);
}

// Every object of a class in the tree below `root`, depth first in order.
inline void CollectByClass(ULONG root, ULONG classId, std::vector<ULONG> *found) {
  if (!root) return;
  if (Qv_GetObjectClassID(root) == classId) found->push_back(root);
  for (ULONG m = ULONG(Qv_DoMethod(root, Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(root, Qv_GetNextItem, m)))
    CollectByClass(m, classId, found);
}

// How many steps the image's history holds.
inline ULONG HistoryLength(const Qv_Image *image) {
  ULONG n = 0;
  for (ULONG e = ULONG(Qv_DoMethod(image->history, Qv_GetFirstItem)); e;
       e = ULONG(Qv_DoMethod(image->history, Qv_GetNextItem, e)))
    ++n;
  return n;
}

}  // namespace shelltest
