// Window class: a vertical group shown in one host window, its attributes,
// and opening and closing the host window. The window thread is in
// WindowThread.cpp.
//
#include "Qv/Window.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "Qv/CreateObjects.h"
#include "Qv/Screen.h"
#include "Qv/Thread.h"
#include "Qv/WindowInternal.h"
#include "Qv/WindowThreadCall.h"
#include "Qv/classes.h"
#include "host/exec/exec.h"
#include "host/windows/windows.h"

namespace {

using WindowAttributes = qv::Attributes<Qv_WindowMethods>;

// Every input class the host layer knows.
constexpr ULONG kIDCMPFlags = 0x12FC071F;
// Host flags of framed windows: activation plus bits the host does not read.
constexpr ULONG kFramedHostFlags = 0x102F;

using qv::window::Self;


// The windows' titles are set on any thread and read on the window's
// (to show them) and the opener's (to name the thread): every Title buffer
// is written and copied under this lock, a leaf held for the copy alone.
std::mutex gTitleLock;

// Titles of 260 characters or more are cut to 259, so the buffer always
// ends in a terminator.
void CopyTitle(char *buffer, const char *text) {
  buffer[0] = 0;
  if (!text) return;
  std::strncpy(buffer, text, 259);
  buffer[259] = 0;
}

using TitleText = std::array<char, sizeof(Qv_WindowObject::Title)>;

TitleText TitleOf(const Qv_WindowObject *self) {
  TitleText text;
  std::lock_guard<std::mutex> hold(gTitleLock);
  std::memcpy(text.data(), self->Title, text.size());
  return text;
}

// ---------------------------------------------------------------------------
// Geometry memory: one node per window id for the run of the program.

struct GeometryNode {
  Node Link;
  ULONG ID;
  WORD X, Y, Width, Height;
};

GeometryNode *FindGeometry(Qv_GlobalData *gd, ULONG id) {
  for (Node *n = gd->WindowGeometry.lh_Head; n && n->ln_Succ; n = n->ln_Succ) {
    auto *g = reinterpret_cast<GeometryNode *>(n);
    if (g->ID == id) return g;
  }
  return nullptr;
}

IPTR Window_SetID(Qv_WindowObject *self, ULONG id) {
  self->GeometryID = id;
  if (!id) return 0;
  Qv_GlobalData *gd = Qv_GetGlobalData();
  ObtainSemaphore(&gd->WindowGeometryLock);
  IPTR existed = FindGeometry(gd, id) ? 1 : 0;
  if (!existed) {
    auto *g = static_cast<GeometryNode *>(AllocVec(sizeof(GeometryNode), QvMEMF_Clear));
    if (g) {
      g->ID = id;
      AddTail(&gd->WindowGeometry, &g->Link);
    }
  }
  ReleaseSemaphore(&gd->WindowGeometryLock);
  return existed;
}

// Position and inner size remembered for the window's id, if any.
bool RememberedGeometry(Qv_WindowObject *self, LONG &x, LONG &y, LONG &w, LONG &h) {
  if (!self->GeometryID) return false;
  Qv_GlobalData *gd = Qv_GetGlobalData();
  ObtainSemaphore(&gd->WindowGeometryLock);
  GeometryNode *g = FindGeometry(gd, self->GeometryID);
  const bool found = g && g->Width && g->Height;
  if (found) {
    x = g->X;
    y = g->Y;
    w = g->Width;
    h = g->Height;
  }
  ReleaseSemaphore(&gd->WindowGeometryLock);
  return found;
}

void RememberGeometry(Qv_WindowObject *self, LONG x, LONG y, LONG w, LONG h) {
  if (!self->GeometryID) return;
  Qv_GlobalData *gd = Qv_GetGlobalData();
  ObtainSemaphore(&gd->WindowGeometryLock);
  if (GeometryNode *g = FindGeometry(gd, self->GeometryID)) {
    g->X = static_cast<WORD>(x);
    g->Y = static_cast<WORD>(y);
    g->Width = static_cast<WORD>(w);
    g->Height = static_cast<WORD>(h);
  }
  ReleaseSemaphore(&gd->WindowGeometryLock);
}

void FreeGeometryMemory() {
  Qv_GlobalData *gd = Qv_GlobalDataPtr;
  if (!gd || !gd->WindowGeometry.lh_Head) return;
  ObtainSemaphore(&gd->WindowGeometryLock);
  while (Node *n = RemHead(&gd->WindowGeometry)) FreeVec(n);
  ReleaseSemaphore(&gd->WindowGeometryLock);
}

// ---------------------------------------------------------------------------
// Requests that run on the window thread when one runs

bool OnWindowThread(Qv_WindowObject *self) { return self->WindowTask && FindTask(nullptr) == self->WindowTask; }
bool HasThread(Qv_WindowObject *self) { return __atomic_load_n(&self->AsyncPort, __ATOMIC_ACQUIRE) != nullptr; }

// A field of the window's box as a method result: the window's thread sets
// the box under Forbid when the host window opens or moves.
IPTR BoxWord(const LONG &field) {
  Forbid();
  const LONG value = field;
  Permit();
  return static_cast<IPTR>(static_cast<SIPTR>(value));
}

// The open count as a method result; other threads change it atomically.
IPTR OpenCountWord(Qv_WindowObject *self) {
  return static_cast<IPTR>(static_cast<SIPTR>(__atomic_load_n(&self->OpenCount, __ATOMIC_SEQ_CST)));
}

// Numbered where the open is asked for (or with the number kept for it
// earlier): the window opens later on its own thread, and takes the keys
// only if nothing asked for after it has.
void NumberOpenRequest(Qv_WindowObject *self, ULONG request = 0) {
  __atomic_store_n(&self->OpenRequest, request ? request : Qv_WindowOpenRequest(), __ATOMIC_RELEASE);
}

IPTR Window_Open(Qv_WindowObject *self, ULONG request = 0) {
  NumberOpenRequest(self, request);
  if (HasThread(self)) {
    if (OnWindowThread(self)) qv::window::OpenHost(self, true);
    else if (request) Qv_DoAsyncMethod(self->Header.Handle, Qv_OpenWindowAsAsked, request, 0);
    else Qv_DoAsyncMethod(self->Header.Handle, Qv_OpenWindow, 0);
    return OpenCountWord(self);
  }
  if (self->Type & Qv_WindowPopUp) qv::window::OpenHost(self, true);
  else Qv_InterlockedDecrement(&self->OpenCount);
  return OpenCountWord(self);
}

IPTR Window_Close(Qv_WindowObject *self) {
  if (HasThread(self)) {
    if (OnWindowThread(self)) qv::window::CloseHost(self);
    else Qv_DoAsyncMethod(self->Header.Handle, Qv_CloseWindow, 0);
    return OpenCountWord(self);
  }
  if (self->Type & Qv_WindowPopUp) qv::window::CloseHost(self);
  else Qv_InterlockedIncrement(&self->OpenCount);
  return OpenCountWord(self);
}

IPTR Window_Show(Qv_WindowObject *self) {
  NumberOpenRequest(self);
  if (HasThread(self)) {
    if (OnWindowThread(self)) qv::window::ShowHost(self);
    else Qv_DoAsyncMethod(self->Header.Handle, Qv_ShowObject, 0);
    return 1;
  }
  if (self->Type & Qv_WindowPopUp) qv::window::ShowHost(self);
  else __atomic_store_n(&self->OpenCount, 0, __ATOMIC_SEQ_CST);
  return 1;
}

// Posted to the thread; without one the values only change the window.
IPTR Window_ChangeBox(Qv_WindowObject *self, IPTR *args) {
  const LONG x = Qv_WordToLONG(args[0]), y = Qv_WordToLONG(args[1]);
  const LONG w = Qv_WordToLONG(args[2]), h = Qv_WordToLONG(args[3]);
  if (HasThread(self) && !OnWindowThread(self)) {
    Qv_DoAsyncMethod(self->Header.Handle, Qv__WindowBoxMessage, 0, 0x10118, x, 0x10122, y, 0x1012C, w, 0x10136, h,
                     0);
  } else {
    qv::window::ChangeBox(self, x, y, w, h);
  }
  return 0;
}

// Posted behind the changes another thread made; at once on the window's
// own thread and for a window without one.
IPTR Window_Relayout(Qv_WindowObject *self, IPTR toNeeded) {
  if (HasThread(self) && !OnWindowThread(self)) {
    const IPTR words[] = {Qv_RelayoutWindow, toNeeded};
    return Qv_DoAsyncMethodN(self->Header.Handle, words, 2);
  }
  qv::window::Relayout(self, toNeeded != 0);
  return 1;
}

// Another thread's change reaches the window thread as a bare
// Qv_SetWindowTitle, which shows the title stored here.
IPTR Window_SetTitle(Qv_WindowObject *self, const char *title) {
  {
    std::lock_guard<std::mutex> hold(gTitleLock);
    CopyTitle(self->Title, title);
  }
  if (HasThread(self) && !OnWindowThread(self)) Qv_DoAsyncMethod(self->Header.Handle, Qv_SetWindowTitle, 0);
  else qv::window::ShowTitle(self);
  return 0;
}

IPTR Window_ToFront(Qv_WindowObject *self, ULONG id) {
  if (HasThread(self) && !OnWindowThread(self)) {
    Qv_DoAsyncMethod(self->Header.Handle, id, 0);
  } else if (id == Qv_WindowToFront && self->HostWindow) {
    WindowToFront(self->HostWindow);
  }
  return 0;
}

IPTR Window_SetCursor(Qv_WindowObject *self, ULONG cursor) {
  self->Cursor = cursor;
  if (!self->HostWindow) return cursor;
  Qv_SemaphoreLock lock(self->Lock, 100);
  if (lock && self->HostWindow) Qv_SetCursor(self->HostWindow, cursor);
  return cursor;
}

// Pairs of (setter id, value) ending with a 0 id.
IPTR Window_SetGeometry(Qv_WindowObject *self, IPTR *args) {
  Qv_Object *obj = &self->Header;
  for (int i = 0; i < 16 && args[2 * i]; ++i) {
    const ULONG id = static_cast<ULONG>(args[2 * i]);
    const IPTR value = args[2 * i + 1];
    if (id == Qv_SetWindowX) WindowAttributes::Set<Qv_SetWindowX>(obj, self->X, value);
    else if (id == Qv_SetWindowY) WindowAttributes::Set<Qv_SetWindowY>(obj, self->Y, value);
    else if (id == Qv_SetWindowW) WindowAttributes::Set<Qv_SetWindowW>(obj, self->Width, value);
    else if (id == Qv_SetWindowH) WindowAttributes::Set<Qv_SetWindowH>(obj, self->Height, value);
  }
  return 0;
}

// Posting needs the thread's port: wait for it (bounded, five seconds) so
// that an open request right after the start reaches the thread. A thread
// has its port within a millisecond or so, and every window's first drawing
// waits for this: it is looked at every millisecond, not every tick.
void WaitForThreadPort(Qv_WindowObject *self) {
  for (int ms = 0; ms < 5000 && !HasThread(self) && !__atomic_load_n(&self->StopFlag, __ATOMIC_ACQUIRE); ++ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The thread starts once; its name is "Qv Window" and the title. Two
// threads may open a window at once (the App's run opens every window of
// its screen while another thread adds a progress window there and opens
// it): the one that claims the start starts the thread, the other waits
// for it as well.
IPTR Window_StartThread(Qv_WindowObject *self, IPTR *args) {
  if (self->Type == Qv_WindowPopUp) {
    Qv_InterlockedDecrement(&self->OpenCount);
    return 0;
  }
  ULONG claim = 0;
  if (!__atomic_compare_exchange_n(&self->ThreadClaimed, &claim, 1, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
    if (claim == 1) WaitForThreadPort(self);  // still starting
    return 0;
  }
  // "Qv Window" and as much of the title as fits.
  constexpr char kPrefix[] = "Qv Window";
  constexpr size_t kPrefixLength = sizeof(kPrefix) - 1;
  const TitleText title = TitleOf(self);
  const size_t titleLength = strnlen(title.data(), sizeof(self->ThreadName) - kPrefixLength - 1);
  std::memcpy(self->ThreadName, kPrefix, kPrefixLength);
  std::memcpy(self->ThreadName + kPrefixLength, title.data(), titleLength);
  self->ThreadName[kPrefixLength + titleLength] = '\0';
  const ULONG thread =
      Qv_CreateObject("Thread", Qv_SetThreadEntry, reinterpret_cast<IPTR>(&qv::window::HandleWindow),
                      Qv_SetUserData, reinterpret_cast<IPTR>(self), Qv_SetThreadStackSize, 0x8000,
                      Qv_SetThreadName, self->ThreadName, Qv_SetThreadPriority, self->Priority);
  if (!thread) {
    __atomic_store_n(&self->ThreadClaimed, 0, __ATOMIC_RELEASE);  // a later open tries again
    return Qv_DoMethodA(self->Header.SuperHandle, Qv_OpenObject, args);
  }
  self->Thread = thread;
  Qv_DoMethod(thread, Qv_OpenObject);
  WaitForThreadPort(self);
  __atomic_store_n(&self->ThreadClaimed, 2, __ATOMIC_RELEASE);
  return 0;
}

IPTR Window_AddOrRemove(Qv_WindowObject *self, ULONG id, IPTR *args) {
  const ULONG object = static_cast<ULONG>(args[0]);
  if (qv::window::WindowPart(object)) return Qv_DoMethodA(self->ChildWindows, id, args);
  return Qv_DoMethodA(self->Header.SuperHandle, id, args);
}

ULONG MakeWindowPart(struct TagItem *) { return Qv_CreateSubClassObjects(0, Qv_TokenVGroup, Qv_TokenEnd); }

bool Window_Setup(Qv_Object *obj, struct TagItem *) {
  auto *self = Self(obj);
  self->Type = Qv_WindowFramed;
  self->OpenCount = 1;
  self->DrawInfo = &self->DrawInfoRecord;
  const bool drawInfoMade = Qv_InitDrawInfo(self->DrawInfo);
  self->DrawInfo->windowObject = self->Header.Handle;
  self->Lock = Qv_AllocSemaphore();
  self->DrawInfo->lock = self->Lock;
  self->ChildWindows = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupHorizontal);
  if (!drawInfoMade || !self->Lock || !self->ChildWindows) return false;
  Qv_DoMethod(self->Header.SuperHandle, Qv_SetObjectLock, self->Lock);
  if (Qv_ObjectBox *box = qv::window::BoxOf(self->ChildWindows)) __atomic_store_n(&box->Parent, self->Header.Handle, __ATOMIC_RELEASE);
  return true;
}

// Stops the window thread (it closes the host window) or closes the host
// window here. Disposed from its own thread, the window is kept: the thread
// frees it when it leaves its loop.
bool Window_Retire(Qv_Object *obj) {
  auto *self = Self(obj);
  __atomic_store_n(&self->OpenCount, 0, __ATOMIC_SEQ_CST);
  if (self->Thread && OnWindowThread(self)) {
    __atomic_store_n(&self->FreeOnExit, 1, __ATOMIC_SEQ_CST);
    __atomic_store_n(&self->StopFlag, 1, __ATOMIC_SEQ_CST);
    Signal(self->WindowTask, QvSIGF_Stop);
    return true;
  }
  if (self->Thread) {
    // Stops the thread and waits for it; it closes the host window.
    const ULONG thread = self->Thread;
    self->Thread = 0;
    Qv_DisposeObject(thread);
  } else {
    qv::window::CloseHost(self);
  }
  return false;
}

// The parts, the Group part first: its members use the window lock.
void Window_Release(Qv_Object *obj) {
  auto *self = Self(obj);
  Qv_DisposeObject(self->ToolTipWindow);
  self->ToolTipWindow = 0;
  Qv_DisposeObject(self->ChildWindows);
  self->ChildWindows = 0;
  Qv_DisposeObject(self->Header.SuperHandle);
  self->Header.SuperHandle = 0;
  Qv_FreeSemaphore(self->Lock);
  self->Lock = nullptr;
  if (self->DrawInfo) Qv_CleanupDrawInfo(self->DrawInfo);
}

IPTR Qv_DoWindowClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  auto *self = Self(obj);
  static IPTR zeros[12] = {};
  if (!args) args = zeros;
  switch (id) {
    case Qv_OpenWindow:
    case Qv_UnhideObjectNested: return Window_Open(self);
    case Qv_OpenWindowAsAsked: return Window_Open(self, ULONG(args[0]));
    case Qv_CloseWindow:
    case Qv_HideObjectNested: return Window_Close(self);
    case Qv_ShowObject: return Window_Show(self);
    case Qv_SetWindowTitle: return Window_SetTitle(self, Qv_WordToPtr<const char>(args[0]));
    case Qv_GetWindowTitle: return reinterpret_cast<IPTR>(self->Title);
    case Qv_SetWindowType: WindowAttributes::Set<Qv_SetWindowType>(obj, self->Type, args[0]); return 0;
    case Qv_GetWindowType: return self->Type;
    case Qv_SetWindowShareMouse:
      WindowAttributes::Set<Qv_SetWindowShareMouse>(obj, self->ShareMouse, args[0]);
      return 0;
    case Qv_GetWindowShareMouse: return self->ShareMouse;
    case Qv_SetWindowAnchorObject:
      WindowAttributes::Set<Qv_SetWindowAnchorObject>(obj, self->AnchorObject, args[0]);
      return 0;
    case Qv_GetWindowAnchorObject: return self->AnchorObject;
    case Qv_SetWindowGeometry: return Window_SetGeometry(self, args);
    case Qv_SetWindowX: WindowAttributes::Set<Qv_SetWindowX>(obj, self->X, args[0]); return args[0];
    case Qv_GetWindowX: return BoxWord(self->X);
    case Qv_SetWindowY: WindowAttributes::Set<Qv_SetWindowY>(obj, self->Y, args[0]); return args[0];
    case Qv_GetWindowY: return BoxWord(self->Y);
    case Qv_SetWindowW: WindowAttributes::Set<Qv_SetWindowW>(obj, self->Width, args[0]); return args[0];
    case Qv_GetWindowW: return BoxWord(self->Width);
    case Qv_SetWindowH: WindowAttributes::Set<Qv_SetWindowH>(obj, self->Height, args[0]); return args[0];
    case Qv_GetWindowH: return BoxWord(self->Height);
    case Qv_SetWindowOffsetX:
      WindowAttributes::Set<Qv_SetWindowOffsetX>(obj, self->OffsetX, args[0]);
      return args[0];
    case Qv_SetWindowOffsetY:
      WindowAttributes::Set<Qv_SetWindowOffsetY>(obj, self->OffsetY, args[0]);
      return args[0];
    case Qv_SetWindowDefaultW:
      WindowAttributes::Set<Qv_SetWindowDefaultW>(obj, self->DefaultWidth, args[0]);
      return args[0];
    case Qv_SetWindowDefaultH:
      WindowAttributes::Set<Qv_SetWindowDefaultH>(obj, self->DefaultHeight, args[0]);
      return args[0];
    case Qv_SetWindowHostFlags: WindowAttributes::Set<Qv_SetWindowHostFlags>(obj, self->HostFlags, args[0]); return 0;
    case Qv_StartDrag: return qv::window::StartDrag(self, static_cast<ULONG>(args[0]));
    case Qv_DragOver:
    case Qv_DragDrop: return Qv_DoMethodA(obj->SuperHandle, id, args);
    case Qv_WindowScreenWord: return 0;
    case Qv_ChangeWindowBox: return Window_ChangeBox(self, args);
    case Qv_SetWindowRightOf: WindowAttributes::Set<Qv_SetWindowRightOf>(obj, self->RightOf, args[0]); return 0;
    case Qv_SetWindowBelow: WindowAttributes::Set<Qv_SetWindowBelow>(obj, self->Below, args[0]); return 0;
    case Qv_SetWindowCursor: return Window_SetCursor(self, static_cast<ULONG>(args[0]));
    case Qv_GetWindowCursor: return self->Cursor;
    case Qv_SetWindowID: return Window_SetID(self, static_cast<ULONG>(args[0]));
    case Qv_GetWindowID: return self->GeometryID;
    case Qv_RequestCloseWindow: Qv_DoNotify(obj->Handle, Qv_CloseWindow); return 0;
    case Qv_WindowToFront:
    case Qv_WindowToBack: return Window_ToFront(self, id);
    case Qv_GetWindowRefusedLocks: return __atomic_load_n(&self->DrawInfo->refusedLocks, __ATOMIC_RELAXED);
    // Other threads ask for it while the window thread opens and closes.
    case Qv_RelayoutWindow: return Window_Relayout(self, args[0]);
    case Qv_GetHostWindow: return reinterpret_cast<IPTR>(__atomic_load_n(&self->HostWindow, __ATOMIC_ACQUIRE));
    case Qv_SetThreadPriority: self->Priority = Qv_WordToLONG(args[0]); return 0;
    case Qv_OpenObject: return Window_StartThread(self, args);
    case Qv_CloseObject: return 0;
    case Qv_LockObjectMethod: return Qv_ObtainSemaphore(self->Lock, 100) ? 1 : 0;
    case Qv_UnlockObjectMethod: Qv_ReleaseSemaphore(self->Lock); return 1;
    case Qv_AddTail:
    case Qv_Remove: return Window_AddOrRemove(self, id, args);
    // A window's tree draws with the window's own DrawInfo, set on its
    // thread when it opens and cleared when it closes. What a container
    // hands its members as a window joins or leaves it (a screen has none)
    // is not taken: it would change, on another thread, the tree that the
    // window thread lays out and draws.
    case Qv_SetDrawInfo:
      if (Qv_WordToPtr<Qv_DrawInfo>(args[0]) != self->DrawInfo) return 0;
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    // The clip regions of the tree are the window's own layout's; the one a
    // screen hands over as the window leaves it would be set on another
    // thread while the window's thread draws with them.
    case Qv_SetClipRegion:
      if (HasThread(self) && !OnWindowThread(self)) return 0;
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    case Qv_AskObjectSize: return qv::window::AskSize(self, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kWindowInfo{.Name = "Window",
                                    .Super = "Group",
                                    .ClassID = Qv_WindowClassID,
                                    .InstanceSize = sizeof(Qv_WindowObject),
                                    .Do = Qv_DoWindowClassMethod,
                                    .Methods = Qv_WindowMethods,
                                    .Setup = Window_Setup,
                                    .Release = Window_Release,
                                    .Retire = Window_Retire,
                                    .MakeSuper = MakeWindowPart,
                                    .SortNumber = 1,
                                    .Credit = "Vellichrome toolkit"};
using WindowClass = qv::ClassOf<kWindowInfo>;

}  // namespace

namespace qv::window {

Qv_WindowObject *Self(Qv_Object *obj) { return reinterpret_cast<Qv_WindowObject *>(obj); }

Qv_ObjectBox *BoxOf(ULONG object) {
  return object ? Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox)) : nullptr;
}

Qv_WindowObject *WindowPart(ULONG handle) {
  for (int depth = 0; handle && depth < 64; ++depth) {
    Qv_Object *obj = Qv_GetObjectInstance(handle);
    if (!obj || !obj->Class) return nullptr;
    if (obj->Class->ClassID == Qv_WindowClassID) return Self(obj);
    handle = obj->SuperHandle;
  }
  return nullptr;
}

void FreeWindow(Qv_WindowObject *self) { qv::FreeInstance(kWindowInfo, &self->Header); }

void ShowTitle(Qv_WindowObject *self) {
  Window *host = __atomic_load_n(&self->HostWindow, __ATOMIC_ACQUIRE);
  if (!host) return;
  const ULONG screen = Qv_SearchHierachyForClassId(self->Header.Handle, Qv_ScreenClassID);
  const char *screenTitle = screen ? Qv_WordToPtr<const char>(Qv_DoMethod(screen, Qv_GetScreenTitle)) : nullptr;
  SetWindowTitles(host, TitleOf(self).data(), screenTitle);
}

void StoreBox(Qv_WindowObject *self, LONG x, LONG y, LONG w, LONG h) {
  Forbid();
  self->X = x;
  self->Y = y;
  self->Width = w;
  self->Height = h;
  Permit();
}

void ChangeBox(Qv_WindowObject *self, LONG x, LONG y, LONG w, LONG h) {
  if (self->HostWindow) {
    ::ChangeWindowBox(self->HostWindow, static_cast<WORD>(x), static_cast<WORD>(y), static_cast<WORD>(w),
                      static_cast<WORD>(h));
  } else {
    StoreBox(self, x, y, w, h);
  }
}

namespace {

// The bevel pen: the direct colour of pen 0 with 0x32 taken from each
// channel, stopping at 0.
ULONG DarkerPen(ULONG colour) {
  ULONG pen = 0x02000000;
  for (int shift = 0; shift <= 16; shift += 8) {
    const LONG c = static_cast<LONG>((colour >> shift) & 0xFF) - 0x32;
    pen |= static_cast<ULONG>(c < 0 ? 0 : c) << shift;
  }
  return pen;
}

void FillDrawInfo(Qv_WindowObject *self, Screen *screen) {
  Qv_DrawInfo *di = self->DrawInfo;
  di->screen = screen;
  di->rp = &screen->RastPort;
  di->fontHeight = screen->RastPort.TxHeight;
  di->frameWidth = 2;
  di->frameHeight = 2;
  const ULONG background = screen->ColorTable ? screen->ColorTable[0] : 0xC8D0D4;
  di->bevelPen1 = DarkerPen(background);
  di->bevelPen2 = 0;
  di->surface = 0;
  di->rgbFill = 1;
  Qv_DoMethod(self->Header.Handle, Qv_SetBackgroundColour, background);
}

ULONG HostFlagsOf(Qv_WindowObject *self) {
  ULONG flags = self->HostFlags;
  const ULONG type = self->Type;
  if (type & 0x61) flags |= kFramedHostFlags;
  if (type & Qv_WindowMain) flags |= QvWFLG_Activate | QvWFLG_PopUp;
  if ((type & Qv_WindowPopUp) || type == Qv_WindowPopUpAbove) flags |= QvWFLG_PopUp;
  return flags;
}

// Waits up to five times 10 ticks for the window to have a host window.
Qv_WindowObject *OpenedNeighbour(ULONG handle) {
  for (int i = 0; i < 5; ++i) {
    Qv_WindowObject *other = WindowPart(handle);
    if (!other) return nullptr;
    if (other->HostWindow) return other;
    Delay(10);
  }
  return nullptr;
}

struct Placement {
  LONG x, y, w, h;
};

// Size from the nominal, default, set or remembered size; position from
// the set one, an anchor, offsets, centring and neighbours; then fitted
// into the screen.
Placement Place(Qv_WindowObject *self, Screen *screen, const Qv_ObjectBox *box) {
  Placement p{self->X, self->Y, box->Width, box->Height};
  if (self->DefaultWidth) p.w = self->DefaultWidth;
  if (self->Width) p.w = self->Width;
  if (self->DefaultHeight) p.h = self->DefaultHeight;
  if (self->Height) p.h = self->Height;
  LONG rx, ry, rw, rh;
  if (RememberedGeometry(self, rx, ry, rw, rh)) p = {rx, ry, rw, rh};
  p.w = std::clamp(p.w, box->MinWidth, std::max(box->MinWidth, box->MaxWidth));
  p.h = std::clamp(p.h, box->MinHeight, std::max(box->MinHeight, box->MaxHeight));
  if (!p.w || !p.h) return p;

  if (self->Type == Qv_WindowPopUpAbove) p.y -= p.h;
  if (self->AnchorObject) {
    Qv_DoMethod(self->Header.SuperHandle, Qv_SetObjectBox, 0, 0, p.w, p.h);
    if (const Qv_ObjectBox *a = BoxOf(self->AnchorObject)) {
      p.x -= a->Width / 2 + a->X;
      p.y -= a->Height / 2 + a->Y;
    }
  }
  p.x += self->OffsetX;
  p.y += self->OffsetY;
  if (p.x == Qv_WindowCentred) p.x = (screen->Width - p.w) / 2;
  if (p.y == Qv_WindowCentred) p.y = (screen->Height - p.h) / 2;
  if (self->RightOf) {
    if (Qv_WindowObject *other = OpenedNeighbour(self->RightOf)) p.x = other->X + other->Width;
  }
  if (self->Below) {
    if (Qv_WindowObject *other = OpenedNeighbour(self->Below)) p.y = other->Y + other->Height;
  }
  const LONG screenWidth = screen->Width, screenHeight = screen->Height;
  if (p.y + p.h > screenHeight) p.h = std::max(box->MinHeight, screenHeight - p.y);
  if (p.y < 0) {
    p.h = std::max(box->MinHeight, p.h + p.y);
    p.y = 0;
  }
  if (p.x + p.w > screenWidth) {
    p.w = std::max(box->MinWidth, screenWidth - p.x);
    if (self->Type & Qv_WindowPopUp) p.x = screenWidth - p.w - 8;
  }
  if (p.x < 0) {
    p.w = std::max(box->MinWidth, p.w + p.x);
    p.x = 0;
  }
  // A window that cannot shrink enough to fit where it was put (one placed
  // near the screen's bottom or right edge) moves back onto the screen,
  // with the frame the host adds around the size asked for.
  LONG frameLeft = 0, frameRight = 0, frameTop = 0, frameBottom = 0;
  if (!(HostFlagsOf(self) & QvWFLG_PopUp)) Qv_GetWindowBorderSizes(&frameLeft, &frameRight, &frameTop, &frameBottom);
  p.y = std::max<LONG>(0, std::min<LONG>(p.y, screenHeight - p.h - frameTop - frameBottom));
  p.x = std::max<LONG>(0, std::min<LONG>(p.x, screenWidth - p.w - frameLeft - frameRight));
  return p;
}

void LayOutInside(Qv_WindowObject *self) {
  Window *host = self->HostWindow;
  Forbid();
  const LONG left = host->BorderLeft, top = host->BorderTop, right = host->BorderRight, bottom = host->BorderBottom;
  const LONG w = host->Width, h = host->Height;
  Permit();
  Qv_DoMethod(self->Header.SuperHandle, Qv_SetObjectBox, left, top, w - left - right, h - top - bottom);
}

void OpenHostNow(Qv_WindowObject *self) {
  const ULONG handle = self->Header.Handle;
  const ULONG screenObject = Qv_SearchHierachyForClassId(handle, Qv_ScreenClassID);
  Screen *screen = screenObject ? Qv_WordToPtr<Screen>(Qv_DoMethod(screenObject, Qv_GetHostScreen)) : nullptr;
  if (!screen) screen = LockPubScreen(nullptr);
  if (!screen) return;
  self->HostScreen = screen;
  FillDrawInfo(self, screen);
  Qv_DoMethod(handle, Qv_SetDrawInfo, self->DrawInfo);
  Qv_DoMethod(handle, Qv_AskObjectSize);
  Qv_ObjectBox *box = BoxOf(handle);
  self->Box = box;
  if (!box) return;
  const Placement p = Place(self, screen, box);
  if (!p.w || !p.h) return;

  const char *screenTitle =
      screenObject ? Qv_WordToPtr<const char>(Qv_DoMethod(screenObject, Qv_GetScreenTitle)) : nullptr;
  const TitleText title = TitleOf(self);
  Qv_SemaphoreLock lock(self->Lock, Qv_SemaphoreForever);
  if (!lock) return;
  Window *host = OpenWindowTags(nullptr, QvWA_Left, p.x, QvWA_Top, p.y, QvWA_Width, p.w, QvWA_Height, p.h,
                                QvWA_CustomScreen, screen, QvWA_IDCMP, kIDCMPFlags, QvWA_Flags, HostFlagsOf(self),
                                QvWA_Title, title[0] ? title.data() : nullptr, QvWA_ScreenTitle, screenTitle,
                                QvWA_WindowObject, handle, QvWA_OpenRequest,
                                __atomic_load_n(&self->OpenRequest, __ATOMIC_ACQUIRE), QvTAG_Done);
  if (!host) return;
  host->UserData = self;
  __atomic_store_n(&self->HostWindow, host, __ATOMIC_RELEASE);
  self->DrawInfo->window = host;
  __atomic_store_n(&self->DrawInfo->rp, host->RPort, __ATOMIC_RELEASE);  // views on other threads look
  Forbid();
  const LONG x = host->LeftEdge, y = host->TopEdge, w = host->Width, h = host->Height;
  Permit();
  StoreBox(self, x, y, w, h);
  lock.Release();

  LayOutInside(self);
  SetLimits(host, box);
  if (self->Type & Qv_WindowPopUp) {
    // A menu or list pop-up is drawn at once and selects what lies under
    // the pointer.
    Qv_DoMethod(handle, Qv_DrawObject);
    Forbid();
    const LONG mx = host->MouseX, my = host->MouseY, left = host->LeftEdge, top = host->TopEdge;
    Permit();
    self->PopUpItem = static_cast<ULONG>(Qv_DoMethod(handle, Qv_SelectObjectAt, mx, my));
    self->DragX = left + mx;
    self->DragY = top + my;
  }
}

}  // namespace

IPTR AskSize(Qv_WindowObject *self, IPTR *args) {
  const IPTR result = Qv_DoMethodA(self->Header.SuperHandle, Qv_AskObjectSize, args);
  Qv_ObjectBox *box = BoxOf(self->Header.Handle);
  // Pop-ups have no frame, so no caption.
  if (!box || (HostFlagsOf(self) & QvWFLG_PopUp)) return result;
  const LONG titleWidth = Qv_TitleInnerWidth(TitleOf(self).data());
  box->Width = std::max(box->Width, titleWidth);
  box->MinWidth = std::max(box->MinWidth, titleWidth);
  box->MaxWidth = std::max(box->MaxWidth, titleWidth);
  return result;
}

void SetLimits(Window *host, const Qv_ObjectBox *box) {
  Forbid();
  const LONG bw = host->BorderLeft + host->BorderRight, bh = host->BorderTop + host->BorderBottom;
  Permit();
  WindowLimits(host, static_cast<WORD>(box->MinWidth + bw), static_cast<WORD>(box->MinHeight + bh),
               static_cast<UWORD>(std::min<LONG>(box->MaxWidth + bw, 0xFFFF)),
               static_cast<UWORD>(std::min<LONG>(box->MaxHeight + bh, 0xFFFF)));
}

void OpenHost(Qv_WindowObject *self, bool countDown) {
  Qv_SemaphoreLock lock(self->Lock, Qv_SemaphoreForever);
  if (!lock) return;
  const LONG count = countDown ? Qv_InterlockedDecrement(&self->OpenCount)
                              : __atomic_load_n(&self->OpenCount, __ATOMIC_SEQ_CST);
  if (count < 1 && !self->HostWindow) {
    lock.Release();  // opening takes the lock itself
    OpenHostNow(self);
    return;
  }
  if (self->HostWindow) WindowToFront(self->HostWindow);
}

void ShowHost(Qv_WindowObject *self) {
  {
    Qv_SemaphoreLock lock(self->Lock, Qv_SemaphoreForever);
    if (!lock) return;
    if (!self->HostWindow) __atomic_store_n(&self->OpenCount, 1, __ATOMIC_SEQ_CST);
  }
  OpenHost(self, true);
}

void CloseHost(Qv_WindowObject *self) {
  Qv_SemaphoreLock lock(self->Lock, Qv_SemaphoreForever);
  if (!lock) return;
  const LONG count = Qv_InterlockedIncrement(&self->OpenCount);
  Window *host = self->HostWindow;
  if (count >= 0 && host) {
    Forbid();
    const LONG innerWidth = host->Width - host->BorderLeft - host->BorderRight;
    const LONG innerHeight = host->Height - host->BorderTop - host->BorderBottom;
    const LONG x = host->LeftEdge, y = host->TopEdge;
    Permit();
    RememberGeometry(self, x, y, innerWidth, innerHeight);
    StoreBox(self, x, y, innerWidth, innerHeight);
    self->DrawInfo->window = nullptr;
    __atomic_store_n(&self->DrawInfo->rp, static_cast<RastPort *>(nullptr), __ATOMIC_RELEASE);
    Qv_DoMethod(self->Header.SuperHandle, Qv_SetDrawInfo, 0);
    __atomic_store_n(&self->HostWindow, static_cast<Window *>(nullptr), __ATOMIC_RELEASE);
    Qv_ForgetCursor(host);
    CloseWindow(host);
  }
}

IPTR StartDrag(Qv_WindowObject *self, ULONG source) {
  self->DragSource = source;
  if (Window *host = self->HostWindow) {
    Forbid();
    self->DragX = host->LeftEdge + host->MouseX;
    self->DragY = host->TopEdge + host->MouseY;
    Permit();
  }
  return 1;
}

}  // namespace qv::window

BOOL Qv_SyncWindowObject(ULONG window, ULONG timeoutMs) { return qv::window::Sync(window, timeoutMs); }

void Qv_DoOnWindowThread(ULONG window, ULONG target, ULONG id, IPTR value) {
  if (!window || !Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, target, id, value, 0)) Qv_DoMethod(target, id, value);
}

void Qv_DoOnItsWindowThread(ULONG target, ULONG id, IPTR value) {
  const auto *di = Qv_WordToPtr<const Qv_DrawInfo>(Qv_DoMethod(target, Qv_GetDrawInfo));
  Qv_DoOnWindowThread(di ? ULONG(di->windowObject) : 0, target, id, value);
}

void Qv_DisposeMemberOnWindowThread(ULONG window, ULONG group, ULONG member) {
  qv::window::DisposeMember(window, group, member);
}

void Qv_CloseWindowAndWait(ULONG window) {
  constexpr ULONG kCloseWaitMs = 2000;
  Qv_DoMethod(window, Qv_CloseWindow);
  Qv_SyncWindowObject(window, kCloseWaitMs);
}

void Qv_RequestWindowTicks(ULONG object, BOOL on) { qv::window::RequestTicks(object, on); }

Window *Qv_WindowHostWindow(ULONG window) { return Qv_WordToPtr<Window>(Qv_DoMethod(window, Qv_GetHostWindow)); }

namespace {
std::atomic<ULONG> gMainWindow{0};

Window *MainHostWindowHook() { return Qv_WindowHostWindow(gMainWindow.load()); }
}  // namespace

void Qv_SetMainWindow(ULONG window) { gMainWindow.store(window); }

ULONG Qv_WindowTypeHook(ULONG windowObject) {
  Qv_WindowObject *window = qv::window::WindowPart(windowObject);
  return window ? window->Type : 1;
}

// The owner of a pop-up is the Window whose child-window group holds it.
ULONG Qv_PopUpOwnerTypeHook(ULONG windowObject) {
  const ULONG group = Qv_GetParentObject(windowObject);
  const ULONG owner = group ? Qv_GetParentObject(group) : 0;
  return owner ? Qv_WindowTypeHook(owner) : 1;
}

ULONG Qv_InitWindowClass(Qv_GlobalData *gd) {
  const ULONG ok = WindowClass::Init(gd);
  if (ok) {
    // Drag messages go to whatever object is under the mouse.
    for (ULONG id : {Qv_StartDrag, Qv_DragOver, Qv_DragDrop}) Qv_AddQuietMethod(id);
    QvWindowHooks hooks{};
    hooks.WindowType = Qv_WindowTypeHook;
    hooks.PopUpOwnerType = Qv_PopUpOwnerTypeHook;
    hooks.MainHostWindow = MainHostWindowHook;
    Qv_SetWindowHooks(&hooks);
  }
  return ok;
}

void Qv_CleanupWindowClass() {
  gMainWindow.store(0);
  FreeGeometryMemory();
  Qv_SetWindowHooks(nullptr);
  WindowClass::Cleanup();
}
