// App class: the root of the user interface and the start and stop of the
// host layer (see App.h, which declares its methods). Its run method blocks
// the creating task until QvSIGF_Stop.
#include "Qv/App.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "Qv/classes.h"
#include "Qv/main.h"
#include "host/exec/exec.h"
#include "host/windows/windows.h"

namespace {

struct Qv_AppObject {
  Qv_Object Header;           // Header.SuperHandle: the Group part
  Task *Owner;                // the task the stop signal wakes
  MsgPort *Port;
  UBYTE Five;
  CONST_STRPTR Name;
  CONST_STRPTR Title;
  CONST_STRPTR Info;
  WORD Number;                // kept multiplied by 3
  MsgPort *PortAgain;
};

using AppAttributes = qv::Attributes<Qv_AppMethods>;

bool gGraphicsStarted = false;

Qv_AppObject *AppOf(Qv_Object *obj) { return reinterpret_cast<Qv_AppObject *>(obj); }

// The tasks waiting inside a run method; losing the display stops them.
std::mutex gRunningLock;
std::vector<Task *> gRunningOwners;  // under gRunningLock

void StopRunningApps() {
  std::lock_guard guard(gRunningLock);
  for (Task *owner : gRunningOwners) Signal(owner, QvSIGF_Stop);
}

std::atomic<Qv_AppRunEndedHook> gRunEndedHook{nullptr};

// The run method: open the members, wait for the stop signal (other
// signals do not end the wait), close the members. Without a display there
// is nothing to wait for: a display lost before or during the run stops it.
IPTR App_Run(Qv_AppObject *self, IPTR *args) {
  {
    std::lock_guard guard(gRunningLock);
    gRunningOwners.push_back(self->Owner);
  }
  Qv_DoMethodA(self->Header.SuperHandle, Qv_OpenObject, args);
  if (Qv_DisplayWasLost()) Signal(self->Owner, QvSIGF_Stop);
  while (!(Wait(QvSIGF_Stop) & QvSIGF_Stop)) {
  }
  {
    std::lock_guard guard(gRunningLock);
    gRunningOwners.erase(std::find(gRunningOwners.begin(), gRunningOwners.end(), self->Owner));
  }
  if (Qv_AppRunEndedHook hook = gRunEndedHook.load()) hook();
  Qv_DoMethodA(self->Header.SuperHandle, Qv_CloseObject, args);
  return 0;
}

bool App_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_AppObject *self = AppOf(obj);
  self->Port = CreateMsgPort();
  if (!self->Port) return false;
  self->Owner = FindTask(nullptr);
  self->Five = 5;
  self->Name = "Unnamed Qv App";
  self->Title = "Unnamed Qv App";
  self->Info = "";
  self->Number = 3;
  self->PortAgain = self->Port;
  return true;
}

void App_Release(Qv_Object *obj) {
  Qv_AppObject *self = AppOf(obj);
  MsgPort *port = self->Port;
  self->Port = self->PortAgain = nullptr;
  if (port) DeleteMsgPort(port);
}

IPTR Qv_DoAppClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_AppObject *self = AppOf(obj);
  static IPTR zeros[8] = {};
  if (!args) args = zeros;
  switch (id) {
    case Qv_SetAppName: AppAttributes::Set<Qv_SetAppName>(obj, self->Name, args[0]); return 0;
    case Qv_SetAppTitle: AppAttributes::Set<Qv_SetAppTitle>(obj, self->Title, args[0]); return 0;
    case Qv_SetAppInfo: AppAttributes::Set<Qv_SetAppInfo>(obj, self->Info, args[0]); return 0;
    case Qv_SetAppNumber: {
      const WORD tripled = static_cast<WORD>(static_cast<WORD>(args[0]) * 3);
      AppAttributes::Set<Qv_SetAppNumber>(obj, self->Number, qv::ToWord(LONG{tripled}));
      return 0;
    }
    case Qv_OpenObject: return App_Run(self, args);
    case Qv_CloseObject: Signal(self->Owner, QvSIGF_Stop); return 0;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kAppInfo{.Name = "App",
                                 .Super = "Group",
                                 .ClassID = Qv_AppClassID,
                                 .InstanceSize = sizeof(Qv_AppObject),
                                 .Do = Qv_DoAppClassMethod,
                                 .Methods = Qv_AppMethods,
                                 .Setup = App_Setup,
                                 .Release = App_Release,
                                 .SortNumber = 1,
                                 .Credit = "Vellichrome toolkit"};
using AppClass = qv::ClassOf<kAppInfo>;

}  // namespace

// Starting the host layer here: the task services always; the window
// system with the backend of $VELLICHROME_BACKEND (X11 by default). A
// program without a display still registers its classes: the failure is
// printed once and every window then stays closed.
ULONG Qv_InitAppClass(Qv_GlobalData *gd) {
  init_exec();
  gGraphicsStarted = init_graphics() != 0;
  Qv_SetDisplayLostHook(StopRunningApps);
  return AppClass::Init(gd);
}

void Qv_SetAppRunEndedHook(Qv_AppRunEndedHook hook) { gRunEndedHook.store(hook); }

void Qv_CleanupAppClass() {
  gRunEndedHook.store(nullptr);
  Qv_SetDisplayLostHook(nullptr);
  if (gGraphicsStarted) cleanup_graphics();
  gGraphicsStarted = false;
  cleanup_exec();
  AppClass::Cleanup();
}
