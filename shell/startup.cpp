#include "shell/startup.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Qv/CatalogTexts.h"
#include "Qv/ModalWait.h"
#include "Qv/App.h"
#include "Qv/CreateObjects.h"
#include "Qv/Screen.h"
#include "Qv/ShortcutKeys.h"
#include "Qv/TipOfTheDay.h"
#include "Qv/Window.h"
#include "Qv/Catalog.h"
#include "Qv/Requester.h"
#include "Qv/main.h"
#include "Vls/Qv/VellichromePrefs.h"
#include "Vls/PlugIns/PanelLayout.h"
#include "Vls/PlugIns/PluginContainerWindow.h"
#include "Vls/lib/record/imagebase.h"
#include "media/RootMedia.h"
#include "host/dos/dos.h"
#include "host/exec/kernel.h"
#include "host/exec/libraries.h"
#include "host/exec/signals.h"
#include "host/exec/tasks.h"
#include "host/graphics/rastport.h"
#include "host/windows/windows.h"
#include "Vls/Qv/histogramrequester.h"
#include "shell/EULA.h"
#include "shell/FileCipher.h"
#include "shell/FileOpener.h"
#include "shell/FontMemo.h"
#include "shell/NewImageReq.h"
#include "shell/StartupTimes.h"
#include "shell/WorkArea.h"
#include "shell/hooks.h"
#include "shell/MainToolbar.h"
#include "shell/mainmenu.h"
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
// (the work area's first drawing says so) and the panel windows are on
// their way, each as a dropped file is. Names handed over by a second start
// before then (as while the agreement waits for its answer) join them: a
// view opened before the main window would be placed without it and end up
// under the toolbar. The hand-over thread adds to the list.
std::mutex gStartFilesLock;
std::vector<std::string> gStartFiles;  // under gStartFilesLock
bool gOpeningFiles = false;                  // under gStartFilesLock
bool gFirstDrawn = false;

// The work that can follow the first drawn window waits for a notification
// the first drawing posts to the main window's thread: it arrives once that
// drawing is out.
IPTR gAfterFirstDrawFired[4] = {Qv_WorkAreaAfterFirstDraw, 1, 0, 0};  // read when the post is run

void AfterFirstDraw(IPTR window, ULONG workArea, ULONG, IPTR *);

// userData: the main window.
void OnWorkAreaShown(IPTR window, ULONG workArea, ULONG, IPTR *) {
  if (!gFirstDrawn) {
    Qv_StartupStep("main window drawn");
    CheckFontMemo();
    if (!Qv_DoAsyncMethod(ULONG(window), Qv_PostAsyncMethod, workArea, Qv_FireNotify, workArea,
                          reinterpret_cast<IPTR>(gAfterFirstDrawFired), 0))
      AfterFirstDraw(window, workArea, Qv_WorkAreaAfterFirstDraw, nullptr);
  }
  gFirstDrawn = true;
}

// Keeps a name for the run's first drawing; false once names are opened as
// they come.
bool KeepForStart(const char *path) {
  std::lock_guard hold(gStartFilesLock);
  if (gOpeningFiles) return false;
  gStartFiles.emplace_back(path);
  return true;
}

