// The GUI-thread side of host windows and the screen, shared by the
// windows sources. Not for use outside host/windows*.cpp and host/windows/tablet.cpp.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>

#include "host/windows/windows.h"
#include "platform/backend.h"

namespace qv::win {

// The frame our layer draws around framed windows.
constexpr int kBorder = 4;    // sizing border on every side
constexpr int kCaption = 20;  // caption bar below the top border
constexpr int kCloseBox = 16; // close box, square, at the caption's right end
constexpr int kTickMs = 100;  // the timer tick

// A GUI thread: its connection, its event loop and the requests other
// threads queue for it. Lock order: Forbid, then requestLock_, then
// damageLock_ (each held only for queue or rectangle updates).
class GuiThread {
 public:
  virtual ~GuiThread();

  // Starts the thread running Body(); false when it cannot start.
  bool Start(const char *name);
  // Asks the loop to end and waits for the thread; false when the display
  // was lost and the thread, stuck in the window system, was left running
  // (its window's memory must then stay).
  bool StopAndJoin();
  bool OnThisThread() const { return std::this_thread::get_id() == threadId_.load(); }

  // Queues fn for the loop (run=false when the loop ended without running it).
  void Post(std::function<void(bool run)> fn);
  // Queues fn for the loop to run once the events placed before `order`
  // (platform::Event::order) are handled, before any event placed after
  // it; not run when the loop ends first.
  void PostAfterEarlierEvents(uint64_t order, std::function<void()> fn);
  // Runs fn on the loop and waits for it; runs it at once on this thread.
  IPTR Call(const std::function<IPTR()> &fn);

  // Adds an area (exclusive maxima) that was drawn, to be put on the
  // surface, from any thread.
  void AddDamage(const platform::PixelRect &area);
  // An area the window system exposed: what of it was ever drawn is put
  // again; the rest holds the surface's background, which the window
  // system paints itself.
  void AddExposed(const platform::PixelRect &area);

  // The frame buffer: one block the size of the desktop, so that sizing a
  // window never moves its pixels while another thread draws into them.
  // Its owner first fills `rowsFilled` rows, a desktop's width apart: when
  // they span a huge page or more (the screen, a tall window) the block is
  // mapped in huge pages, and the fill costs a few page faults instead of
  // one per 4 KiB; a short window's few rows are mapped in small pages, as
  // a huge page would be zeroed whole for them.
  bool AllocFrameBuffer(int width, int height, int rowsFilled);
  // Fills [x0, x1) x [y0, y1) of the frame buffer (clipped) with a pixel.
  void Fill(int x0, int y0, int x1, int y1, uint32_t pixel);
  // From SetUp: the same fill, made once the thread's opener has been told
  // that it opened, so that the opener goes on meanwhile. The pixel lock is
  // held from here until the fill is done: whoever draws into the frame
  // buffer or puts it waits for it.
  void FillAfterOpening(int x0, int y0, int x1, int y1, uint32_t pixel);
  uint32_t *Row(int y) const { return pixels_ + size_t(y) * size_t(stride_); }
  int Capacity(bool horizontal) const { return horizontal ? capacityWidth_ : capacityHeight_; }
  BitMap *FrameBitMap() { return &bitmap_; }

  platform::Connection *Conn() const { return conn_.get(); }
  platform::SurfaceId Surface() const { return surface_; }

  // How often the loop has woken up (tests measure idleness with it).
  uint64_t WakeUps() const { return wakeUps_.load(std::memory_order_relaxed); }
  // Wakes the loop so that it looks at WantsTicks again; from any thread.
  void Nudge();

 protected:
  // Runs on the thread: opens the connection, calls SetUp, runs the loop,
  // calls TearDown.
  virtual bool SetUp() = 0;
  virtual void HandleEvent(platform::Event &event) = 0;
  virtual void Tick() {}
  // Whether the loop should wake for the timer tick now. Without ticks the
  // loop sleeps until an event, a request or a wake-up comes.
  virtual bool WantsTicks() const { return false; }
  virtual void TearDown() {}
  // Reports the outcome of SetUp to Start's caller.
  virtual void Opened(bool ok) = 0;

  void PutDamage();
  bool JoinAfterLoss();
  void Loop();
  void Dispatch(platform::Event &event);

  std::unique_ptr<platform::Connection> conn_;
  platform::SurfaceId surface_ = 0;
  int surfaceWidth_ = 0, surfaceHeight_ = 0;

 private:
  void Main();
  void RunRequests();
  // Runs the requests of PostAfterEarlierEvents placed before `order`.
  void RunOrderedBefore(uint64_t order);

