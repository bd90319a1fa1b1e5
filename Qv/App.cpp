// App class: the root of the user interface and the start and stop of the
// host layer. Its run method blocks the creating task until QvSIGF_Stop.
//
//  id       name             stored
//  0x7001E  Qv_SetAppName    no (all four are kept, never read back)
//  0x70028  Qv_SetAppTitle   no
//  0x70032  Qv_SetAppInfo    no
//  0x7003C  Qv_SetAppNumber  no
#include "Qv/App.h"

#include <algorithm>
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

Qv_Class gAppClass;
bool gGraphicsStarted = false;

Qv_AppObject *AppOf(Qv_Object *obj) { return reinterpret_cast<Qv_AppObject *>(obj); }

// The tasks waiting inside a run method; losing the display stops them.
std::mutex gRunningLock;
std::vector<Task *> gRunningOwners;  // under gRunningLock

void StopRunningApps() {
  std::lock_guard guard(gRunningLock);
  for (Task *owner : gRunningOwners) Signal(owner, QvSIGF_Stop);
}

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
  Qv_DoMethodA(self->Header.SuperHandle, Qv_CloseObject, args);
  return 0;
}

Qv_Object *Qv_NewAppClass(struct TagItem *) {
  auto *self = static_cast<Qv_AppObject *>(Qv_AllocObjectMem(&gAppClass));
  if (!self) return nullptr;
  self->Header.SuperHandle = Qv_CreateObject("Group");
  self->Port = self->Header.SuperHandle ? CreateMsgPort() : nullptr;
  if (!self->Port) {
    Qv_DisposeObject(self->Header.SuperHandle);
    Qv_FreeObjectMem(self);
    return nullptr;
  }
  self->Owner = FindTask(nullptr);
  self->Five = 5;
  self->Name = "Unnamed Qv App";
  self->Title = "Unnamed Qv App";
  self->Info = "";
  self->Number = 3;
  self->PortAgain = self->Port;
  return &self->Header;
}

void Qv_DisposeAppClass(Qv_Object *obj) {
  Qv_AppObject *self = AppOf(obj);
  MsgPort *port = self->Port;
  self->Port = self->PortAgain = nullptr;
  Qv_DisposeObject(obj->SuperHandle);
  obj->SuperHandle = 0;
  DeleteMsgPort(port);
  Qv_FreeObjectMem(obj);
}

IPTR Qv_DoAppClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_AppObject *self = AppOf(obj);
  static IPTR zeros[8] = {};
  if (!args) args = zeros;
  switch (id) {
    case Qv_SetAppName: self->Name = Qv_WordToPtr<const char>(args[0]); return 0;
    case Qv_SetAppTitle: self->Title = Qv_WordToPtr<const char>(args[0]); return 0;
    case Qv_SetAppInfo: self->Info = Qv_WordToPtr<const char>(args[0]); return 0;
    case Qv_SetAppNumber: self->Number = static_cast<WORD>(static_cast<WORD>(args[0]) * 3); return 0;
    case Qv_OpenObject: return App_Run(self, args);
    case Qv_CloseObject: Signal(self->Owner, QvSIGF_Stop); return 0;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

}  // namespace

// Starting the host layer here: the task services always; the window
// system with the backend of $VELLICHROME_BACKEND (X11 by default). A
// program without a display still registers its classes: the failure is
// printed once and every window then stays closed.
ULONG Qv_InitAppClass(Qv_GlobalData *) {
  init_exec();
  gGraphicsStarted = init_graphics() != 0;
  Qv_SetDisplayLostHook(StopRunningApps);
  gAppClass = Qv_Class{};
  gAppClass.Name = "App";
  gAppClass.Credit = "Vellichrome toolkit";
  gAppClass.ClassID = Qv_AppClassID;
  gAppClass.New = Qv_NewAppClass;
  gAppClass.Dispose = Qv_DisposeAppClass;
  gAppClass.Do = Qv_DoAppClassMethod;
  gAppClass.InstanceSize = sizeof(Qv_AppObject);
  gAppClass.SortNumber = 1;
  return Qv_RegisterClass(&gAppClass, "Group");
}

void Qv_CleanupAppClass() {
  Qv_SetDisplayLostHook(nullptr);
  if (gGraphicsStarted) cleanup_graphics();
  gGraphicsStarted = false;
  cleanup_exec();
  Qv_UnregisterClass(&gAppClass);
}
