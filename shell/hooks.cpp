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
  // With no layout root the loop is not entered and the result is 0.
  const ULONG root = Qv_GetPanelLayoutRoot();
  ULONG count = 0;
  for (ULONG window = root ? ULONG(Qv_DoMethod(root, Qv_GetFirstItem)) : 0; window && count < max;
       window = ULONG(Qv_DoMethod(root, Qv_GetNextItem, window))) {
    // Each window takes four LONGs, so rects must have room for 4 * max of them. The third window
    // has count 2 and fills rects[8] to rects[11]. The loop tests count against max before this
    // write, so a max of 0 writes nothing.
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

namespace {

// The shell's hooks set in the lower layers' tables, or cleared.
void SetShellHooks(bool install) {
  // The same entries are listed for setting and clearing, with install choosing which; an entry
  // added here is thus covered in both directions.
  Qv_PutImageHooks(install, QvHook{&Qv_ImageHooks::OutOfMemory, &Qv_OutOfMemory},
                   QvHook{&Qv_ImageHooks::PanelWindowPlaces, &Qv_PanelWindowPlaces});
  // The progress entries have their own pair of calls, so the flag is turned into a choice between
  // them.
  if (install)
    Qv_InstallProgressHooks();
  else
    Qv_RemoveProgressHooks();
  Qv_PutHooks(Qv_GetDownloadHooks, Qv_SetDownloadHooks, install,
              QvHook{&QvDownloadHooks::AskCredentials, &Qv_AskForPassword});
  Qv_PutHooks(Qv_GetWindowHooks, Qv_SetWindowHooks, install, QvHook{&QvWindowHooks::OpenPath, &Qv_OpenPathOnceStarted},
              QvHook{&QvWindowHooks::OpenFolder, &Qv_QueueOpenFolder});
}

}  // namespace

void Qv_InstallShellHooks() { SetShellHooks(true); }

void Qv_RemoveShellHooks() { SetShellHooks(false); }