void ForgetStartFiles() {
  std::lock_guard hold(gStartFilesLock);
  gStartFiles.clear();
  gOpeningFiles = false;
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

// The height below which a panel window would lie under the toolbar.
constexpr LONG kToolbarCovers = 40;

// A picture every installation has: without it the program was started
// away from its data or installed incompletely.
void CheckInstallation() {
  char path[QvMAX_PATH];
  if (Qv_GetDataPath("Data/Images/ToolBar/Magnify+", path) && Qv_DoesFileExist(path)) return;
  Qv_MessageBoxA(Qv_GetCatalogString(kTextVellichromeWarning),
                 Qv_GetCatalogString(kTextPicturesMissing),
                 Qv_MessageWarning2);
}

// The toolbar across the top of the screen (opened now to learn its
// width), and a word when the display shows too few colours for images.
void FitToScreen(const Qv_MainToolbar &bar) {
  if (!Qv_DoMethod(bar.screen, Qv_GetHostScreen)) Qv_DoMethod(bar.screen, Qv_OpenHostScreen);
  const auto *screen = reinterpret_cast<const struct Screen *>(Qv_DoMethod(bar.screen, Qv_GetHostScreen));
  if (!screen) return;
  Qv_FitToolbarToScreen(bar, screen->Width);
  if (Qv_DisplayBitsPerPixel < 15)
    Qv_MessageBoxA(Qv_GetCatalogString(kTextVellichromeWarning),
                   "Vellichrome needs a display of at least 16 bits per pixel to show images correctly.",
                   Qv_MessageWarning);
}

// The panel windows as the user last saved them (none without a
// snapshot), restored once the main window is drawn (a user waits for the
// toolbar, not for the panels) and opened on the screen that is up by
// then; the restore keeps the first in the image base. They open as asked
// for where start-up kept their place, after the main window and before
// the tip of the day: a window asked for after that place (the tip, a
// requester the user opened meanwhile) or a click keeps the keys.
// The first keeps the place the user gave it unless the toolbar would
// cover it: it opens below the toolbar (its place is worked out on its own
// thread as it opens, after this).
// The run's end and that restore exclude each other: a restore that comes
// after the end does not happen, and windows it opened while the screen
// closed are closed by the end (EndPanelLayout).
constexpr ULONG kKeptPanelRequests = 64;  // a layout of more windows numbers the rest alike
Qv_KeptOpenRequests gPanelRequests;
std::mutex gPanelLayoutLock;
bool gRunEnded = false;  // under gPanelLayoutLock

void KeepPanelLayoutPlace() {
  gPanelRequests = {Qv_WindowOpenRequests(kKeptPanelRequests), kKeptPanelRequests};
}

// The layout a first run starts with, in place of a snapshot that is
// missing or damaged (cut short, not stored-object text, no panel window
// in it): without it the program would show no panel at all.
constexpr const char *kShippedPanelLayout = "Data/Prefs/PluginContainerSnapShot.QvStr";

void RestorePanelLayout() {
  if (Qv_RestorePanelLayout(nullptr, 0, gPanelRequests)) return;
  char shipped[QvMAX_PATH];
  char snapshot[QvMAX_PATH];
  if (Qv_GetPanelLayoutFile(snapshot) && Qv_DoesFileExist(snapshot))
    std::fprintf(stderr, "vellichrome: the panel layout in %s is damaged; the first-run layout is used\n", snapshot);
  if (Qv_GetDataPath(kShippedPanelLayout, shipped)) Qv_RestorePanelLayout(shipped, 0, gPanelRequests);
}

void AfterFirstDraw(IPTR window, ULONG, ULONG, IPTR *) {
  std::lock_guard hold(gPanelLayoutLock);
  if (gRunEnded) return;
  RestorePanelLayout();
  const ULONG panels = Qv_ImageBase ? Qv_ImageBase->PanelWindow : 0;
  if (panels && LONG(Qv_DoMethod(panels, Qv_GetPanelWindowY)) < kToolbarCovers)
    Qv_DoMethod(panels, Qv_SetWindowBelow, ULONG(window));
  Qv_StartupStep("panel layout");
  Qv_OpenStartFiles();
}

// After the run: no restore from here on, and the panel windows closed
// (the screen has closed those it held when it closed).
void EndPanelLayout() {
  {
    std::lock_guard hold(gPanelLayoutLock);
    gRunEnded = true;
  }
  if (const ULONG root = Qv_GetPanelLayoutRoot()) Qv_DoMethod(root, Qv_CloseObject);
}

// Without the preset the preferences name (no media presets installed) the
// program still paints: with a plain round brush of that name, kept in the
// media list like a preset.
void EnsurePaintMedium() {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base || Qv_GetGlobalMedia(base) || !base->MediaList) return;
  const ULONG medium = Qv_CreateObject("RootMedia", QvTAG_Done);
  if (!medium) return;
  char name[sizeof(base->DefaultMediaName)];
  Qv_CopyDefaultMediaName(base, name, sizeof name);
  Qv_DoMethod(medium, Qv_SetMediaSize, 9);
  Qv_DoMethod(medium, Qv_SetMediaPressure, 255);
  Qv_DoMethod(medium, Qv_SetMediaFreehandMode, 1);
  Qv_DoMethod(medium, Qv_SetObjectName, name);
  Qv_DoMethod(base->MediaList, Qv_AddTail, medium);
  Qv_SetGlobalMedia(base, medium, name);
}

