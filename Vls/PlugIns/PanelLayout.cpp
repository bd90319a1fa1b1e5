// The panel layout root and its snapshot (see PanelLayout.h).
#include "Vls/PlugIns/PanelLayout.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/Root.h"
#include "Qv/Screen.h"
#include "Qv/Window.h"
#include "Qv/StoredText.h"
#include "Qv/main.h"
#include "Vls/PlugIns/PluginContainer.h"
#include "Vls/PlugIns/PluginContainerWindow.h"
#include "Vls/lib/record/imagebase.h"
#include "host/dos/dos.h"

namespace {

constexpr const char *kSnapshotName = "Prefs/PluginContainerSnapShot.QvStr";

std::atomic<ULONG> gLayoutRoot{0};

ULONG ScreenObject() { return Qv_ImageBase ? Qv_ImageBase->Screen : 0; }

ULONG MakeRoot() { return Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical); }

// The live layout root, made (and put on the screen) when there is none.
ULONG EnsureRoot() {
  ULONG root = gLayoutRoot.load();
  if (root && Qv_GetObjectInstance(root)) return root;
  const ULONG made = MakeRoot();
  if (!made) return 0;
  if (!gLayoutRoot.compare_exchange_strong(root, made)) {
    Qv_DisposeObject(made);  // another thread made one first
    return gLayoutRoot.load();
  }
  if (const ULONG screen = ScreenObject()) Qv_DoMethod(screen, Qv_AddTail, made);
  return made;
}

std::vector<ULONG> Members(ULONG group) {
  std::vector<ULONG> members;
  for (ULONG m = ULONG(Qv_DoMethod(group, Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(group, Qv_GetNextItem, m)))
    members.push_back(m);
  return members;
}

// A panel window as the layout makes them: its one member a container.
bool IsWholePanelWindow(ULONG item) {
  if (Qv_GetObjectClassID(item) != Qv_PluginContainerWindowClassID) return false;
  const std::vector<ULONG> members = Members(item);
  return members.size() == 1 && Qv_GetObjectClassID(members[0]) == Qv_PluginContainerClassID;
}

// Keeps only the whole panel windows of a restored root: a layout file is
// outside input, and nothing else belongs there (a window without its
// container would open empty, with no menu to fill it). The number kept.
size_t KeepPanelWindowsOnly(ULONG root) {
  size_t kept = 0;
  for (ULONG item : Members(root)) {
    if (IsWholePanelWindow(item)) {
      ++kept;
      continue;
    }
    Qv_DoMethod(root, Qv_Remove, item);
    Qv_DisposeObject(item);
  }
  return kept;
}

// Counts an open for the window (numbered as asked for as `request`, or
// now for 0), so that it opens as soon as its thread runs, and starts the
// thread when its screen is open.
void OpenWhenStarted(ULONG window, ULONG request = 0) {
  Qv_DoMethod(window, Qv_OpenWindowAsAsked, request);
  const ULONG screen = ScreenObject();
  if (!screen || Qv_DoMethod(screen, Qv_GetHostScreen)) Qv_DoMethod(window, Qv_OpenObject);
}

// The open request of the nth restored window: the next of the kept ones,
// the last of them once they run out; 0 (asked for now) without any.
ULONG KeptRequest(const Qv_KeptOpenRequests &kept, ULONG nth) {
  return kept.count ? kept.first + std::min(nth, kept.count - 1) : 0;
}

}  // namespace

ULONG Qv_GetPanelLayoutRoot() {
  const ULONG root = gLayoutRoot.load();
  return root && Qv_GetObjectInstance(root) ? root : 0;
}

ULONG Qv_AddPanelWindow(ULONG window) {
  const ULONG root = window ? EnsureRoot() : 0;
  if (!root || !Qv_DoMethod(root, Qv_AddTail, window)) {
    Qv_DisposeObject(window);
    return 0;
  }
  OpenWhenStarted(window);
  return 1;
}

ULONG Qv_GetPanelLayoutFile(char *out) { return Qv_GetPrefsPath(kSnapshotName, out); }

ULONG Qv_SavePanelLayout(const char *file) {
  char snapshot[QvMAX_PATH];
  if (!file) {
    if (!Qv_GetPanelLayoutFile(snapshot)) return 0;
    file = snapshot;
  }
  const ULONG root = Qv_GetPanelLayoutRoot();
  if (!root) return 0;
  const std::string folder(file);
  if (const size_t slash = folder.rfind('/'); slash != std::string::npos && slash > 0)
    Qv_CreateDirPath(folder.substr(0, slash).c_str(), 0777);
  // Written beside the snapshot and renamed over it.
  return Qv_StoreObjectToDisk(root, file, 0);
}

ULONG Qv_RestorePanelLayout(const char *file, ULONG eventWindow, Qv_KeptOpenRequests kept) {
  char snapshot[QvMAX_PATH];
  if (!file) {
    if (!Qv_GetPanelLayoutFile(snapshot)) return 0;
    file = snapshot;
  }
  const ULONG restored = Qv_RestoreObjectFromDisk(file);
  if (!restored) return 0;
  // A layout of no panel window at all is as good as none.
  if (Qv_GetObjectClassID(restored) != Qv_GroupClassID || !KeepPanelWindowsOnly(restored)) {
    Qv_DisposeObject(restored);
    return 0;
  }
  const ULONG old = gLayoutRoot.exchange(restored);
  const ULONG screen = ScreenObject();
  if (old && Qv_GetObjectInstance(old)) {
    if (screen) Qv_DoMethod(screen, Qv_Remove, old);
    Qv_DoMethod(old, Qv_CloseObject);
    Qv_DisposeAfterEvent(old, eventWindow);
  }
  // An open screen opens the new windows now; a screen still closed opens
  // them when it opens.
  if (screen) Qv_DoMethod(screen, Qv_AddTail, restored);
  ULONG nth = 0;
  for (ULONG window : Members(restored)) OpenWhenStarted(window, KeptRequest(kept, nth++));
  if (Qv_ImageBase) Qv_ImageBase->PanelWindow = ULONG(Qv_DoMethod(restored, Qv_GetFirstItem));
  return 1;
}

void Qv_DisposePanelLayout() {
  const ULONG root = gLayoutRoot.exchange(0);
  if (!root || !Qv_GetObjectInstance(root)) return;
  if (const ULONG parent = Qv_GetParentObject(root)) Qv_DoMethod(parent, Qv_Remove, root);
  if (Qv_ImageBase) Qv_ImageBase->PanelWindow = 0;
  Qv_DisposeObject(root);
}

void Qv_DisposeAfterEvent(ULONG object, ULONG window) {
  if (!object) return;
  // Delivered to the window's thread after the event it handles now.
  if (window && Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, object, Qv_DisposeSelf, 0, 0)) return;
  Qv_DisposeObject(object);
}