  pthread_t nativeThread_{};
  bool started_ = false;
  bool abandoned_ = false;
  std::atomic<std::thread::id> threadId_{};
  std::mutex requestLock_;
  std::deque<std::function<void(bool)>> requests_;  // under requestLock_
  std::vector<std::pair<uint64_t, std::function<void()>>> ordered_;  // under requestLock_
  bool quit_ = false;                                // under requestLock_
  bool ended_ = false;                               // under requestLock_
  std::function<void()> wake_;  // wakes the loop while it runs; under requestLock_
  std::atomic<uint64_t> wakeUps_{0};

  void QueueDamage(const platform::PixelRect &area);
  void FreeFrameBuffer();
  // Makes the fill FillAfterOpening asked for (none when `opened` is false)
  // and lets go of the pixel lock it held.
  void FinishFillAfterOpening(bool opened);

  // The fill FillAfterOpening asked for; GUI thread only.
  bool fillPending_ = false;
  platform::PixelRect pendingFill_;
  uint32_t pendingFillPixel_ = 0;

  std::mutex damageLock_;
  platform::PixelRect damage_;  // under damageLock_
  platform::PixelRect drawn_;   // bounds of all ever drawn; under damageLock_

  // Held while pixels are written (the drawing calls, through the
  // BitMap's PixelLock) and while they are put on the screen. Lock order:
  // pixelLock_, then damageLock_, then requestLock_, then the connection's
  // own locks.
  std::recursive_mutex pixelLock_;
  uint32_t *pixels_ = nullptr;
  size_t mappedBytes_ = 0;  // when the pixels are a mapping of their own
  int stride_ = 0;
  int capacityWidth_ = 0, capacityHeight_ = 0;
  BitMap bitmap_{};
};

// How a window sits on the desktop.
enum class Placement {
  Child,       // inside the frame, frame client coordinates
  TopLevel,    // its own top-level window, desktop coordinates
  PopUp,       // override-redirect, frame client coordinates
  DesktopPopUp // override-redirect, desktop coordinates
};

enum class Drag { None, Move, Size, CloseBox };

// Edges taken by a sizing drag.
enum : unsigned { kEdgeLeft = 1, kEdgeRight = 2, kEdgeTop = 4, kEdgeBottom = 8 };

class HostWindow final : public GuiThread {
 public:
  explicit HostWindow(Window *window) : window_(window) {}

  // Waits until the GUI thread made the window or gave up.
  bool WaitOpened();

  Window *window_;
  ULONG type_ = 1;
  Placement placement_ = Placement::Child;
  bool framed_ = false;
  uint64_t stacking_ = 0;  // under Forbid; higher is nearer the viewer
  uint64_t opened_ = 0;    // stacking_ as the window opened
  RastPort decorPort_{};   // the GUI thread's own port for the frame it draws

  // A drag of the frame (move, size, close box), on the GUI thread.
  Drag drag_ = Drag::None;
  unsigned dragEdges_ = 0;
  int dragRootX_ = 0, dragRootY_ = 0;
  int dragLeft_ = 0, dragTop_ = 0, dragWidth_ = 0, dragHeight_ = 0;

  // Pointer shapes: the client area's, and the one shown now (GUI thread).
  std::atomic<uint32_t> clientPointer_{platform::kPointerArrow};
  uint32_t shownPointer_ = platform::kPointerArrow;
  void ShowPointer(uint32_t shape);
  // The pointer shape for a position: sizing shapes on the border.
  uint32_t PointerAt(int x, int y) const;

  // The last tablet sample posted, to drop samples that change nothing.
  bool tabletValid_ = false;
  WORD tabletX_ = 0, tabletY_ = 0;
  LONG tabletPressure_ = -1;

  void DrawFrame();  // caption, title, close box and border, then put
  // Moves and sizes the window system's window (outer box, own coordinates).
  void MoveSurface(int left, int top, int width, int height);
  void Raise();
  // Desktop position of the window's coordinate origin.
  void Origin(int &x, int &y) const;

 protected:
  bool SetUp() override;
  void HandleEvent(platform::Event &event) override;
  void Tick() override;
  bool WantsTicks() const override;
  void TearDown() override;
  void Opened(bool ok) override;

 public:
  std::atomic<bool> ticksWanted_{false};  // Qv_SetWindowTicks

 private:
  void Configured(const platform::Event &event);
  void Exposed(const platform::Event &event);
  bool FrameButton(const platform::Event &event);
  void DragTo(const platform::Event &event);
  void Button(const platform::Event &event);
  void Motion(const platform::Event &event);
  bool RefusedForBox(const platform::Event &event);

  unsigned refusedButtons_ = 0;  // buttons whose press a box took: their releases go too

