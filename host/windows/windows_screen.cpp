// The screen: the program's frame window on its own GUI thread, and the
// frame's procedure (close box, keys and wheel for the active window,
// leaving the hovered window, dropped files, the captions of the windows
// it holds kept in reach when it is made smaller).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/windows/tablet.h"
#include "host/windows/windows_private.h"

namespace {

using qv::platform::Event;
using qv::platform::EventKind;

Screen *gDefaultScreen = nullptr;  // under Forbid

// The frame was made smaller: a framed window inside it whose caption and
// close box the new size would cut off moves back in, as little as that
// takes (left until the caption's whole width is inside, up until the
// caption is), so that the pointer can still reach it and drag it; the
// windows along the top of the frame stay uncovered. A window moved by the
// window system reports its new place itself.
void KeepCaptionsInside(int frameWidth, int frameHeight) {
  using qv::win::HostWindow;
  using qv::win::Placement;
  Forbid();
  for (Node *n = qv::win::OpenWindows().lh_Head; n && n->ln_Succ; n = n->ln_Succ) {
    const Window *w = reinterpret_cast<const Window *>(n);
    HostWindow *host = w->Host;
    if (w->State != QvWSTATE_Open || !host || !host->framed_ || host->placement_ != Placement::Child) continue;
    const int width = w->Width, height = w->Height;
    const int left = std::max(0, std::min<int>(w->LeftEdge, frameWidth - width));
    const bool captionCut = w->TopEdge + w->BorderTop > frameHeight;
    const int top = captionCut ? std::max(0, frameHeight - w->BorderTop) : w->TopEdge;
    if (left == w->LeftEdge && top == w->TopEdge) continue;
    host->Post([host, left, top, width, height](bool run) {
      if (run) host->MoveSurface(left, top, width, height);
    });
  }
  Permit();
}

char *CopyText(const char *text) { return strdup(text ? text : ""); }

// Puts what was drawn through a rast port of ours, from the drawing thread.
void FlushToScreen(RastPort *rp) {
  Rectangle damage;
  if (!Qv_TakeDamage(rp, &damage)) return;
  static_cast<qv::win::GuiThread *>(rp->UserData)->AddDamage({damage.MinX, damage.MinY, damage.MaxX + 1, damage.MaxY + 1});
}

}  // namespace

namespace qv::win {

void PrepareRastPort(RastPort *rp, GuiThread *thread, Window *window) {
  InitRastPort(rp);
  rp->Window = window;
  rp->BitMap = thread->FrameBitMap();
  rp->Flush = FlushToScreen;
  rp->UserData = thread;
  rp->DrawMode = JAM1;
  rp->ColorTable = Qv_HostColorTable();
  // The turned font is opened when rotated text is first drawn.
  Qv_SetRastPortFont(rp, Qv_DefaultFont());
}

uint32_t FacePixel() { return Qv_ColorToPixel(Qv_HostColorTable()[0]); }

bool HostScreen::WaitOpened() {
  std::unique_lock lock(openLock_);
  openChanged_.wait(lock, [this] { return openResult_ >= 0; });
  return openResult_ == 1;
}

void HostScreen::Opened(bool ok) {
  std::lock_guard lock(openLock_);
  openResult_ = ok ? 1 : 0;
  openChanged_.notify_all();
}

bool HostScreen::SetUp() {
  platform::DesktopInfo desktop = Backend()->desktop();
  Qv_SetTabletPresent(desktop.pressureDevice);
  int width = std::max<int>(screen_->Width, 1), height = std::max<int>(screen_->Height, 1);
  if (!AllocFrameBuffer(std::max(width, desktop.x + desktop.width), std::max(height, desktop.y + desktop.height),
                        height)) {
    return false;
  }
  // The window system paints the frame's background itself, and only what
  // is drawn on the screen is put: the program's windows need not wait for
  // the frame buffer's first fill.
  FillAfterOpening(0, 0, width, height, FacePixel());
  PrepareRastPort(&screen_->RastPort, this, nullptr);

  platform::SurfaceSpec spec;
  spec.role = platform::SurfaceRole::Frame;
  spec.x = screen_->LeftEdge;
  spec.y = screen_->TopEdge;
  spec.width = width;
  spec.height = height;
  spec.title = screen_->Title;
  spec.background = FacePixel();
  spec.acceptDrops = true;
  spec.maximised = true;
  surface_ = conn_->createSurface(spec);
  if (!surface_) return false;
  surfaceWidth_ = width;
  surfaceHeight_ = height;
  originX_ = spec.x;
  originY_ = spec.y;
  Forbid();
  screen_->Width = WORD(width);
  screen_->Height = WORD(height);
  screen_->Creating = 0;
  Permit();
  // Nothing is drawn yet: the window system shows the frame's background,
  // which is the face colour the frame buffer holds.
  return true;
}

void HostScreen::TearDown() {}

void HostScreen::HandleEvent(Event &event) {
  switch (event.kind) {
    case EventKind::Exposed:
      AddExposed({event.x, event.y, event.x + event.width, event.y + event.height});
      break;
    case EventKind::Configure: {
      int oldWidth = surfaceWidth_, oldHeight = surfaceHeight_;
      surfaceWidth_ = std::min(event.width, Capacity(true));
      surfaceHeight_ = std::min(event.height, Capacity(false));
      if (surfaceWidth_ > oldWidth) Fill(oldWidth, 0, surfaceWidth_, surfaceHeight_, FacePixel());
      if (surfaceHeight_ > oldHeight) Fill(0, oldHeight, surfaceWidth_, surfaceHeight_, FacePixel());
      originX_ = event.rootX;
      originY_ = event.rootY;
      Forbid();
      screen_->LeftEdge = WORD(event.x);
      screen_->TopEdge = WORD(event.y);
      screen_->Width = WORD(event.width);
      screen_->Height = WORD(event.height);
      Permit();
      if (event.width < oldWidth || event.height < oldHeight) KeepCaptionsInside(event.width, event.height);
      break;
    }
    case EventKind::CloseRequest: {
      Window *main = Hooks().MainHostWindow ? Hooks().MainHostWindow() : nullptr;
      Forbid();
      if (main) post_idcmp_message(main, QvIDCMP_CloseWindow, 0, QualifierWord(), TRUE, 0, 0, 0, 0);
      Permit();
      break;
    }
    case EventKind::Motion:
    case EventKind::FocusLost: {
      // The pointer is over the frame itself, or the program lost the
      // focus: the hovered window is left.
      Forbid();
      Window *&hovered = HoveredWindow();
      if (hovered) post_idcmp_message(hovered, QvIDCMP_MouseLeave, 0, QualifierWord(), TRUE, 0, 0, 0, 0);
      hovered = nullptr;
      Permit();
      break;
    }
    case EventKind::KeyDown:
    case EventKind::KeyUp:
      KeyEvent(event);
      break;
    case EventKind::ButtonDown:
      if (event.button == 4 || event.button == 5) WheelEvent(event);
      break;
    case EventKind::Drop:
      HandleDrop(event.text);
      break;
    case EventKind::Call:
      if (event.call) event.call();
      break;
    default:
      break;
  }
}

platform::SurfaceId FrameSurface(const Screen *screen) { return screen && screen->Host ? screen->Host->Surface() : 0; }

}  // namespace qv::win

