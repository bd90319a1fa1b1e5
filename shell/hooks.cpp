// The shell's answers to the lower layers' hook tables.
#include "shell/hooks.h"

#include "Qv/Requester.h"
#include "Qv/main.h"
#include "Vls/PasswordRequester.h"
#include "Vls/ProgressDisplay.h"
#include "Vls/lib/record/imagehooks.h"
#include "host/dos/httpdownload.h"
#include "host/windows/windows.h"
#include "shell/FileOpener.h"

ULONG Qv_OutOfMemory(CONST_STRPTR text) {
  return Qv_MessageBoxA("Error", text ? text : "Sorry, out of memory.", Qv_MessageWarning);
}

void Qv_InstallShellHooks() {
  Qv_ImageHooks hooks = Qv_GetImageHooks();
  hooks.OutOfMemory = Qv_OutOfMemory;
  Qv_SetImageHooks(&hooks);
  Qv_InstallProgressHooks();
  QvDownloadHooks download = Qv_GetDownloadHooks();
  download.AskCredentials = Qv_AskForPassword;
  Qv_SetDownloadHooks(&download);
  QvWindowHooks window = Qv_GetWindowHooks();
  window.OpenPath = Qv_QueueOpenPath;
  window.OpenFolder = Qv_QueueOpenFolder;
  Qv_SetWindowHooks(&window);
}

void Qv_RemoveShellHooks() {
  Qv_ImageHooks hooks = Qv_GetImageHooks();
  hooks.OutOfMemory = nullptr;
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