  std::mutex openLock_;
  std::condition_variable openChanged_;
  int openResult_ = -1;  // -1 pending, 0 failed, 1 open
};

class HostScreen final : public GuiThread {
 public:
  explicit HostScreen(Screen *screen) : screen_(screen) {}
  bool WaitOpened();

  Screen *screen_;
  // The frame's client origin on the desktop.
  std::atomic<int> originX_{0}, originY_{0};

 protected:
  bool SetUp() override;
  void HandleEvent(platform::Event &event) override;
  void TearDown() override;
  void Opened(bool ok) override;

 private:
  std::mutex openLock_;
  std::condition_variable openChanged_;
  int openResult_ = -1;
};

// The input order (platform::Event::order) of the event the calling GUI
// thread is handling, which the input messages it posts carry; 0 outside
// the handling of an event.
uint64_t &HandledEventOrder();
// Whether the calling thread is handling a press that the window took
// (windows_order.cpp): the window system holds the pointer for that window
// until the button is let go.
bool HandlingPressOf(const Window *window);
// Waits, bounded, until no GUI thread but the caller's (its surface `own`)
// has a button or key event placed before `order` still to handle: the GUI
// threads change the activation, the hovered window and the qualifier
// word in the order the user gave the input (windows_order.cpp).
void AwaitEarlierEvents(uint64_t order, platform::SurfaceId own);

// Shared state of the window procedures (statics of the windows sources).
List &OpenWindows();              // under Forbid
Window *&HoveredWindow();         // under Forbid
UWORD &QualifierWord();           // under Forbid
uint64_t NextStacking();          // under Forbid
QvWindowHooks Hooks();  // a copy, taken under Forbid
platform::Backend *Backend();

// Raises the open top-level windows through the connection (any
// connection raises any window), lowest first, so that they keep their
// order among themselves and all stand above what was raised before.
void RaiseTopLevels(platform::Connection *conn);
// Raises the open boxes the user must answer (QvWFLG_Modal) above every
// other window, in the order they opened; after any of our windows maps or
// comes to the front.
void RaiseBoxesToAnswer(platform::Connection *conn);
// The newest open message box that opened after a window opened at
// `opened` (a stacking value), or null (under Forbid).
Window *MessageBoxOpenedAfter(uint64_t opened);

// The window that takes the keys when the active one closes: the open
// framed window nearest the viewer, other than `closing` (under Forbid);
// null when there is none.
Window *NextActiveWindow(const Window *closing);

// Desktop position of a window's outer corner (under Forbid).
void DesktopCorner(const Window *window, int &x, int &y);

// Makes the window the active one (caller holds Forbid): the previous one
// gets QvIDCMP_InactiveWindow from its own GUI thread (after the input
// already on its way to it) and redraws its caption, the window gets
// QvIDCMP_ActiveWindow. Nothing when it is already active.
// With `raise` false it keeps its place in the stacking order (a window
// that takes the keys because another closed is in front already, and
// raising it late could put it over a dialog opened meanwhile).
void ActivateLocked(Window *window, bool raise = true);
// A click's activation (also on the active window): it outranks every open
// asked for before it.
void ActivateByUser(Window *window);
// Whether a window asked for later than `request`, or a click, has been
// activated since (never for request 0). Under Forbid.
bool ActivatedSince(ULONG request);

// Keys, from whichever GUI thread the window system gave them to: to the
// active window (the window in front becomes active when none is).
void KeyEvent(const platform::Event &event);
void WheelEvent(const platform::Event &event);
// The qualifier bits of the modifier keys in an event's state.
UWORD ModifierQualifier(uint32_t state);

// The Windows virtual-key number of a keysym, 0 for none.
UWORD VirtualKeyOf(uint32_t keysym);
// The code of QvIDCMP_VanillaKey for a typed character (Ctrl+letter gives the
// letter, by Shift upper or lower case).
UWORD VanillaCode(uint32_t character, UWORD qualifier);

// Dropped data: a text/uri-list, checked and handed to the hooks.
void HandleDrop(const std::string &uriList);
// The local paths of a text/uri-list (file URIs of this machine only;
// anything malformed is left out).
std::vector<std::string> ParseUriList(const std::string &uriList);

// Sets up a rast port on a GUI thread's frame buffer: drawing is put on
// the screen when the drawer flushes it.
void PrepareRastPort(RastPort *rp, GuiThread *thread, Window *window);
// The frame buffer pixel of pen 0 (the button face).
uint32_t FacePixel();
// The frame's surface, 0 before it exists.
platform::SurfaceId FrameSurface(const Screen *screen);
// Ends the program's screen and forgets it (every window closed first).
void TearDownDefaultScreen();

// The frame sizes of framed windows.
void FrameSizes(BYTE &left, BYTE &top, BYTE &right, BYTE &bottom);

}  // namespace qv::win
