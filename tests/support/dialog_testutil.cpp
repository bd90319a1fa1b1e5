/*
 * Brings the object system and a headless screen up and down around each test, polls for the
 * window a dialog activates, and searches an object tree for a file list.
 */
#include "tests/support/dialog_testutil.h"

#include <chrono>
#include <thread>
#include <vector>

#include "Qv/CreateObjects.h"
#include "Qv/FileListEntry.h"
#include "Qv/LinkedList.h"
#include "Qv/Screen.h"
#include "Qv/main.h"
#include "host/windows/windows.h"

namespace dialogtest {

void ScreenFixture::SetUp() {
  Qv_Init();
  ASSERT_TRUE(Qv_InitGraphicsBackend("headless"));
  screen = Qv_CreateObjects(0, Qv_TokenChild, "Screen", Qv_TokenEnd, 0);
  ASSERT_NE(screen, 0u);
  Qv_DoMethod(screen, Qv_OpenObject);
  ASSERT_NE(Qv_GetDefaultScreen(), nullptr);
}

// Undoes SetUp backwards, so the screen is disposed while the graphics backend and object system
// still exist.
void ScreenFixture::TearDown() {
  Qv_DisposeObject(screen);
  cleanup_graphics();
  Qv_CleanUp();
}

Window *NewActiveWindow(Window *before, const std::atomic<bool> *stop, int timeoutMs) {
  // Only the 5 ms sleeps are counted, so the real wait can run longer; a timeoutMs of 0 still
  // looks once.
  for (int waited = 0; waited <= timeoutMs && !(stop && *stop); waited += 5) {
    Forbid();
    Window *active = IntuitionBase->ActiveWindow;
    Permit();
    if (active && active != before) return active;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return nullptr;
}

Qv_FileEntryList *FileRowsOf(ULONG requester) {
  std::vector<ULONG> stack{requester};
  while (!stack.empty()) {
    const ULONG o = stack.back();
    stack.pop_back();
    if (Qv_GetObjectClassID(o) == Qv_FileListEntryClassID)
      return Qv_WordToPtr<Qv_FileEntryList>(Qv_DoMethod(o, Qv_GetFileListEntries));
    // Children go on a stack, so the last child's subtree is searched first.
    for (ULONG m = ULONG(Qv_DoMethod(o, Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(o, Qv_GetNextItem, m)))
      stack.push_back(m);
  }
  return nullptr;
}

}  // namespace dialogtest
