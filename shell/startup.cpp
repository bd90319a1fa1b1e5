#include "shell/startup.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Qv/App.h"
#include "Qv/CreateObjects.h"
#include "Qv/Screen.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/PlugIns/PanelLayout.h"
#include "Vls/lib/record/imagebase.h"
#include "host/dos/dos.h"
#include "host/exec/kernel.h"
#include "host/exec/libraries.h"
#include "host/graphics/rastport.h"
#include "host/windows/windows.h"
#include "shell/FileCipher.h"
#include "shell/FileOpener.h"
#include "shell/FontMemo.h"
#include "shell/NewImageReq.h"
#include "shell/StartupTimes.h"
#include "shell/WorkArea.h"
#include "shell/hooks.h"
#include "shell/imagebase.h"

namespace {

constexpr const char *kProgramName = "Vellichrome";

// SIGINT and SIGTERM end the run like the close box does. They are taken by
// one thread with sigwait, so that nothing runs inside a signal handler;
// every thread made after this inherits the blocked mask.
void BlockStopSignals(sigset_t *stopSignals) {
  sigemptyset(stopSignals);
  sigaddset(stopSignals, SIGINT);
  sigaddset(stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, stopSignals, nullptr);
}

void StopOnSignal(const sigset_t *stopSignals, ULONG app) {
  sigset_t waitFor = *stopSignals;
  std::thread([waitFor, app] {
    int received = 0;
    if (sigwait(&waitFor, &received) == 0) Qv_DoMethod(app, Qv_CloseObject);
  }).detach();
}

// The application, its screen and the main window. The window is sized to
// its contents (clamped to their smallest and largest size), so it holds
// the work area, which stretches: without a member that has a size the
// window's default size is clamped to nothing and it never opens.
ULONG CreateMainWindow(ULONG *window, ULONG *screen, ULONG *workArea) {
  return Qv_CreateObjects(0,
      Qv_TokenChild, "App", Qv_SetAppName, kProgramName, Qv_SetAppTitle, kProgramName,
        Qv_TokenChild, "Screen", Qv_SetScreenTitle, kProgramName, Qv_TokenStoreHandle, screen,
          Qv_TokenChild, "Window", Qv_SetWindowTitle, kProgramName, Qv_SetWindowX, 40, Qv_SetWindowY, 40,
              Qv_SetWindowDefaultW, 480, Qv_SetWindowDefaultH, 320, Qv_TokenStoreHandle, window,
            Qv_TokenChild, Qv_WorkAreaClassName, Qv_TokenStoreHandle, workArea, Qv_TokenEnd,
          Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
}

// The default font (the font file and FreeType) is got ready beside the
// rest of the start: the first window needs it to lay out and draw its
// text, and nothing before that does. The file is the one an earlier run
// found, when there is one: fontconfig's set-up reads dozens of files, so
// it is asked only after the first window is drawn, and the memo corrected
// for the next start when its answer differs.
constexpr const char *kFontMemo = "DefaultFont";
std::thread gFontWarmUp;
std::thread gFontMemoCheck;
std::string gRememberedFont;

std::string FontMemoPath() {
  char path[QvMAX_PATH];
  return Qv_GetCachePath(kFontMemo, path) ? path : "";
}

void WarmUpFont() {
  gRememberedFont = Qv_ReadFontMemo(FontMemoPath().c_str());
  if (!gRememberedFont.empty()) Qv_SetKnownDefaultFontFile(gRememberedFont.c_str());
  gFontWarmUp = std::thread([] { Qv_DefaultFont(); });
}

void CheckFontMemo() {
  if (gFontMemoCheck.joinable()) return;
  gFontMemoCheck = std::thread([] {
    char found[QvMAX_PATH];
    if (Qv_FindFontFile(nullptr, found, sizeof found) && gRememberedFont != found)
      Qv_WriteFontMemo(FontMemoPath().c_str(), found);
  });
}

void JoinFontWarmUp() {
  if (gFontWarmUp.joinable()) gFontWarmUp.join();
  if (gFontMemoCheck.joinable()) gFontMemoCheck.join();
}

// The files named on the command line, opened once the main window is up
// (the work area's first drawing says so), each as a dropped file is.
std::vector<std::string> gCommandLineFiles;
bool gFirstDrawn = false;

void OnWorkAreaShown(IPTR, ULONG, ULONG, IPTR *) {
  if (!gFirstDrawn) {
    Qv_StartupStep("main window drawn");
    CheckFontMemo();
  }
  gFirstDrawn = true;
  for (const std::string &file : gCommandLineFiles) Qv_QueueOpenPath(strdup(file.c_str()));
  gCommandLineFiles.clear();
}

// A name as the user gave it, made absolute against the current folder
// when it names an existing file (else kept, so that the load says what
// is wrong with it).
std::string AbsoluteName(const char *name) {
  std::string absolute = name;
  if (char *resolved = realpath(name, nullptr)) {
    absolute = resolved;
    std::free(resolved);
  }
  return absolute;
}

void SetShellObjects(ULONG app, ULONG screen, ULONG window) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return;
  base->App = app;
  // Progress windows and requesters of the image side open on this screen.
  base->Screen = screen;
  base->MainWindow = window;
}

int Run(const sigset_t *stopSignals) {
  ULONG window = 0, screen = 0, workArea = 0;
  const ULONG app = CreateMainWindow(&window, &screen, &workArea);
  if (!app || !window) {
    std::fprintf(stderr, "vellichrome: the main window could not be made\n");
    return 1;
  }
  Qv_StartupStep("main window made");
  if (!OpenLibrary("intuition.library", 0)) {
    // The App's start-up has said why the window system is missing.
    Qv_DisposeObject(app);
    return 1;
  }
  Qv_StartupStep("window system");
  // Closing the main window ends the program; the desktop's close request
  // on the screen goes to it too.
  Qv_AddNotify(window, Qv_CloseWindow, Qv_EveryValue, app, 1, Qv_CloseObject);
  Qv_SetMainWindow(window);
  SetShellObjects(app, screen, window);
  // The panel windows as the user last saved them (none without a
  // snapshot); they open with the screen.
  Qv_RestorePanelLayout();
  gFirstDrawn = false;
  Qv_AddCallBackNotify(workArea, Qv_WorkAreaShown, Qv_EveryValue, OnWorkAreaShown, 0);
  StopOnSignal(stopSignals, app);
  Qv_DoMethod(app, Qv_OpenObject);  // opens the windows and runs until the stop signal
  // The panels and the image side's objects go while the screen the views
  // live on is still there.
  Qv_DisposePanelLayout();
  Qv_DisposeImageBaseObjects();
  SetShellObjects(0, 0, 0);
  Qv_SetMainWindow(0);
  Qv_DisposeObject(app);
  gCommandLineFiles.clear();
  // A lost display ended the run: the windows are closed in order, and the
  // exit status says that the program did not end by choice.
  return Qv_DisplayWasLost() ? 1 : 0;
}

// A start with file names while the program already runs hands them to the
// running one and ends. True when it did; false when no instance took the
// first name (this start then goes on as the running program).
bool HandedToRunningInstance(int argc, char **argv) {
  bool handedOver = false;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') continue;
    if (Qv_HandOverPath(argv[i])) {
      handedOver = true;
    } else if (!handedOver) {
      return false;
    } else {
      std::fprintf(stderr, "vellichrome: the running program did not take %s\n", argv[i]);
    }
  }
  return handedOver;
}