void ForgetTipOfTheDay() {
  if (Qv_ImageBase) Qv_ImageBase->TipOfTheDay = 0;
}

// The preferences window joins the screen, so that it gets its thread when
// the run starts and File > Preferences... can open it; it stays closed
// until then. It belongs to the image side, which disposes it: it leaves
// the screen before the screen goes.
void AddPrefsWindow(ULONG screen) {
  const ULONG prefs = Qv_ImageBase ? Qv_ImageBase->Prefs : 0;
  if (prefs && screen) Qv_DoMethod(screen, Qv_AddTail, prefs);
}

void RemovePrefsWindow(ULONG screen) {
  const ULONG prefs = Qv_ImageBase ? Qv_ImageBase->Prefs : 0;
  if (!prefs || !screen) return;
  Qv_DoMethod(prefs, Qv_CloseWindow);
  Qv_DoMethod(screen, Qv_Remove, prefs);
}

void SavePreferences() {
  const ULONG prefs = Qv_ImageBase ? Qv_ImageBase->Prefs : 0;
  if (!prefs) return;
  Qv_DoMethod(prefs, Qv_RefreshPrefsGadgets);
  if (!Qv_DoMethod(prefs, Qv_SavePrefs)) std::fprintf(stderr, "vellichrome: the preferences could not be saved\n");
}

// The panel windows as the user leaves them come back at the next start,
// without a "Save Layout" of the user's own.
void SavePanelLayout() {
  if (Qv_GetPanelLayoutRoot() && !Qv_SavePanelLayout())
    std::fprintf(stderr, "vellichrome: the panel layout could not be saved\n");
}

void DisposeMainWindow(ULONG app, ULONG screen) {
  Qv_CloseHistogramRequester();
  RemovePrefsWindow(screen);
  Qv_DisposePanelLayout();
  Qv_DisposeImageBaseObjects();
  SetShellObjects(0, 0, 0);
  ForgetTipOfTheDay();  // it goes with the screen
  Qv_SetMainWindow(0);
  Qv_DisposeObject(app);
  Qv__ForgetMainMenus();
  ForgetStartFiles();
}

