// Opening and closing host windows, and the calls that move, size, title
// and stack them. Every change of the window system's window is made on
// the window's GUI thread; the calls here queue it there.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/windows/windows_private.h"

namespace qv::win {

// A window thread that met the display's loss inside the window system may
// never report: after the loss it is given a while, as StopAndJoin gives it.
bool HostWindow::WaitOpened() {
  using namespace std::chrono_literals;
  std::unique_lock lock(openLock_);
  auto opened = [this] { return openResult_ >= 0; };
  while (!openChanged_.wait_for(lock, 100ms, opened)) {
    if (Qv_DisplayWasLost()) return openChanged_.wait_for(lock, 2s, opened) && openResult_ == 1;
  }
  return openResult_ == 1;
}

void HostWindow::Opened(bool ok) {
  std::lock_guard lock(openLock_);
  openResult_ = ok ? 1 : 0;
  openChanged_.notify_all();
}

void HostWindow::Origin(int &x, int &y) const {
  x = y = 0;
  if (placement_ == Placement::Child || placement_ == Placement::PopUp) {
    Screen *screen = window_->WScreen;
    if (screen && screen->Host) {
      x = screen->Host->originX_;
      y = screen->Host->originY_;
    }
  }
}

void DesktopCorner(const Window *window, int &x, int &y) {
  window->Host->Origin(x, y);
  x += window->LeftEdge;
  y += window->TopEdge;
}

bool HostWindow::SetUp() {
  Window *w = window_;
  const QvWindowHooks &hooks = Hooks();
  type_ = hooks.WindowType ? hooks.WindowType(w->WindowObject) : 1;
  bool popUp = (w->Flags & QvWFLG_PopUp) != 0;
  framed_ = !popUp;
  if (type_ == 0x40) {
    placement_ = popUp ? Placement::DesktopPopUp : Placement::TopLevel;
  } else if (popUp && (type_ & 0x02)) {
    // Menus, lists and tooltips float above everything; one that belongs to
    // a top-level window lives in desktop coordinates as that window does.
    ULONG owner = hooks.PopUpOwnerType ? hooks.PopUpOwnerType(w->WindowObject) : 1;
    placement_ = owner == 0x40 ? Placement::DesktopPopUp : Placement::PopUp;
  } else {
    placement_ = Placement::Child;
  }

  platform::DesktopInfo desktop = Backend()->desktop();
  int width = std::max<int>(w->Width, 1), height = std::max<int>(w->Height, 1);
  if (framed_) {
    FrameSizes(w->BorderLeft, w->BorderTop, w->BorderRight, w->BorderBottom);
    width += w->BorderLeft + w->BorderRight;
    height += w->BorderTop + w->BorderBottom;
  }
  width = std::min(width, 32767);
  height = std::min(height, 32767);
  int left = w->LeftEdge, top = w->TopEdge;
  if (type_ == 0x40) {
    // A top-level window stays inside the work area on the right and at the bottom.
    if (left + width > desktop.x + desktop.width) left = desktop.x + desktop.width - width;
    if (top + height > desktop.y + desktop.height) top = desktop.y + desktop.height - height;
  }
  if (!AllocFrameBuffer(std::max(width, desktop.x + desktop.width), std::max(height, desktop.y + desktop.height),
                        height)) {
    return false;
  }
  Fill(0, 0, width, height, FacePixel());

  platform::SurfaceSpec spec;
  spec.width = width;
  spec.height = height;
  spec.title = w->Title ? w->Title : "";
  spec.background = FacePixel();
  spec.parent = FrameSurface(w->WScreen);
  int originX, originY;
  Forbid();
  w->LeftEdge = WORD(left);
  w->TopEdge = WORD(top);
  w->Width = WORD(width);
  w->Height = WORD(height);
  Permit();
  Origin(originX, originY);
  spec.x = left + originX;
  spec.y = top + originY;
  switch (placement_) {
    case Placement::Child:
      spec.role = platform::SurfaceRole::Child;
      spec.x = left;
      spec.y = top;
      break;
    case Placement::TopLevel:
      spec.role = platform::SurfaceRole::TopLevel;
      spec.acceptDrops = true;  // a window of its own takes dropped files as the frame does
      spec.modal = (w->Flags & QvWFLG_Modal) != 0;
      break;
    case Placement::PopUp:
    case Placement::DesktopPopUp:
      spec.role = platform::SurfaceRole::PopUp;
      break;
  }

  PrepareRastPort(w->RPort, this, w);
  w->RPort->Layer = w->WLayer;
  w->RPort->ColorTable = w->WScreen ? w->WScreen->ColorTable : Qv_HostColorTable();
  InitRastPort(&decorPort_);
  decorPort_.BitMap = FrameBitMap();
  decorPort_.DrawMode = JAM1;
  surfaceWidth_ = width;
  surfaceHeight_ = height;
  if (framed_) DrawFrame();

  surface_ = conn_->createSurface(spec);
  if (!surface_) return false;
  AddDamage({0, 0, width, height});

  Forbid();
  stacking_ = opened_ = NextStacking();
  AddTail(&OpenWindows(), &w->WindowNode);
  if ((w->Flags & QvWFLG_Activate) && !ActivatedSince(w->OpenRequest)) ActivateLocked(w);
  w->State = QvWSTATE_Open;
  Permit();
  // The window system put the new window on top; a box waiting for an
  // answer goes back above it (windows open on threads of their own, so a
  // window asked for before the box may map after it). Pop-ups stay above.
  if (placement_ == Placement::TopLevel) RaiseBoxesToAnswer(conn_.get());
  return true;
}

void HostWindow::TearDown() {}

// The window system moved or sized the window (our own drags and
// ChangeWindowBox come back this way too).
void HostWindow::Configured(const platform::Event &event) {
  Window *w = window_;
  int originX, originY;
  Origin(originX, originY);
  int left = event.x - (placement_ == Placement::PopUp ? originX : 0);
  int top = event.y - (placement_ == Placement::PopUp ? originY : 0);
  int width = std::min(event.width, Capacity(true)), height = std::min(event.height, Capacity(false));
  bool sized = width != surfaceWidth_ || height != surfaceHeight_;
  if (sized) {
    // What the window had not shown yet starts as the button face.
    if (width > surfaceWidth_) Fill(surfaceWidth_, 0, width, height, FacePixel());
    if (height > surfaceHeight_) Fill(0, surfaceHeight_, width, height, FacePixel());
    surfaceWidth_ = width;
    surfaceHeight_ = height;
  }
  Forbid();
  bool moved = left != w->LeftEdge || top != w->TopEdge;
  w->LeftEdge = WORD(left);
  w->TopEdge = WORD(top);
  w->Width = WORD(width);
  w->Height = WORD(height);
  if (moved || sized) post_idcmp_message(w, QvIDCMP_NewSize, 0, QualifierWord(), TRUE, 0, 0, 0, 0);
  Permit();
  if (sized && framed_) DrawFrame();
}

}  // namespace qv::win