int RunDecrypt(const char *file) {
  if (!file) {
    std::fprintf(stderr, "vellichrome: -decrypt needs a file name\n");
    return 2;
  }
  if (Qv_DecryptFile(file)) return 0;
  std::fprintf(stderr, "vellichrome: %s could not be unscrambled\n", file);
  return 1;
}

}  // namespace

int Qv_VellichromeMain(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("Vellichrome 0.1\n");
      return 0;
    }
    // "-decrypt <file>" unscrambles the file and ends without starting
    // anything else; the exit status says how it went, as a shell expects
    // (0 when the file was unscrambled).
    if (std::strcmp(argv[i], "-decrypt") == 0) return RunDecrypt(i + 1 < argc ? argv[i + 1] : nullptr);
  }
  if (HandedToRunningInstance(argc, argv)) return 0;
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] != '-') gCommandLineFiles.push_back(AbsoluteName(argv[i]));
  sigset_t stopSignals;
  BlockStopSignals(&stopSignals);
  if (!Qv_StartProgram()) return 1;
  const int status = Run(&stopSignals);
  Qv_StopProgram();
  return status;
}

bool Qv_StartProgram() {
  // A file that outgrows the user's file-size limit (ulimit -f) makes the
  // write fail with EFBIG, which the save reports, instead of the signal
  // ending the program with every unsaved picture.
  signal(SIGXFSZ, SIG_IGN);
  WarmUpFont();
  if (!Qv_InitHostKernel()) {
    std::fprintf(stderr, "vellichrome: the host kernel could not start\n");
    JoinFontWarmUp();
    return false;
  }
  Qv_StartupStep("host kernel");
  if (!Qv_Init()) {
    std::fprintf(stderr, "vellichrome: the object system could not start\n");
    Qv_CleanupHostKernel();
    JoinFontWarmUp();
    return false;
  }
  Qv_StartupStep("object system");
  // The image side registers the application's classes; a failure has been
  // told to the user.
  if (!Qv_InitImageBase()) {
    Qv_CleanUp();
    Qv_CleanupHostKernel();
    JoinFontWarmUp();
    return false;
  }
  Qv_StartupStep("image side");
  Qv_InstallShellHooks();
  if (!Qv_InitWorkAreaClass()) {
    std::fprintf(stderr, "vellichrome: the work area class could not be registered\n");
    Qv_StopProgram();
    return false;
  }
  if (!Qv_InitNewImageReqClass(Qv_GetGlobalData())) {
    std::fprintf(stderr, "vellichrome: the new-image requester class could not be registered\n");
    Qv_StopProgram();
    return false;
  }
  if (!Qv_StartFileOpener()) {
    std::fprintf(stderr, "vellichrome: the file opener could not be made\n");
    Qv_StopProgram();
    return false;
  }
  Qv_StartupStep("work area and file opener");
  return true;
}

void Qv_StopProgram() {
  JoinFontWarmUp();
  // No file arrives from outside any more.
  Qv_RemoveShellHooks();
  // What the shell keeps in the image base goes before the image side;
  // with the root image its thread, and with it every queued open.
  if (Qv_ImageBase && Qv_ImageBase->OpenCount == 1) Qv_DisposeImageBaseObjects();
  Qv_StopFileOpener();
  Qv_CleanupNewImageReqClass();
  Qv_CleanupWorkAreaClass();
  Qv_CleanupImageBase();
  Qv_CleanUp();
  Qv_CleanupHostKernel();
}