int Run(const sigset_t *stopSignals) {
  Qv_MainToolbar bar;
  if (!Qv_CreateMainToolbar(&bar)) {
    std::fprintf(stderr, "vellichrome: the main window could not be made\n");
    return 1;
  }
  const ULONG app = bar.app;
  Qv_StartupStep("main window made");
  if (!OpenLibrary("intuition.library", 0)) {
    // The App's start-up has said why the window system is missing.
    Qv_DisposeObject(app);
    return 1;
  }
  Qv_StartupStep("window system");
  CheckInstallation();
  Qv_WireMainToolbar(bar);
  Qv_AddMainMenus(bar);
  Qv_SetMainWindow(bar.window);
  SetShellObjects(app, bar.screen, bar.window);
  if (const ULONG prefs = Qv_ImageBase ? Qv_ImageBase->Prefs : 0) Qv_DoMethod(prefs, Qv_ApplyPrefs);
  EnsurePaintMedium();
  FitToScreen(bar);
  KeepPanelLayoutPlace();
  Qv_AddTipOfTheDay(bar.screen);
  AddPrefsWindow(bar.screen);
  // From here SIGINT and SIGTERM end the program, also while the agreement
  // waits for its answer (the stop signal ends that wait unanswered).
  StopOnSignal(stopSignals, app);
  if (!Qv__DoEULA()) {
    // Stopped from outside while it asked: an end the user chose, not a
    // refusal.
    const bool stopped = (SetSignal(0, 0) & QvSIGF_Stop) != 0;
    if (!stopped) std::fprintf(stderr, "vellichrome: the licence agreement was not accepted; the program ends\n");
    DisposeMainWindow(app, bar.screen);
    // Unaccepted, the program leaves the user's folders as it found them.
    Qv_RemoveFirstRunDefaults();
    return stopped ? 0 : 1;
  }
  gFirstDrawn = false;
  gRunEnded = false;
  Qv_AddCallBackNotify(bar.workArea, Qv_WorkAreaShown, Qv_EveryValue, OnWorkAreaShown, bar.window);
  Qv_AddCallBackNotify(bar.workArea, Qv_WorkAreaAfterFirstDraw, Qv_EveryValue, AfterFirstDraw, bar.window);
  // At the end of the run the requesters still waiting for an answer end
  // unanswered, so that the window threads waiting on them let go of their
  // windows; an earlier run in this process ended every wait.
  Qv_ModalWait::AllowAgain();
  Qv_SetAppRunEndedHook(&Qv_ModalWait::EndAll);
  Qv_DoMethod(app, Qv_OpenObject);  // opens the windows and runs until the stop signal
  EndPanelLayout();
  SavePreferences();
  SavePanelLayout();
  // The panels and the image side's objects go while the screen the views
  // live on is still there.
  DisposeMainWindow(app, bar.screen);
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

int RunDecrypt(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "vellichrome: -decrypt needs exactly one file name\n");
    return 2;
  }
  if (Qv_DecryptFile(argv[2])) return 0;
  std::fprintf(stderr, "vellichrome: %s could not be unscrambled\n", argv[2]);
  return 1;
}

}  // namespace

ULONG Qv_AddTipOfTheDay(ULONG screen) {
  char tips[QvMAX_PATH], state[QvMAX_PATH];
  if (!screen || !Qv_GetDataPath("Data/Lingua/TipOfTheDay.QvStr", tips) ||
      !Qv_GetPrefsPath("Prefs/TipOfTheDayPrefs", state))
    return 0;
  // The screen opens the windows it holds when its host screen opens: the
  // tip window joins it after that and opens only when asked.
  if (!Qv_DoMethod(screen, Qv_GetHostScreen)) Qv_DoMethod(screen, Qv_OpenHostScreen);
  const ULONG tip = Qv_CreateObject("TipOfTheDay", Qv_SetTipOfTheDayFile, tips, Qv_SetTipOfTheDayPrefsFile, state);
  if (!tip) return 0;
  if (!Qv_DoMethod(screen, Qv_AddTail, tip)) {
    Qv_DisposeObject(tip);
    return 0;
  }
  if (Qv_ImageBase) Qv_ImageBase->TipOfTheDay = tip;
  // Counted open now; it opens when the run starts its thread.
  if (Qv_DoMethod(tip, Qv_GetTipOfTheDayShowAtStart)) Qv_DoMethod(tip, Qv_OpenWindow);
  return tip;
}

namespace {

// The folders and files this start made for the first run, in the order
// made (a folder before what is in it).
std::vector<std::filesystem::path> gMadeForFirstRun;

// Makes the folder and the missing ones above it, each noted as made.
void MakeFolderNoted(const std::filesystem::path &folder) {
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path at = folder; !at.empty() && !std::filesystem::exists(at); at = at.parent_path()) {
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  for (auto made = missing.rbegin(); made != missing.rend(); ++made) {
    std::error_code failed;
    if (!std::filesystem::create_directory(*made, failed)) return;
    gMadeForFirstRun.push_back(*made);
  }
}

}  // namespace