using qv::win::HostWindow;

namespace {

void FreeWindow(Window *w) {
  if (!w) return;
  delete w->Host;
  std::free(w->RPort);
  std::free(w->WLayer);
  std::free(w->Title);
  delete w;
}

// Queues fn(host) on the window's GUI thread.
void OnGuiThread(Window *w, std::function<void(HostWindow &)> fn) {
  if (!w || !w->Host) return;
  HostWindow *host = w->Host;
  host->Post([host, fn = std::move(fn)](bool run) {
    if (run) fn(*host);
  });
}

}  // namespace

Window *OpenWindowTagList(NewWindow *, const TagItem *tags) {
  auto *screen = reinterpret_cast<Screen *>(GetTagData(QvWA_PubScreen, 0, tags));
  if (!screen) screen = reinterpret_cast<Screen *>(GetTagData(QvWA_CustomScreen, 0, tags));
  if (!screen) screen = LockPubScreen(nullptr);
  if (!screen) return nullptr;

  auto *w = new (std::nothrow) Window{};
  if (!w) return nullptr;
  w->WScreen = screen;
  w->LeftEdge = WORD(GetTagData(QvWA_Left, 0, tags));
  w->TopEdge = WORD(GetTagData(QvWA_Top, 0, tags));
  w->Width = WORD(GetTagData(QvWA_Width, 0, tags));
  w->Height = WORD(GetTagData(QvWA_Height, 0, tags));
  w->Width = WORD(GetTagData(QvWA_InnerWidth, IPTR(w->Width), tags));
  w->Height = WORD(GetTagData(QvWA_InnerHeight, IPTR(w->Height), tags));
  w->IDCMPFlags = ULONG(GetTagData(QvWA_IDCMP, 0, tags));
  w->Flags = ULONG(GetTagData(QvWA_Flags, 0, tags));
  const char *title = reinterpret_cast<const char *>(GetTagData(QvWA_Title, 0, tags));
  w->Title = strdup(title ? title : "");
  w->WindowObject = ULONG(GetTagData(QvWA_WindowObject, 0, tags));
  w->OpenRequest = ULONG(GetTagData(QvWA_OpenRequest, 0, tags));
  w->UserPort = CreateMsgPort();
  w->RPort = static_cast<RastPort *>(std::calloc(1, sizeof(RastPort)));
  w->WLayer = static_cast<Layer *>(std::calloc(1, sizeof(Layer)));
  if (!w->Title || !w->UserPort || !w->RPort || !w->WLayer) {
    DeleteMsgPort(w->UserPort);
    FreeWindow(w);
    return nullptr;
  }
  InitRastPort(w->RPort);
  w->RPort->Layer = w->WLayer;
  w->RPort->Window = w;
  w->WLayer->Window = w;
  w->WLayer->rp = w->RPort;
  Qv_EndLayerRefresh(w->WLayer);
  w->State = QvWSTATE_Opening;
  w->Host = new (std::nothrow) HostWindow(w);
  if (!w->Host || !w->Host->Start("Window Proc") || !w->Host->WaitOpened()) {
    if (w->Host && !w->Host->StopAndJoin()) return nullptr;  // its thread still holds it
    DeleteMsgPort(w->UserPort);
    FreeWindow(w);
    return nullptr;
  }
  return w;
}

