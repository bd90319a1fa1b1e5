// Panels on the headless window system: the application's classes, one
// open Screen that is the image base's, and helpers that build panel
// windows, drive them with injected input and wait for their threads.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/Screen.h"
#include "Qv/Text.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/PlugIns/PanelLayout.h"
#include "Vls/PlugIns/PluginContainer.h"
#include "Vls/PlugIns/PluginContainerWindow.h"
#include "Vls/PlugIns/RootPlugin.h"
#include "Vls/lib/record/imagebase.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"
#include "platform/headless.h"
#include "shell/classes.h"
#include "support/wait_until.h"

namespace panelfixture {

constexpr ULONG kWait = 5000;

template <class F>
bool WaitFor(F condition) {
  return testsupport::WaitUntil(condition, std::chrono::milliseconds(kWait));
}

inline const Qv_ObjectBox *Box(ULONG o) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(o, Qv_GetObjectBox)); }

inline std::vector<ULONG> Members(ULONG list) {
  std::vector<ULONG> members;
  for (ULONG m = ULONG(Qv_DoMethod(list, Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(list, Qv_GetNextItem, m)))
    members.push_back(m);
  return members;
}

// The panel windows of the layout root.
inline std::vector<ULONG> PanelWindows() {
  const ULONG root = Qv_GetPanelLayoutRoot();
  return root ? Members(root) : std::vector<ULONG>{};
}

class PanelTest : public ::testing::Test {
 public:
  void SetUp() override {
    Qv_GlobalData *gd = Qv_Init();
    ASSERT_NE(gd, nullptr);
    ASSERT_TRUE(Qv_InitGraphicsBackend("headless"));
    Qv_InitApplicationClasses(gd);
    ASSERT_NE(Qv_ImageBase, nullptr);
    screen = Qv_CreateObjects(0, Qv_TokenChild, "Screen", Qv_TokenEnd, 0);
    ASSERT_NE(screen, 0u);
    Qv_DoMethod(screen, Qv_OpenObject);
    Qv_ImageBase->Screen = screen;
  }
  void TearDown() override {
    Qv_DisposePanelLayout();
    if (Qv_ImageBase) Qv_ImageBase->Screen = 0;
    Qv_DisposeObject(screen);
    Qv_CleanupApplicationClasses();
    cleanup_graphics();
    Qv_CleanUp();
  }

  // A panel with a title and one line of content.
  static ULONG MakePanel(const char *title) {
    const ULONG panel = Qv_CreateObject("RootPlugin", Qv_SetPluginTitle, title);
    if (panel) Qv_AddObject(panel, "Text", Qv_SetLabel, title);
    return panel;
  }

  // A panel window holding one page with these panels, in the layout,
  // opened; its drop group in *group.
  static ULONG OpenPanelWindow(const std::vector<ULONG> &panels, ULONG *group, LONG x = 60, LONG y = 60) {
    ULONG window = 0;
    Qv_CreateObjects(0,
        Qv_TokenChild, "PluginContainerWindow", Qv_TokenStoreHandle, &window,
            Qv_SetWindowX, x, Qv_SetWindowY, y,
          Qv_TokenChild, "PluginContainer",
            Qv_TokenVGroup, Qv_TokenStoreHandle, group, Qv_TokenEnd,
          Qv_TokenEnd,
        Qv_TokenEnd, 0);
    if (!window || !*group) return 0;
    for (ULONG panel : panels) Qv_DoMethod(*group, Qv_AddTail, panel);
    if (!Qv_AddPanelWindow(window)) return 0;
    Qv_SyncWindowObject(window, kWait);
    Window *host = Qv_WindowHostWindow(window);
    if (host) Qv_SyncWindow(host);
    Qv_SyncWindowObject(window, kWait);
    return window;
  }

  // Runs on the window's thread, as the window's own events do, and waits.
  static void FireOnWindow(ULONG window, ULONG source, const std::vector<IPTR> &attrAndValues) {
    std::vector<IPTR> words = attrAndValues;
    words.resize(8, 0);
    const IPTR post[] = {Qv_PostAsyncMethod, source, Qv_FireNotify, source, reinterpret_cast<IPTR>(words.data())};
    ASSERT_TRUE(Qv_DoAsyncMethodN(window, post, 5));
    ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  }

  // Adds the object to a group of an open window, on the window's thread.
  static void OnWindowAdd(ULONG group, ULONG object) {
    const ULONG window = Qv_SearchHierachyForClassId(group, Qv_WindowClassID);
    const IPTR post[] = {Qv_PostAsyncMethod, group, Qv_AddTail, object};
    ASSERT_TRUE(Qv_DoAsyncMethodN(window, post, 4));
    ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  }

  // Presses the left button at (x, y) of the window and lets it go at
  // (x + dx, y + dy), moving there in between.
  static void Drag(ULONG window, LONG x, LONG y, LONG dx, LONG dy) {
    Window *host = Qv_WindowHostWindow(window);
    ASSERT_NE(host, nullptr);
    Qv_InjectMotion(host, WORD(x), WORD(y), 0);
    Qv_InjectButton(host, WORD(x), WORD(y), 1, TRUE, 0);
    Qv_SyncWindow(host);
    // The window's thread reads the pointer where it is when it takes the
    // press: it has taken it before the pointer moves on.
    ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
    Qv_InjectMotion(host, WORD(x + dx), WORD(y + dy), qv::platform::kStateButton1);
    Qv_InjectButton(host, WORD(x + dx), WORD(y + dy), 1, FALSE, qv::platform::kStateButton1);
    Qv_SyncWindow(host);
    ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  }

  ULONG screen = 0;
};

}  // namespace panelfixture