using qv::win::HostScreen;

Screen *OpenScreenTagList(NewScreen *, const TagItem *tags) {
  Forbid();
  Screen *existing = gDefaultScreen;
  Permit();
  if (existing) return existing;
  qv::platform::Backend *backend = qv::win::Backend();
  if (!backend) return nullptr;
  qv::platform::DesktopInfo desktop = backend->desktop();

  auto *screen = new (std::nothrow) Screen{};
  if (!screen) return nullptr;
  screen->LeftEdge = WORD(GetTagData(QvSA_Left, IPTR(desktop.x), tags));
  screen->TopEdge = WORD(desktop.y);
  screen->Width = WORD(GetTagData(QvSA_Width, IPTR(desktop.width), tags));
  screen->Height = WORD(GetTagData(QvSA_Height, IPTR(desktop.height), tags));
  screen->Title = CopyText(reinterpret_cast<const char *>(GetTagData(QvSA_Title, 0, tags)));
  if (!*screen->Title) {
    std::free(screen->Title);
    screen->Title = CopyText("Vellichrome");
  }
  screen->ColorTable = Qv_HostColorTable();
  screen->Creating = 1;
  screen->Host = new (std::nothrow) HostScreen(screen);
  if (!screen->Host || !screen->Host->Start("Screen Proc") || !screen->Host->WaitOpened()) {
    delete screen->Host;
    std::free(screen->Title);
    delete screen;
    return nullptr;
  }
  Forbid();
  if (!gDefaultScreen) {
    gDefaultScreen = screen;
    IntuitionBase->FirstScreen = screen;
  }
  existing = gDefaultScreen;
  Permit();
  if (existing != screen) {  // another thread opened one meanwhile
    delete screen->Host;
    std::free(screen->Title);
    delete screen;
    return existing;
  }
  // On a real desktop the program's screen serves the hand-over of paths
  // from later starts of the program (a second instance keeps its own).
  if (std::strcmp(backend->name(), "x11") == 0) Qv_StartHandOverServer(nullptr);
  return existing;
}

Screen *LockPubScreen(const char *) {
  Forbid();
  Screen *screen = gDefaultScreen;
  Permit();
  if (screen) return screen;
  TagItem none[] = {{QvTAG_Done, 0}};
  return OpenScreenTagList(nullptr, none);
}

Screen *Qv_GetDefaultScreen() {
  Forbid();
  Screen *screen = gDefaultScreen;
  Permit();
  return screen;
}

// The program's one screen stays while windows may still refer to it; it
// is torn down with the window system (cleanup_graphics).
ULONG CloseScreen(Screen *) { return 1; }

void qv::win::TearDownDefaultScreen() {
  Screen *screen;
  Forbid();
  screen = gDefaultScreen;
  gDefaultScreen = nullptr;
  IntuitionBase->FirstScreen = nullptr;
  Permit();
  if (!screen) return;
  if (!screen->Host->StopAndJoin()) return;  // left to the process's end
  delete screen->Host;
  std::free(screen->Title);
  delete screen;
}