void CloseWindow(Window *w) {
  if (!w) return;
  Forbid();
  w->State = QvWSTATE_Closing;
  if (IntuitionBase->ActiveWindow == w) {
    // The keys go on to the window that is now in front (the one that
    // opened a dialog, as a rule), not nowhere. A pop-up hands them back
    // to its own window itself.
    IntuitionBase->ActiveWindow = nullptr;
    if (w->Host && w->Host->framed_)
      if (Window *next = qv::win::NextActiveWindow(w)) qv::win::ActivateLocked(next, false);
  }
  if (qv::win::HoveredWindow() == w) qv::win::HoveredWindow() = nullptr;
  Permit();
  const bool ended = w->Host->StopAndJoin();
  Forbid();
  if (w->WindowNode.ln_Succ) Remove(&w->WindowNode);
  if (ended) w->State = QvWSTATE_Open;  // the GUI thread has ended
  Permit();
  if (!ended) return;  // its thread still holds it; the process ends soon
  DeleteMsgPort(w->UserPort);  // queued input messages are freed
  FreeWindow(w);
}

void ChangeWindowBox(Window *w, WORD left, WORD top, WORD width, WORD height) {
  if (!w) return;
  // The window's own frame is added (pop-ups have none).
  int outerWidth = width + w->BorderLeft + w->BorderRight;
  int outerHeight = height + w->BorderTop + w->BorderBottom;
  OnGuiThread(w, [=](HostWindow &host) { host.MoveSurface(left, top, outerWidth, outerHeight); });
}

