// The shell's answers to the lower layers' hook tables.
#include "shell/hooks.h"

#include "Qv/Requester.h"
#include "Qv/LinkedList.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/PlugIns/PanelLayout.h"
#include "Vls/PasswordRequester.h"
#include "Vls/ProgressDisplay.h"
#include "Vls/lib/record/imagehooks.h"
#include "host/dos/httpdownload.h"
#include "host/windows/windows.h"
#include "shell/FileOpener.h"
#include "shell/startup.h"

// The open panel windows of the layout, where they are on the screen.
ULONG Qv_PanelWindowPlaces(LONG *rects, ULONG max) {
  const ULONG root = Qv_GetPanelLayoutRoot();
  ULONG count = 0;
  for (ULONG window = root ? ULONG(Qv_DoMethod(root, Qv_GetFirstItem)) : 0; window && count < max;
       window = ULONG(Qv_DoMethod(root, Qv_GetNextItem, window))) {
    LONG *r = rects + 4 * count++;
    r[0] = Qv_WordToLONG(Qv_DoMethod(window, Qv_GetWindowX));
    r[1] = Qv_WordToLONG(Qv_DoMethod(window, Qv_GetWindowY));
    r[2] = Qv_WordToLONG(Qv_DoMethod(window, Qv_GetWindowW));
    r[3] = Qv_WordToLONG(Qv_DoMethod(window, Qv_GetWindowH));
  }
  return count;
}

ULONG Qv_OutOfMemory(CONST_STRPTR text) {
  return Qv_MessageBoxA("Error", text ? text : "Sorry, out of memory.", Qv_MessageWarning);
}

void Qv_InstallShellHooks() {
  Qv_ImageHooks hooks = Qv_GetImageHooks();
  hooks.OutOfMemory = Qv_OutOfMemory;
  hooks.PanelWindowPlaces = Qv_PanelWindowPlaces;
  Qv_SetImageHooks(&hooks);
  Qv_InstallProgressHooks();
  QvDownloadHooks download = Qv_GetDownloadHooks();
  download.AskCredentials = Qv_AskForPassword;
  Qv_SetDownloadHooks(&download);
  QvWindowHooks window = Qv_GetWindowHooks();
  window.OpenPath = Qv_OpenPathOnceStarted;
  window.OpenFolder = Qv_QueueOpenFolder;
  Qv_SetWindowHooks(&window);
}

void Qv_RemoveShellHooks() {
  Qv_ImageHooks hooks = Qv_GetImageHooks();
  hooks.OutOfMemory = nullptr;
  hooks.PanelWindowPlaces = nullptr;
  Qv_SetImageHooks(&hooks);
  Qv_RemoveProgressHooks();
  QvDownloadHooks download = Qv_GetDownloadHooks();
  download.AskCredentials = nullptr;
  Qv_SetDownloadHooks(&download);
  QvWindowHooks window = Qv_GetWindowHooks();
  window.OpenPath = nullptr;
  window.OpenFolder = nullptr;
  Qv_SetWindowHooks(&window);
}