ULONG Qv_CopyFirstRunDefaults() {
  const Qv_FirstRunDefault *defaults = Qv_FirstRunDefaults(nullptr);
  ULONG copied = 0;
  for (const Qv_FirstRunDefault *d = defaults; d->shipped; ++d) {
    char target[QvMAX_PATH], shipped[QvMAX_PATH];
    if (!Qv_GetPrefsPath(d->user, target) || Qv_DoesFileExist(target)) continue;
    if (!Qv_GetDataPath(d->shipped, shipped) || !Qv_DoesFileExist(shipped)) continue;
    MakeFolderNoted(std::filesystem::path(target).parent_path());
    if (!Qv_CopyFile(shipped, target)) continue;
    gMadeForFirstRun.emplace_back(target);
    ++copied;
  }
  return copied;
}

void Qv_RemoveFirstRunDefaults() {
  // Newest first: a folder is empty by the time its turn comes, unless
  // something else was put in it, which stays with it.
  for (auto made = gMadeForFirstRun.rbegin(); made != gMadeForFirstRun.rend(); ++made) {
    std::error_code kept;
    std::filesystem::remove(*made, kept);
  }
  gMadeForFirstRun.clear();
}

const Qv_FirstRunDefault *Qv_FirstRunDefaults(ULONG *count) {
  static const Qv_FirstRunDefault kDefaults[] = {
      {"Data/Prefs/VellichromePrefs.QvStr", "Prefs/VellichromePrefs.QvStr"},
      {kShippedPanelLayout, "Prefs/PluginContainerSnapShot.QvStr"},
      {"Data/Palettes/Default.rgb32f", "Palettes/Default.rgb32f"},
      {nullptr, nullptr},
  };
  if (count) *count = ULONG(std::size(kDefaults) - 1);
  return kDefaults;
}

int Qv_VellichromeMain(int argc, char **argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("Vellichrome 0.1\n");
    return 0;
  }
  // "-decrypt <file>" unscrambles the file and ends without starting
  // anything else; the exit status says how it went, as a shell expects
  // (0 when the file was unscrambled). Only as the first argument: a file
  // of that name further on is opened like any other.
  if (argc >= 2 && std::strcmp(argv[1], "-decrypt") == 0) return RunDecrypt(argc, argv);
  if (HandedToRunningInstance(argc, argv)) return 0;
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] != '-') KeepForStart(AbsoluteName(argv[i]).c_str());
  // What a first run needs in the per-user folder: each shipped default
  // that the user has not got yet (nothing the user has is replaced).
  Qv_CopyFirstRunDefaults();
  sigset_t stopSignals;
  BlockStopSignals(&stopSignals);
  if (!Qv_StartProgram()) return 1;
  const int status = Run(&stopSignals);
  Qv_StopProgram();
  return status;
}

void Qv_OpenPathOnceStarted(char *path) {
  if (!path) return;
  if (KeepForStart(path))
    std::free(path);
  else
    Qv_QueueOpenPath(path);
}

void Qv_OpenStartFiles() {
  std::vector<std::string> files;
  {
    std::lock_guard hold(gStartFilesLock);
    files.swap(gStartFiles);
    gOpeningFiles = true;
  }
  for (const std::string &file : files) Qv_QueueOpenPath(strdup(file.c_str()));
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
  ForgetStartFiles();
  // What the shell keeps in the image base goes before the image side;
  // with the root image its thread, and with it every queued open.
  if (Qv_ImageBase && Qv_ImageBase->OpenCount == 1) Qv_DisposeImageBaseObjects();
  // The commands' menu items and controls went with their windows.
  Qv__ForgetMainMenus();
  Qv_StopFileOpener();
  Qv_CleanupNewImageReqClass();
  Qv_CleanupWorkAreaClass();
  Qv_CleanupImageBase();
  // The menus' Ctrl keys, once no window thread is left to run one.
  Qv_FreeGlobalShortcutKeys();
  Qv_CleanUp();
  Qv_CleanupHostKernel();
}