void SetWindowTitles(Window *w, const char *windowTitle, const char *) {
  if (!w || !windowTitle) return;
  std::string title = windowTitle;
  OnGuiThread(w, [title](HostWindow &host) {
    char *copy = strdup(title.c_str());
    if (!copy) return;
    Forbid();
    char *old = host.window_->Title;
    host.window_->Title = copy;
    Permit();
    std::free(old);
    host.Conn()->setTitle(host.Surface(), title);
    if (host.framed_) host.DrawFrame();
  });
}

LONG WindowLimits(Window *w, WORD minWidth, WORD minHeight, UWORD maxWidth, UWORD maxHeight) {
  if (!w) return 0;
  Forbid();
  w->MinWidth = minWidth;
  w->MinHeight = minHeight;
  w->MaxWidth = maxWidth;
  w->MaxHeight = maxHeight;
  Permit();
  return 1;
}

// Makes an open window the one that receives keys and buttons (a menu
// gives them back to its window when it closes).
void ActivateWindow(Window *w) {
  if (!w) return;
  Forbid();
  if (w->State == QvWSTATE_Open) qv::win::ActivateLocked(w);
  Permit();
}

void Qv_ReturnActivation(Window *w) {
  if (!w) return;
  Forbid();
  if (!IntuitionBase->ActiveWindow && w->State == QvWSTATE_Open) qv::win::ActivateLocked(w);
  Permit();
}

void WindowToFront(Window *w) {
  OnGuiThread(w, [](HostWindow &host) { host.Raise(); });
}

void WindowToBack(Window *) {}

void Qv_SetWindowPointer(Window *w, ULONG shape) {
  if (shape >= qv::platform::kPointerShapes) shape = QvPTR_Arrow;
  auto apply = [shape](HostWindow &host) {
    host.clientPointer_ = shape;
    host.ShowPointer(shape);
  };
  if (w) {
    OnGuiThread(w, apply);
    return;
  }
  Forbid();
  for (Node *node = qv::win::OpenWindows().lh_Head; node->ln_Succ; node = node->ln_Succ) {
    OnGuiThread(reinterpret_cast<Window *>(node), apply);
  }
  Permit();
}

Window *Qv_FindWindowUnderMouse(Window *w) {
  if (!w) return nullptr;
  Forbid();
  int x, y;
  qv::win::DesktopCorner(w, x, y);
  x += w->MouseX;
  y += w->MouseY;
  // Pop-ups float above top-level windows, which float above the frame's children.
  auto rank = [](const Window *candidate) {
    switch (candidate->Host->placement_) {
      case qv::win::Placement::Child: return 0;
      case qv::win::Placement::TopLevel: return 1;
      default: return 2;
    }
  };
  Window *found = nullptr;
  for (Node *node = qv::win::OpenWindows().lh_Head; node->ln_Succ; node = node->ln_Succ) {
    auto *candidate = reinterpret_cast<Window *>(node);
    if (candidate->State != QvWSTATE_Open) continue;
    int left, top;
    qv::win::DesktopCorner(candidate, left, top);
    if (x < left || y < top || x >= left + candidate->Width || y >= top + candidate->Height) continue;
    if (!found || rank(candidate) > rank(found) ||
        (rank(candidate) == rank(found) && candidate->Host->stacking_ > found->Host->stacking_)) {
      found = candidate;
    }
  }
  Permit();
  return found;
}

namespace {

// The window type (Qv_GetWindowType) of the program's main window.
constexpr ULONG kMainWindowType = 0x10;

struct Area {
  LONG x1, y1, x2, y2;  // the far edges one past
  bool Overlaps(const Area &o) const { return x1 < o.x2 && o.x1 < x2 && y1 < o.y2 && o.y1 < y2; }
};

}  // namespace

