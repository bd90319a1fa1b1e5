// The progress window of long operations (see ProgressDisplay.h).
#include "Vls/ProgressDisplay.h"

#include <deque>
#include <string>

#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/main_disposethen.h"
#include "Qv/Group.h"
#include "Qv/ProgressBar.h"
#include "Qv/Thread.h"
#include "Qv/Window.h"
#include "Qv/WindowThreadCall.h"
#include "Qv/main.h"
#include "Qv/main_waitrule.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehooks.h"
#include "host/dos/httpdownload.h"
#include "host/exec/tasks.h"
#include "host/windows/windows.h"

namespace {

constexpr LONG kDefaultWidth = 300;

// The record with the labels it showed: the bar keeps its label by pointer,
// so every label lives as long as the display (they are few).
struct ProgressRecord : Qv_ProgressDisplay {
  ULONG screen = 0;
  std::deque<std::string> labels;
  Task *operation = nullptr;  // the thread that began the display
};

CONST_STRPTR KeepLabel(ProgressRecord *record, CONST_STRPTR label) {
  record->labels.emplace_back(label ? label : "");
  return record->labels.back().c_str();
}

ULONG MakeWindow(ProgressRecord *record, CONST_STRPTR title, CONST_STRPTR label) {
  const ULONG border = Qv_GetGlobalData()->DialogBorder ? Qv_GetGlobalData()->DialogBorder : 8;
  return Qv_CreateObjects(
      0, Qv_TokenChild, "Window", Qv_SetWindowX, Qv_WindowCentred, Qv_SetWindowY, Qv_WindowCentred,
      Qv_SetWindowType, Qv_WindowTopLevel, Qv_SetThreadPriority, 1, Qv_SetWindowDefaultW, kDefaultWidth, Qv_SetWindowTitle,
      title ? title : "", Qv_TokenVGroup, Qv_SetGroupBorder, border,
      Qv_TokenChild, "ProgressBar", Qv_TokenStoreHandle, &record->bar, Qv_SetProgressBarLabel,
      KeepLabel(record, label), Qv_TokenEnd,
      Qv_TokenSpaceSize, 2,
      Qv_TokenChild, "Button", Qv_TokenStoreHandle, &record->cancel, Qv_SetUserData, 1, Qv_SetShortcutKey,
      Qv_ShortcutEscape,
      Qv_TokenLabel, Qv_GetCatalogString(kTextCancelProgress), Qv_TokenEnd,
      Qv_TokenEnd, Qv_TokenEnd, 0);
}

// Only the window's thread lays the window out and draws it: a change of a
// widget asked for on the operation's thread runs there (here, before the
// window has its thread).
void OnWindowThread(ProgressRecord *record, ULONG target, ULONG id, IPTR value = 0) {
  Qv_DoOnWindowThread(record->window, target, id, value);
}

void FreeRecord(void *record) { delete static_cast<ProgressRecord *>(record); }

// The host layer's download reaches the display through its own table.
Qv_ProgressDisplay *BeginForDownload(CONST_STRPTR title, CONST_STRPTR text) {
  return Qv_BeginProgressDisplay(0, title, text);
}
LONG SetForDownload(Qv_ProgressDisplay *display, LONG done, LONG total) {
  return Qv_SetProgressDisplay(display, done, total, nullptr);
}

}  // namespace

