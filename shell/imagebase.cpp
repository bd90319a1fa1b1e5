// Start-up and shutdown of the image side (see imagebase.h).
//
// Order of start-up: the record and its start values, the object system
// (nested: the program has started it already) with the image base in its
// global record, the class search folders, the language catalog, the
// application's classes, the I/O library, the image file hooks, the root
// image with its thread, the media list, the preferences object. Shutdown
// takes down the same parts in the reverse order.
//
// A failed start stops again what it had started (a Started record says
// what), so that the program or a test can end cleanly and a later start
// begins from nothing.
#include "shell/imagebase.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "Qv/Catalog.h"
#include "Qv/Requester.h"
#include "Qv/StoredText.h"
#include "Qv/main.h"
#include "Vls/Files/imagefiles.h"
#include "Vls/ImageView.h"
#include "Vls/lib/record/currenttool.h"
#include "Vls/lib/record/image.h"
#include "host/dos/dos.h"
#include "qvio/qvio.h"
#include "qvio/qvio_buffer.h"
#include "shell/StartupTimes.h"
#include "shell/classes.h"

const char *Qv_ImageBaseCatalogName = QvCATALOG_NAME;

namespace {

constexpr const char *kSeriousError = "Serious Error";
constexpr const char *kCantOpenCatalog = "Cant open language file ";
// The I/O library is linked: a program without it does not start, so the
// "Cant Open QVIO.library" case is the dynamic loader's to report.
constexpr const char *kCantInitQVIO = "Cant Initialise QVIO.library";
constexpr const char *kPrefsFile = "Prefs/VellichromePrefs.QvStr";
constexpr const char *kPrefsClass = "VellichromePrefs";
constexpr const char *kShippedPrefsFile = "Data/Prefs/VellichromePrefs.QvStr";

// Folders searched for class libraries of these kinds, in this order.
constexpr const char *kClassFolders[] = {
    "Vellichrome:Data/Modes/", "Vellichrome:Data/Media/Classes/", "Vellichrome:Data/Tools/",
    "Vellichrome:Data/Tools/Actions/", "Vellichrome:Data/Qv/", "Vellichrome:Data/QVIO/"};

// What the running start has brought up, for the way down.
struct Started {
  bool objectSystem = false;
  bool searchFolders[std::size(kClassFolders)] = {};
  bool catalog = false;
  bool classes = false;
  bool qvio = false;
  bool fileHooks = false;
};
Started gStarted;

void Tell(const char *text) { Qv_MessageBoxA(kSeriousError, text, Qv_MessageWarning); }

void AddClassFolders() {
  for (size_t i = 0; i < std::size(kClassFolders); ++i)
    gStarted.searchFolders[i] = Qv_AddExternalClassSearchPath(kClassFolders[i]) != 0;
}

void RemoveClassFolders() {
  for (size_t i = std::size(kClassFolders); i-- > 0;) {
    if (gStarted.searchFolders[i]) Qv_RemoveExternalClassSearchPath(kClassFolders[i]);
    gStarted.searchFolders[i] = false;
  }
}

// The catalog: opened here unless one is open already (then it is not
// ours to close).
// The file the catalog was looked for in, as the user finds it on disk
// (the program's data folder is found from where the program stands).
std::string CatalogFile(const char *name) {
  if (!name || name[0] == '/') return name ? name : "";
  char path[QvMAX_PATH];
  return Qv_GetDataPath(name, path) ? path : name;
}

bool OpenCatalog(Qv_ImageBaseData *base) {
  if (!Qv_IsCatalogOpen()) {
    if (!Qv__OpenCatalog(Qv_ImageBaseCatalogName, nullptr)) return false;
    gStarted.catalog = true;
  }
  base->LocaleStrings = Qv_GetCatalogStrings(nullptr);
  return true;
}

// The I/O library speaks to the user through the toolkit: its messages
// (a file that cannot be opened, a failed save, a damaged file) are message
// boxes on the program's screen, and a class's load options (a capture's
// settings, a Photo CD resolution) a modal requester there, each shown by
// the thread that loads or saves. The panel stays the class's.
ULONG ShowLibraryMessage(CONST_STRPTR title, CONST_STRPTR text) {
  return Qv_MessageBoxA(title, text, Qv_MessageWarning);
}
ULONG ShowLibraryRequester(CONST_STRPTR title, ULONG panel) {
  const ULONG screen = Qv_ImageBase ? Qv_ImageBase->Screen : 0;
  return Qv_ShowRequester(title, panel, 0, screen, 0, QvTAG_Done);
}
constexpr QVIO_UserInterface kLibraryInterface{ShowLibraryMessage, ShowLibraryRequester};

bool StartQVIO(Qv_ImageBaseData *base) {
  base->QVIOGlobal = QVIO_Init(base->QvGlobal);
  if (!base->QVIOGlobal) {
    Tell(kCantInitQVIO);
    return false;
  }
  QVIO_SetUserInterface(&kLibraryInterface);
  gStarted.qvio = true;
  base->QVIOLibBase = base->QVIOGlobal;
  return true;
}

// The root image: 8 x 8 at depth 24, with its own thread and port.
bool MakeRootImage(Qv_ImageBaseData *base) {
  auto *root = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image));
  if (!root) return false;
  if (!Qv_AllocImage(root, 8, 8, 24, 0)) {
    Qv_DisposeImageObject(root);
    return false;
  }
  base->RootImage = root;
  return true;
}

// The preferences object restored from a file, when the file restores to
// one; 0 otherwise (the file is missing, damaged or holds something else).
ULONG RestorePrefs(const char *path) {
  const ULONG prefs = Qv_RestoreObjectFromDisk(path);
  if (!prefs) return 0;
  Qv_Object *instance = Qv_GetObjectInstance(prefs);
  if (instance && instance->Class && std::strcmp(instance->Class->Name, kPrefsClass) == 0) return prefs;
  Qv_DisposeObject(prefs);
  return 0;
}