BOOL Qv_FindClearPlace(Window *w, LONG width, LONG height, LONG *left, LONG *top) {
  if (!w || !w->Host || !w->WScreen || !left || !top) return FALSE;
  std::vector<Area> taken;
  Forbid();
  const LONG screenW = w->WScreen->Width, screenH = w->WScreen->Height;
  int originX, originY;
  w->Host->Origin(originX, originY);
  for (Node *node = qv::win::OpenWindows().lh_Head; node->ln_Succ; node = node->ln_Succ) {
    auto *other = reinterpret_cast<Window *>(node);
    // The program's main window (its menu bar and toolbar, borderless and
    // in front) takes its place as the framed windows do: a window put
    // under it would hide its caption there.
    const bool standing = other->Host->framed_ || other->Host->type_ == kMainWindowType;
    if (other == w || other->State != QvWSTATE_Open || !standing) continue;
    int x, y;
    qv::win::DesktopCorner(other, x, y);
    x -= originX, y -= originY;
    taken.push_back({x, y, x + other->Width, y + other->Height});
  }
  Permit();
  const auto clear = [&](LONG x, LONG y) {
    if (x < 0 || y < 0 || x + width > screenW || y + height > screenH) return false;
    const Area place{x, y, x + width, y + height};
    return std::none_of(taken.begin(), taken.end(), [&](const Area &a) { return a.Overlaps(place); });
  };
  if (clear(*left, *top)) return TRUE;
  // Corners against the screen's edges and against the others' edges.
  std::vector<LONG> xs{0, screenW - width}, ys{0, screenH - height};
  for (const Area &a : taken) {
    xs.insert(xs.end(), {a.x2, a.x1 - width});
    ys.insert(ys.end(), {a.y2, a.y1 - height});
  }
  bool found = false;
  LONG bestX = 0, bestY = 0;
  int64_t best = 0;
  for (LONG x : xs)
    for (LONG y : ys) {
      if (!clear(x, y)) continue;
      const int64_t dx = x - *left, dy = y - *top, distance = dx * dx + dy * dy;
      if (!found || distance < best) found = true, best = distance, bestX = x, bestY = y;
    }
  if (!found) return FALSE;
  *left = bestX, *top = bestY;
  return TRUE;
}

// Every pointer and key event goes to the window until it lets go (menus
// tracking the pointer). 0 while another window still holds the pointer
// (the window system gives the pressed window every pointer event until
// the button is released); the caller tries again later.
//
// A window that asks while it handles its own press (a drag begins) has
// the pointer already: the window system gives it every pointer event
// until that button is let go, and no longer. A grab of our own would
// outlast the release until the program saw it, and a click the user made
// elsewhere meanwhile would land in this window.
ULONG Qv_GrabMousePointer(Window *w) {
  if (!w || !w->Host) return 0;
  if (qv::win::HandlingPressOf(w)) return 1;
  qv::win::HostWindow *host = w->Host;
  return static_cast<ULONG>(host->Call([host] { return IPTR(host->Conn()->grabInput(host->Surface()) ? 1 : 0); }));
}

ULONG Qv_UngrabMousePointer(Window *w) {
  if (!w || !w->Host) return 0;
  qv::win::HostWindow *host = w->Host;
  host->Call([host] {
    host->Conn()->releaseInput();
    return IPTR(1);
  });
  return 1;
}

void BeginRefresh(Window *w) {
  if (w) Qv_BeginLayerRefresh(w->WLayer);
}

void EndRefresh(Window *w, ULONG) {
  if (!w) return;
  Qv_EndLayerRefresh(w->WLayer);
  Qv_FlushRastPort(w->RPort);
}

IPTR Qv_CallOnWindowThread(Window *w, IPTR (*fn)(Window *, void *), void *data) {
  if (!w || !w->Host || !fn) return 0;
  return w->Host->Call([w, fn, data] { return fn(w, data); });
}