Qv_ProgressDisplay *Qv_BeginProgressDisplay(ULONG, CONST_STRPTR title, CONST_STRPTR label) {
  const ULONG screen = Qv_ImageBase ? Qv_ImageBase->Screen : 0;
  if (!screen) return nullptr;
  auto *record = new (std::nothrow) ProgressRecord;
  if (!record) return nullptr;
  record->window = MakeWindow(record, title, label);
  if (!record->window || !record->bar || !record->cancel ||
      !Qv_DoMethod(screen, Qv_AddTail, record->window)) {
    Qv_DisposeObject(record->window);
    delete record;
    return nullptr;
  }
  record->screen = screen;
  // The close box and Cancel both ask the operation to stop.
  Qv_AddNotify(record->window, Qv_CloseWindow, Qv_EveryValue, record->cancel, 2, Qv_SetUserData, 0);
  Qv_AddNotify(record->cancel, Qv_ButtonPressed, Qv_EveryValue, record->cancel, 2, Qv_SetUserData, 0);
  Qv_DoMethod(record->window, Qv_OpenObject);
  Qv_DoMethod(record->window, Qv_OpenWindow);
  // An operation started from a window (a menu choice) holds that click in
  // hand until it ends; a click on Cancel, given after it, must not wait
  // for it, so the operation's window is left out of the ordering of input
  // meanwhile, as a thread waiting for a modal answer leaves it out.
  record->operation = FindTask(nullptr);
  Qv_ParkInput(TRUE);
  return record;
}

LONG Qv_SetProgressDisplay(Qv_ProgressDisplay *display, LONG done, LONG total, CONST_STRPTR label) {
  // A task told to stop ends its long operation at the next update; the
  // signal stays for the task's own loop to see.
  if (SetSignal(0, 0) & (QvSIGF_Stop | QvSIGF_Wake)) return 0;
  if (!display) return 1;
  auto *record = static_cast<ProgressRecord *>(display);
  OnWindowThread(record, record->bar, Qv_SetProgressBarTotal, IPTR(total));
  OnWindowThread(record, record->bar, Qv_SetProgressBarValue, IPTR(done));
  if (label) {
    OnWindowThread(record, record->bar, Qv_SetProgressBarLabel, reinterpret_cast<IPTR>(KeepLabel(record, label)));
    // A group change that ends re-lays the bar out for its new label.
    OnWindowThread(record, record->bar, Qv_BeginGroupChange);
    OnWindowThread(record, record->bar, Qv_EndGroupChange);
  }
  return Qv_DoMethod(record->cancel, Qv_GetUserData) ? 1 : 0;
}

void Qv_EndProgressDisplay(Qv_ProgressDisplay *display) {
  if (!display) return;
  auto *record = static_cast<ProgressRecord *>(display);
  if (record->operation == FindTask(nullptr)) Qv_ParkInput(FALSE);
  if (Qv_WaitlessLocksHeld() == 0) {
    Qv_CloseWindowAndWait(record->window);
    Qv_DoMethod(record->screen, Qv_Remove, record->window);
    Qv_DisposeObject(record->window);
    delete record;
    return;
  }
  // The operation still holds its image's lock, which other windows'
  // threads wait for to draw, and the window's thread may wait for theirs
  // (input is handled in the user's order): the window is closed on its
  // thread and goes in the background, the record (its labels) with it.
  Qv_DoMethod(record->window, Qv_CloseWindow);
  Qv_DoMethod(record->screen, Qv_Remove, record->window);
  Qv_AsyncDisposeObjectThen(record->window, FreeRecord, record);
}

namespace {

// Puts the progress entries of both tables (or takes them out).
void PutProgressEntries(bool put) {
  Qv_PutImageHooks(put, QvHook{&Qv_ImageHooks::BeginProgressDisplay, &Qv_BeginProgressDisplay},
                   QvHook{&Qv_ImageHooks::SetProgressDisplay, &Qv_SetProgressDisplay},
                   QvHook{&Qv_ImageHooks::EndProgressDisplay, &Qv_EndProgressDisplay});
  Qv_PutHooks(Qv_GetDownloadHooks, Qv_SetDownloadHooks, put, QvHook{&QvDownloadHooks::BeginProgress, &BeginForDownload},
              QvHook{&QvDownloadHooks::SetProgress, &SetForDownload},
              QvHook{&QvDownloadHooks::EndProgress, &Qv_EndProgressDisplay});
}

}  // namespace

void Qv_InstallProgressHooks() { PutProgressEntries(true); }
void Qv_RemoveProgressHooks() { PutProgressEntries(false); }
