// The file opener (see FileOpener.h).
//
//   id         name              args     result
//   0x7F2000A  Qv_OpenPathNow    path     the new image or 0
//   0x7F20014  Qv_OpenFolderNow  folder   the new image or 0
//   0x7F2001E  Qv_NewImageNow    -        the new image or 0
//   0x7F20028  Qv_GrabScreenNow  -        the new image or 0
//
// All run on the root image's thread, where the queue delivers them.
//
// Lock order: gPendingLock is a leaf, never held while posting or opening.
#include "shell/FileOpener.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/lib/record/image.h"
#include "Vls/Files/imagefiles.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "shell/NewImageReq.h"

namespace {

ULONG gOpener = 0;

// Names queued and not yet taken by their call.
std::mutex gPendingLock;
std::set<char *> gPending;

bool TakePending(char *path) {
  std::lock_guard<std::mutex> hold(gPendingLock);
  return gPending.erase(path) != 0;
}

IPTR OpenOnRootImage(CONST_STRPTR path) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base || !base->RootImage) return 0;
  return Qv_DoImageMethod(base->RootImage, Qv_OpenImage, path);
}

IPTR Opener_OpenPath(char *path) {
  if (!path || !TakePending(path)) return 0;
  const IPTR image = OpenOnRootImage(path);
  std::free(path);
  return image;
}

IPTR Opener_OpenFolder(char *folder) {
  if (!folder || !TakePending(folder)) return 0;
  IPTR image = 0;
  if (Qv_ImageBaseData *base = Qv_ImageBase) {
    Qv_SetBaseText(base, &Qv_ImageBaseData::LoadPath, folder);
    image = OpenOnRootImage(nullptr);
  }
  std::free(folder);
  return image;
}

IPTR GrabScreen() {
  const ULONG loader = Qv_CreateObject("ScreenGrabQVIO");
  if (!loader) return 0;
  Qv_Image *image = Qv__LoadImage(nullptr, nullptr, loader, 0);
  Qv_DisposeObject(loader);
  return reinterpret_cast<IPTR>(image);
}

IPTR Qv_DoFileOpenerClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  switch (id) {
    case Qv_OpenPathNow: return Opener_OpenPath(reinterpret_cast<char *>(args[0]));
    case Qv_OpenFolderNow: return Opener_OpenFolder(reinterpret_cast<char *>(args[0]));
    case Qv_NewImageNow: return reinterpret_cast<IPTR>(Qv_DoNewImageReq(0));
    case Qv_GrabScreenNow: return GrabScreen();
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kOpenerInfo{.Name = Qv_FileOpenerClassName,
                                    .Super = "Root",
                                    .ClassID = Qv_FileOpenerClassID,
                                    .InstanceSize = sizeof(Qv_Object),
                                    .Do = Qv_DoFileOpenerClassMethod};
using OpenerClass = qv::ClassOf<kOpenerInfo>;

// The call goes to the root image's port as a delivery to the opener.
void Queue(ULONG method, char *path) {
  if (!path) return;
  Qv_ImageBaseData *base = Qv_ImageBase;
  Qv_Image *root = base ? base->RootImage : nullptr;
  {
    std::lock_guard<std::mutex> hold(gPendingLock);
    gPending.insert(path);
  }
  if (root && gOpener && Qv_DoAsyncImageMethod(root, Qv_PostAsyncMethod, gOpener, method, path)) return;
  if (TakePending(path)) std::free(path);
}

}  // namespace

ULONG Qv_StartFileOpener() {
  if (!OpenerClass::Init(Qv_GetGlobalData())) return 0;
  gOpener = Qv_CreateObject(Qv_FileOpenerClassName);
  if (!gOpener) OpenerClass::Cleanup();
  return gOpener ? 1 : 0;
}

void Qv_StopFileOpener() {
  Qv_DisposeObject(gOpener);
  gOpener = 0;
  OpenerClass::Cleanup();
  std::lock_guard<std::mutex> hold(gPendingLock);
  for (char *path : gPending) std::free(path);
  gPending.clear();
}

void Qv_QueueOpenPath(char *path) { Queue(Qv_OpenPathNow, path); }

void Qv_QueueOpenFolder(char *path) { Queue(Qv_OpenFolderNow, path); }

namespace {

ULONG QueueCommand(ULONG method) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  Qv_Image *root = base ? base->RootImage : nullptr;
  return root && gOpener && Qv_DoAsyncImageMethod(root, Qv_PostAsyncMethod, gOpener, method, 0) ? 1 : 0;
}

}  // namespace

ULONG Qv_QueueNewImage() { return QueueCommand(Qv_NewImageNow); }
ULONG Qv_QueueScreenGrab() { return QueueCommand(Qv_GrabScreenNow); }
