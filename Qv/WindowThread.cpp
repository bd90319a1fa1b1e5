// The window thread: runs what other threads post to a Window, turns the
// host window's input messages into input events for the object tree, and
// is the only thread that draws into the window.
//
// One pass of the loop: wait for the async port, QvSIGF_Stop or the host
// window's port; run every posted message (queued draws of the same object
// merged, Qv_DrainAsyncPort); run the redraws queued in the DrawInfo; handle
// every input message until QvSIGF_Stop arrives; then answer the callers of
// Qv_SyncWindowObject that were waiting for this pass.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "Qv/CreateObjects.h"
#include "Qv/Screen.h"
#include "Qv/ShortcutKeys.h"
#include "Qv/main_waitrule.h"
#include "Qv/WindowInternal.h"
#include "host/exec/exec.h"
#include "host/windows/windows.h"

namespace qv::window {
namespace {

// A waiting Qv_SyncWindowObject call. Two owners: the caller and the
// window thread; the last one to let go deletes it.
struct SyncState {
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
  std::atomic<int> owners{2};
};

void ReleaseSync(SyncState *s) {
  if (s->owners.fetch_sub(1) == 1) delete s;
}

void FinishSync(SyncState *s) {
  {
    std::lock_guard<std::mutex> guard(s->lock);
    s->finished = true;
  }
  s->done.notify_all();
  ReleaseSync(s);
}

struct ThreadState {
  Qv_WindowObject *self;
  std::vector<SyncState *> syncs;
};

// ---------------------------------------------------------------------------
// Posted messages

// Takes the member out of the group; one that has no parent then is
// disposed, later (the window thread never waits for a call running on it
// elsewhere) or at once.
void RemoveAndDispose(ULONG group, ULONG member, bool later) {
  if (group) Qv_DoMethod(group, Qv_Remove, member);
  if (Qv_GetParentObject(member)) return;
  if (later)
    Qv_AsyncDisposeObject(member);
  else
    Qv_DisposeObject(member);
}

void RunOwnMessage(Qv_AsyncMessage *message, APTR userData) {
  auto *state = static_cast<ThreadState *>(userData);
  Qv_WindowObject *self = state->self;
  const IPTR *w = message->Words;
  switch (message->MethodID) {
    case Qv_SetWindowTitle: ShowTitle(self); break;
    case Qv_OpenWindow: OpenHost(self, true); break;
    case Qv_RelayoutWindow: Relayout(self, message->WordCount >= 1 && w[0]); break;
    case Qv_ShowObject: ShowHost(self); break;
    case Qv_CloseWindow: CloseHost(self); break;
    case Qv_WindowToFront:
      if (self->HostWindow) WindowToFront(self->HostWindow);
      break;
    case Qv_WindowToBack: break;
    case Qv__WindowBoxMessage:
      // Method word, then 0, 0x10118, x, 0x10122, y, 0x1012C, w, 0x10136, h.
      if (message->WordCount >= 9) {
        ChangeBox(self, Qv_WordToLONG(w[2]), Qv_WordToLONG(w[4]), Qv_WordToLONG(w[6]), Qv_WordToLONG(w[8]));
      }
      break;
    case Qv__WindowDisposeMember:
      RemoveAndDispose(ULONG(w[0]), ULONG(w[1]), true);
      Qv_EndPendingWork();
      break;
    case Qv__WindowSync: {
      auto *sync = Qv_WordToPtr<SyncState>(w[0]);
      if (sync) state->syncs.push_back(sync);
      break;
    }
    default: break;
  }
}

// Redraws left in the DrawInfo's own queue.
void RunQueuedRedraws(Qv_WindowObject *self) {
  for (const Qv_RedrawRequest &r : Qv_TakeRedrawRequests(self->DrawInfo)) {
    if (r.method == QvREDRAW_Area) Qv_DoMethod(r.object, Qv_DrawObjectArea, r.x, r.y, r.width, r.height);
    else Qv_DoMethod(r.object, Qv_DrawObject);
  }
}

// Wakes the window thread from any thread. The port and the task are read
// under Forbid, under which the thread also takes its port away before it
// deletes it: a port seen here is still there, and so is its task.
void RedrawHook(Qv_DrawInfo *, void *userData) {
  auto *self = static_cast<Qv_WindowObject *>(userData);
  Forbid();
  if (MsgPort *port = __atomic_load_n(&self->AsyncPort, __ATOMIC_ACQUIRE)) {
    Signal(self->WindowTask, 1u << port->mp_SigBit);
  }
  Permit();
}

// ---------------------------------------------------------------------------
// Input

Qv_GlobalData *Global() { return Qv_GetGlobalData(); }

void DrawWindow(Qv_WindowObject *self) { Qv_DoMethod(self->Header.Handle, Qv_DrawObject); }

void DrawIfRefused(Qv_WindowObject *self) {
  if (__atomic_exchange_n(&self->DrawInfo->refusedLocks, 0, __ATOMIC_RELAXED) != 0) DrawWindow(self);
}

void BuildEvent(Qv_InputEvent &event, Window *host, const QvIDCMPMessage *m, LONG x, LONG y) {
  event.HostWindow = m->IDCMPWindow ? m->IDCMPWindow : host;
  event.Class = m->Class;
  event.Code = m->Code;
  event.Qualifier = m->Qualifier;
  event.Address = reinterpret_cast<IPTR>(m->IAddress);
  event.MouseX = static_cast<WORD>(x);
  event.MouseY = static_cast<WORD>(y);
  event.MouseWords = 0;
  event.Tablet = nullptr;
}

void HostMouse(Window *host, LONG &x, LONG &y, LONG &left, LONG &top) {
  Forbid();
  x = host->MouseX;
  y = host->MouseY;
  left = host->LeftEdge;
  top = host->TopEdge;
  Permit();
}

void CloseToolTip(Qv_WindowObject *self) {
  const ULONG tip = self->ToolTipWindow;
  if (!tip) return;
  self->ToolTipWindow = 0;
  Qv_DoMethod(self->ChildWindows, Qv_Remove, tip);
  Qv_DoMethod(tip, Qv_CloseWindow);
  Qv_DisposeObject(tip);
}

// A tooltip: a borderless pop-up with the text on a pale yellow ground,
// 20 pixels below the pointer.
void OpenToolTip(Qv_WindowObject *self, LONG mouseX, LONG mouseY, LONG left, LONG top) {
  const char *text = Qv_WordToPtr<const char>(Qv_DoMethod(self->Header.Handle, Qv_GetToolTipAt, mouseX, mouseY));
  if (!text || !*text) return;
  const ULONG tip = Qv_CreateObjects(0, Qv_TokenChild, "Window", Qv_SetWindowType, Qv_WindowPopUp,
                                     Qv_TokenVGroup, Qv_SetGroupFrame, Qv_FrameNoLine, Qv_TokenSpaceSize, 2,
                                     Qv_TokenHGroup, Qv_TokenSpaceSize, 2, Qv_TokenLabel, text, Qv_TokenSpaceSize,
                                     2, Qv_TokenEnd, Qv_TokenSpaceSize, 2, Qv_TokenEnd, Qv_TokenEnd);
  if (!tip) return;
  Qv_DoMethod(tip, Qv_SetObjectColour, 0xDCFAFA);
  Qv_DoMethod(tip, Qv_SetWindowX, left + mouseX);
  Qv_DoMethod(tip, Qv_SetWindowY, top + mouseY + 20);
  if (!Qv_DoMethod(self->ChildWindows, Qv_AddTail, tip)) {
    Qv_DisposeObject(tip);
    return;
  }
  self->ToolTipWindow = tip;
  self->ToolTipText = text;
  Qv_DoMethod(tip, Qv_OpenWindow);
  self->TickCount = 0;
}

// Pop-up children: a left-button release closes them (the choice goes out
// with Qv_PopUpChoice); other events go to the child under the pointer.
bool OfferToPopUps(Qv_WindowObject *self, const QvIDCMPMessage *m, Qv_InputEvent &event) {
  const ULONG first = static_cast<ULONG>(Qv_DoMethod(self->ChildWindows, Qv_GetFirstItem));
  if (!first || (first == self->ToolTipWindow && !Qv_DoMethod(self->ChildWindows, Qv_GetNextItem, first))) return false;
  if (m->Class == QvIDCMP_MouseButtons && m->Code == QvCODE_LeftButtonUp) {
    for (ULONG child = first; child; child = static_cast<ULONG>(Qv_DoMethod(self->ChildWindows, Qv_GetNextItem, child))) {
      if (child == self->ToolTipWindow) continue;
      Qv_WindowObject *popUp = WindowPart(child);
      if (popUp && popUp->HostWindow) {
        Qv_DoNotify(child, Qv_PopUpChoice, popUp->PopUpItem);
        Qv_DoMethod(child, Qv_CloseWindow);
      }
    }
    return true;
  }
  Window *under = Qv_FindWindowUnderMouse(self->HostWindow);
  for (ULONG child = first; child; child = static_cast<ULONG>(Qv_DoMethod(self->ChildWindows, Qv_GetNextItem, child))) {
    Qv_WindowObject *popUp = WindowPart(child);
    if (!popUp || !popUp->HostWindow || popUp->HostWindow != under) continue;
    LONG x, y, left, top;
    HostMouse(popUp->HostWindow, x, y, left, top);
    event.MouseX = static_cast<WORD>(x);
    event.MouseY = static_cast<WORD>(y);
    event.HostWindow = popUp->HostWindow;
    Qv_DoMethod(child, Qv_HandleIDCMP, &event);
    return true;
  }
  return false;
}

void HandleKey(Qv_WindowObject *self, const QvIDCMPMessage *m, Qv_InputEvent &event) {
  LONG x, y, left, top;
  HostMouse(self->HostWindow, x, y, left, top);
  BuildEvent(event, self->HostWindow, m, x + left - self->X, y + top - self->Y);
  const IPTR used = Qv_DoMethod(self->Header.SuperHandle, Qv_HandleIDCMP, &event);
  if (used == 2) {
    const bool ctrl = (m->Qualifier & QvQUAL_Control) != 0;
    Qv_DoGlobalShortcutKey(m->Code, ctrl, m->Class == QvIDCMP_KeyDown);
  }
}

// The tree laid out in the window's inner box, the box erased and drawn.
void LayOutAndDraw(Qv_WindowObject *self, LONG left, LONG top, LONG width, LONG height) {
  Window *host = self->HostWindow;
  Qv_DoMethod(self->Header.SuperHandle, Qv_SetObjectBox, left, top, width, height);
  if (Qv_ObtainSemaphore(self->Lock, 0)) {
    // The whole window is cleared, whatever clip a member's draw left on
    // the port: clipped, a bar that lost members (the menu bar once the
    // last image closes) would keep showing their old titles.
    Qv_ClearClipRect(host->RPort);
    SetAPen(host->RPort, 0);
    RectFill(host->RPort, static_cast<WORD>(left), static_cast<WORD>(top), static_cast<WORD>(left + width - 1),
             static_cast<WORD>(top + height - 1));
    Qv_ReleaseSemaphore(self->Lock);
  }
  DrawWindow(self);
  Qv_FlushRastPort(host->RPort);
}

void HandleNewSize(Qv_WindowObject *self) {
  Window *host = self->HostWindow;
  BeginRefresh(host);
  EndRefresh(host, TRUE);
  Forbid();
  const LONG w = host->Width, h = host->Height, left = host->LeftEdge, top = host->TopEdge;
  const LONG bl = host->BorderLeft, bt = host->BorderTop, br = host->BorderRight, bb = host->BorderBottom;
  Permit();
  const bool resized = w != self->Width || h != self->Height;
  StoreBox(self, left, top, w, h);
  if (!resized) return;
  LayOutAndDraw(self, bl, bt, w - bl - br, h - bt - bb);
  // Until now members may have drawn a layout made for the old size (a
  // view fitting a picture that changed its shape lays out before the
  // window has its new size), reaching past the new inside onto the frame
  // the host drew as the size changed: the frame is drawn again over it.
  ShowTitle(self);
}

void HandleRefresh(Qv_WindowObject *self, const QvIDCMPMessage *m) {
  Window *host = self->HostWindow;
  Qv_SetRefreshRectangle(host->WLayer, &m->RefreshRect);
  BeginRefresh(host);
  DrawWindow(self);
  EndRefresh(host, TRUE);
}

void HandleTick(Qv_WindowObject *self, const QvIDCMPMessage *m, Qv_InputEvent &event) {
  ++self->TickCount;
  DrawIfRefused(self);
  LONG x, y, left, top;
  HostMouse(self->HostWindow, x, y, left, top);
  Qv_GlobalData *gd = Global();
  if (gd->ToolTipsOn && self->TickCount > gd->ToolTipDelay && !self->ToolTipWindow && (m->Qualifier & 0x70FF) == 0) {
    OpenToolTip(self, x, y, left, top);
  }
  BuildEvent(event, self->HostWindow, m, x + left - self->X, y + top - self->Y);
  Qv_DoMethod(self->Header.SuperHandle, Qv_HandleIDCMP, &event);
}

// Drag in progress: the drop goes to the toolkit window under the pointer,
// then the source hears where it went.
void HandleDrag(Qv_WindowObject *self, const QvIDCMPMessage *m) {
  Window *under = Qv_FindWindowUnderMouse(self->HostWindow);
  Qv_WindowObject *target = under && under->UserData ? static_cast<Qv_WindowObject *>(under->UserData) : nullptr;
  LONG x, y, left, top;
  HostMouse(self->HostWindow, x, y, left, top);
  LONG tx = x, ty = y;
  if (target && target != self && target->HostWindow) {
    LONG ux, uy, uleft, utop;
    HostMouse(target->HostWindow, ux, uy, uleft, utop);
    tx = left + x - uleft;
    ty = top + y - utop;
  }
  const ULONG targetHandle = target ? target->Header.Handle : 0;
  if (m->Class == QvIDCMP_MouseButtons) {
    IPTR result = targetHandle ? Qv_DoMethod(targetHandle, Qv_DragDrop, self->DragSource, tx, ty) : 0;
    if (!result) {
      tx = x;
      ty = y;
    }
    const ULONG source = self->DragSource;
    self->DragSource = 0;
    Qv_DoNotify(source, Qv_DragDrop, result, tx, ty);
  } else if (m->Class == QvIDCMP_MouseMove && targetHandle) {
    Qv_DoMethod(targetHandle, Qv_DragOver, self->DragSource, tx, ty);
  }
}

void HandleOther(Qv_WindowObject *self, const QvIDCMPMessage *m, Qv_InputEvent &event) {
  DrawIfRefused(self);
  if (m->Class == QvIDCMP_InactiveWindow) Qv_DoNotify(self->Header.Handle, Qv_WindowInactive);
  const bool button = m->Class == QvIDCMP_MouseButtons;
  if (self->ToolTipWindow && (button || m->Class == QvIDCMP_MouseLeave || m->Class == QvIDCMP_InactiveWindow ||
                              (m->Class == QvIDCMP_MouseMove && self->TickCount > 0))) {
    CloseToolTip(self);
  }
  self->TickCount = 0;
  // Where the pointer was when this input came, not where it is now: a
  // press handled after later moves (the activation it brought ran first)
  // still starts where it was pressed.
  const LONG x = m->MouseX, y = m->MouseY;
  BuildEvent(event, self->HostWindow, m, x, y);
  Qv_EventTablet tablet{};
  if (m->TabletData) {
    const LONG pressure = Qv_IDCMPPressure(m);
    tablet.Pressure = static_cast<IPTR>(static_cast<ULONG>(pressure < 0 ? 0 : pressure) << 24);
    tablet.Cursor = m->TabletData->td_Cursor;
    event.Tablet = &tablet;
    __atomic_store_n(&Global()->TabletSeen, 1, __ATOMIC_RELAXED);
  }
  if (OfferToPopUps(self, m, event)) return;
  BuildEvent(event, self->HostWindow, m, x, y);
  event.Tablet = m->TabletData ? &tablet : nullptr;
  if (self->DragSource) HandleDrag(self, m);
  else Qv_DoMethod(self->Header.Handle, Qv_HandleIDCMP, &event);
}

void HandleInput(Qv_WindowObject *self, const QvIDCMPMessage *m, Qv_InputEvent &event) {
  __atomic_store_n(&Global()->Qualifier, m->Qualifier, __ATOMIC_RELAXED);
  Qv_SetCursor(self->HostWindow, self->Cursor);
  switch (m->Class) {
    case QvIDCMP_NewSize: HandleNewSize(self); return;
    case QvIDCMP_RefreshWindow: HandleRefresh(self, m); return;
    case QvIDCMP_KeyDown:
    case QvIDCMP_KeyUp:
    case QvIDCMP_Char:
    case QvIDCMP_RawKey:
    case QvIDCMP_VanillaKey: HandleKey(self, m, event); return;
    case QvIDCMP_CloseWindow: Qv_DoNotify(self->Header.Handle, Qv_CloseWindow); return;
    case QvIDCMP_MenuCommand: {
      const ULONG screen = Qv_SearchHierachyForClassId(self->Header.Handle, Qv_ScreenClassID);
      if (screen) Qv_DoNotify(screen, Qv_ScreenMenuPick, m->Code);
      HandleTick(self, m, event);
      return;
    }
    case QvIDCMP_IntuiTicks: HandleTick(self, m, event); return;
    case QvIDCMP_ActiveWindow:
      Qv_DoNotify(self->Header.Handle, Qv_WindowActive);
      HandleOther(self, m, event);
      return;
    default: HandleOther(self, m, event); return;
  }
}

bool StopReceived() { return (SetSignal(0, 0) & QvSIGF_Stop) != 0; }

// Asks the host window for timer ticks only while something waits for them:
// a tooltip still to open (or just opened: the first tick after it lets a
// mouse move close it), a draw that was refused its lock, or a widget's
// request. Otherwise the host window sends none and both threads sleep.
void UpdateTicks(Qv_WindowObject *self) {
  if (!self->HostWindow) return;
  Qv_GlobalData *gd = Global();
  const bool toolTipWaits =
      gd->ToolTipsOn && (self->ToolTipWindow ? self->TickCount < 1 : self->TickCount <= gd->ToolTipDelay);
  const bool wanted = toolTipWaits || __atomic_load_n(&self->DrawInfo->refusedLocks, __ATOMIC_RELAXED) != 0 ||
                      __atomic_load_n(&self->TickRequests, __ATOMIC_ACQUIRE) > 0;
  Qv_SetWindowTicks(self->HostWindow, wanted ? TRUE : FALSE);
}

// How long a button message waits for input that the user gave other
// windows before it. Only a window whose thread is busy for long holds it
// that long; then this one goes on rather than wait with it.
constexpr ULONG kEarlierInputWaitMs = 1000;

void HandleHostMessages(Qv_WindowObject *self, Qv_InputEvent &event) {
  while (self->HostWindow && !StopReceived()) {
    QvIDCMPMessage *input = Qv_TakeInputMessage(self->HostWindow);
    if (!input) break;
    // Input given to another window first is handled there first: a tool's
    // button clicked before a press in an image view chooses the tool that
    // takes the press, and a drag let go in a view before a click on the
    // toolbar is ended by its own release, not by the tool chosen.
    Qv_WaitForEarlierInput(self->HostWindow, input, kEarlierInputWaitMs);
    HandleInput(self, input, event);
    Qv_DoneInputMessage(input);
  }
}

void FinishSyncs(ThreadState &state) {
  for (SyncState *s : state.syncs) FinishSync(s);
  state.syncs.clear();
}

}  // namespace

// An open window keeps its inner size while that lies within the new
// limits and is laid out and drawn in it at once; otherwise it is given the
// nearest size that does (moved back onto the screen when it would leave
// it), and that size, coming back as a size change, lays it out and draws.
// `toNeeded`: the window takes the least size its content needs instead,
// whatever size it had.
void Relayout(Qv_WindowObject *self, bool toNeeded) {
  const ULONG handle = self->Header.Handle;
  Qv_DoMethod(handle, Qv_AskObjectSize);
  Qv_ObjectBox *box = BoxOf(handle);
  Window *host = self->HostWindow;
  if (!box || !host) return;
  self->Box = box;
  SetLimits(host, box);
  Forbid();
  LONG left = host->LeftEdge, top = host->TopEdge;
  const LONG bl = host->BorderLeft, bt = host->BorderTop;
  const LONG bw = bl + host->BorderRight, bh = bt + host->BorderBottom;
  const LONG innerW = host->Width - bw, innerH = host->Height - bh;
  const LONG screenW = host->WScreen ? host->WScreen->Width : 0;
  const LONG screenH = host->WScreen ? host->WScreen->Height : 0;
  const bool placedByUser = (host->Flags & QvWFLG_PlacedByUser) != 0;
  Permit();
  const LONG wantW = toNeeded ? box->MinWidth : innerW, wantH = toNeeded ? box->MinHeight : innerH;
  const LONG fitW = std::clamp(wantW, box->MinWidth, std::max(box->MinWidth, box->MaxWidth));
  const LONG fitH = std::clamp(wantH, box->MinHeight, std::max(box->MinHeight, box->MaxHeight));
  if (fitW == innerW && fitH == innerH) {
    LayOutAndDraw(self, bl, bt, innerW, innerH);
    return;
  }
  if (screenW > 0) left = std::max<LONG>(0, std::min(left, screenW - fitW - bw));
  if (screenH > 0) top = std::max<LONG>(0, std::min(top, screenH - fitH - bh));
  // A tool window stands where no other window of the program covers it;
  // with no such place, or where the user put it (which it keeps), in
  // front. (A requester keeps its place over the window that asked; views
  // have their own placement.)
  const bool tool = self->Type == Qv_WindowFramed;
  const bool clear = tool && !placedByUser && Qv_FindClearPlace(host, fitW + bw, fitH + bh, &left, &top);
  ChangeWindowBox(host, static_cast<WORD>(left), static_cast<WORD>(top), static_cast<WORD>(fitW),
                  static_cast<WORD>(fitH));
  if (tool && !clear) WindowToFront(host);
}

void HandleWindow(IPTR userData) {
  auto *self = Qv_WordToPtr<Qv_WindowObject>(userData);
  Qv_BeginPendingWork();
  ThreadState state{self, {}};
  Task *task = FindTask(nullptr);
  self->WindowTask = task;
  self->DrawInfo->windowTask = task;
  // Without an async port the thread still serves its host window and the
  // stop signal; posted calls then fail at the poster.
  MsgPort *port = CreateMsgPort();
  self->DrawInfo->redrawHook = RedrawHook;
  self->DrawInfo->redrawHookData = self;
  Qv_DoMethod(self->Header.SuperHandle, Qv_SetAsyncPort, port);
  __atomic_store_n(&self->AsyncPort, port, __ATOMIC_RELEASE);

  Qv_InputEvent event{};
  // An open request counted before the thread ran opens the window now.
  if (__atomic_load_n(&self->OpenCount, __ATOMIC_SEQ_CST) < 1) OpenHost(self, false);

  for (bool last = false; !last;) {
    if (__atomic_load_n(&self->StopFlag, __ATOMIC_ACQUIRE)) break;
    ULONG mask = QvSIGF_Stop;
    if (port) mask |= 1u << port->mp_SigBit;
    if (self->HostWindow) mask |= 1u << self->HostWindow->UserPort->mp_SigBit;
    const ULONG got = Wait(mask);
    if (got & QvSIGF_Stop) last = true;
    Qv_DrainAsyncPort(port, Qv_AsyncCoalesceDraws, RunOwnMessage, &state);
    RunQueuedRedraws(self);
    HandleHostMessages(self, event);
    UpdateTicks(self);
    FinishSyncs(state);
  }

  CloseToolTip(self);
  Qv_DoMethod(self->Header.SuperHandle, Qv_SetAsyncPort, 0);
  Forbid();  // no redraw hook signals through the port from here on
  __atomic_store_n(&self->AsyncPort, nullptr, __ATOMIC_RELEASE);
  Permit();
  // What was still posted runs now (syncs are answered, draws find no window).
  Qv_DrainAsyncPort(port, 0, RunOwnMessage, &state);
  DeleteMsgPort(port);
  __atomic_store_n(&self->OpenCount, 0, __ATOMIC_SEQ_CST);
  CloseHost(self);
  FinishSyncs(state);
  self->DrawInfo->redrawHook = nullptr;
  self->DrawInfo->windowTask = nullptr;
  self->WindowTask = nullptr;
  if (__atomic_load_n(&self->FreeOnExit, __ATOMIC_ACQUIRE)) {
    const ULONG thread = self->Thread;
    self->Thread = 0;
    FreeWindow(self);
    Qv_AsyncDisposeObject(thread);
  }
  Qv_EndPendingWork();
}

void RequestTicks(ULONG object, BOOL on) {
  // A widget names itself; its ticks are its window's.
  Qv_WindowObject *self = WindowPart(object);
  if (!self) self = WindowPart(Qv_SearchHierachyForClassId(object, Qv_WindowClassID));
  if (!self) return;
  __atomic_add_fetch(&self->TickRequests, on ? 1 : -1, __ATOMIC_ACQ_REL);
  // The window thread looks again after its next pass.
  RedrawHook(self->DrawInfo, self);
}

void DisposeMember(ULONG window, ULONG group, ULONG member) {
  if (!member) return;
  // Pending until the thread has run it, so that a shutdown waiting for
  // pending work finds the disposal begun.
  Qv_BeginPendingWork();
  if (window && Qv_DoAsyncMethod(window, Qv__WindowDisposeMember, group, member, 0)) return;
  Qv_EndPendingWork();
  RemoveAndDispose(group, member, false);
}

BOOL Sync(ULONG window, ULONG timeoutMs) {
  Qv_WindowObject *self = WindowPart(window);
  if (!self || !__atomic_load_n(&self->AsyncPort, __ATOMIC_ACQUIRE)) return TRUE;
  if (self->WindowTask == FindTask(nullptr)) return TRUE;
  Qv_CheckMayWaitForThread("a window thread's sync");
  auto *s = new SyncState;
  if (!Qv_DoAsyncMethod(window, Qv__WindowSync, reinterpret_cast<IPTR>(s), 0)) {
    delete s;
    return TRUE;
  }
  bool finished;
  {
    std::unique_lock<std::mutex> guard(s->lock);
    finished = s->done.wait_for(guard, std::chrono::milliseconds(timeoutMs), [s] { return s->finished; });
  }
  ReleaseSync(s);
  return finished ? TRUE : FALSE;
}

}  // namespace qv::window