// The user's stored preferences, else the copy the program ships (a first
// run), else a new object with the start values; 0 while the class does
// not exist.
ULONG MakePrefs() {
  char path[QvMAX_PATH];
  if (Qv_GetPrefsPath(kPrefsFile, path))
    if (const ULONG prefs = RestorePrefs(path)) return prefs;
  if (Qv_GetDataPath(kShippedPrefsFile, path))
    if (const ULONG prefs = RestorePrefs(path)) return prefs;
  return Qv_CreateObject(kPrefsClass);
}

// Takes down what gStarted says is up, in the reverse order of start-up.
void StopStarted(Qv_ImageBaseData *base) {
  if (gStarted.fileHooks) Qv_RemoveImageFileHooks();
  gStarted.fileHooks = false;
  if (gStarted.qvio) {
    QVIO_SetUserInterface(nullptr);
    QVIO_Cleanup(base->QvGlobal);
  }
  gStarted.qvio = false;
  base->QVIOGlobal = nullptr;
  base->QVIOLibBase = nullptr;
  if (gStarted.classes) Qv_CleanupApplicationClasses();
  gStarted.classes = false;
  if (gStarted.catalog) Qv__CloseCatalog();
  gStarted.catalog = false;
  base->LocaleStrings = nullptr;
  RemoveClassFolders();
  if (gStarted.objectSystem) {
    if (Qv_GlobalData *gd = Qv_GetGlobalData()) {
      gd->ImageBase = nullptr;
      gd->ImageBaseLib = 0;
    }
    Qv_CleanUp();
  }
  gStarted.objectSystem = false;
  Qv__CleanupImageBaseRecord();
}

Qv_ImageBaseData *FailStart(Qv_ImageBaseData *base) {
  StopStarted(base);
  return nullptr;
}

Qv_ImageBaseData *StartImageSide(Qv_ImageBaseData *base) {
  Qv_GlobalData *gd = Qv_Init();
  if (!gd) return FailStart(base);
  gStarted.objectSystem = true;
  gd->ImageBase = reinterpret_cast<struct Qv_ImageBase *>(base);
  gd->ImageBaseLib = Qv_ImageBaseLib;
  base->QvGlobal = gd;
  base->QvLibBase = reinterpret_cast<APTR>(QvBase);

  AddClassFolders();
  if (!OpenCatalog(base)) {
    Tell((kCantOpenCatalog + CatalogFile(Qv_ImageBaseCatalogName)).c_str());
    return FailStart(base);
  }
  Qv_StartupStep("catalog");
  Qv_InitApplicationClasses(gd);
  gStarted.classes = true;
  Qv_StartupStep("application classes");
  if (!StartQVIO(base)) return FailStart(base);
  Qv_InstallImageFileHooks();
  gStarted.fileHooks = true;
  Qv_StartupStep("I/O library");

  if (!MakeRootImage(base)) return FailStart(base);
  base->MediaList = Qv_CreateObject("LinkedList");
  if (!base->MediaList) {
    Qv_DisposeImageObject(base->RootImage);
    base->RootImage = nullptr;
    return FailStart(base);
  }
  Qv_StartupStep("root image");
  base->Prefs = MakePrefs();
  Qv_StartupStep("preferences");
  return base;
}

void DisposeListedImages(Qv_ImageBaseData *base) {
  // Disposing an image unlinks it. The list lock is never held while an
  // image goes.
  Qv_Image *previous = nullptr;
  for (;;) {
    ObtainSemaphore(&base->ListLock);
    Qv_Image *image = first_image(base);
    ReleaseSemaphore(&base->ListLock);
    if (!image || image == previous) break;
    Qv_DisposeImageObject(image);
    previous = image;
  }
  Qv__SetActiveImage(nullptr);
}

}  // namespace

Qv_ImageBaseData *Qv_InitImageBase() {
  if (Qv_ImageBase && Qv_ImageBase->OpenCount != 0) return Qv__InitImageBaseRecord();
  // The record with its start values; OpenCount is 1 from here on.
  Qv_ImageBaseData *base = Qv__InitImageBaseRecord();
  return StartImageSide(base);
}

void Qv_CleanupImageBase() {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base || base->OpenCount == 0) return;
  if (base->OpenCount > 1) {
    Qv__CleanupImageBaseRecord();
    return;
  }
  Qv_DisposeObject(base->PageSetup);
  base->PageSetup = 0;
  Qv__CleanupRedraw();
  StopStarted(base);
}

void Qv_DisposeImageBaseObjects() {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return;
  // An open from outside may still wait for the user to answer its message
  // box on the root image's thread: the end of the program ends it, so that
  // the root image's dispose does not wait for an answer that never comes.
  if (base->RootImage) Qv__InterruptImageThread(base->RootImage);
  // A tool may hold a step it is still drawing on a layer (a shape whose
  // button never came up): it lets go while the layer is still there.
  if (const ULONG tool = Qv_CurrentTool()) Qv_DoMethod(tool, Qv_DeselectObject, 0);
  Qv_DisposeImageObject(base->RootImage);
  base->RootImage = nullptr;
  DisposeListedImages(base);
  Qv_DisposeObject(base->MediaList);
  base->MediaList = 0;
  Qv_DisposeObject(base->CurrentLoader);
  Qv_DisposeObject(base->CurrentSaver);
  base->CurrentLoader = base->CurrentSaver = 0;
  Qv_DisposeObject(base->Prefs);
  base->Prefs = 0;
}
