// Host windows and the screen: the program's one screen is a top-level
// frame window; every toolkit window is a host Window inside it (a child
// window with a caption, close box and sizing border drawn by this layer),
// a top-level window of its own (window type 0x40), or an override-redirect
// pop-up (menus, lists, tooltips). The screen and every window run their
// own event loop on a GUI thread of their own with their own connection to
// the window system (the connections share a few links to the server, see
// platform/linkpool.h); the loop sleeps until something comes, bounded by
// the 100 ms timer tick only while the window wants ticks.
//
// Input arrives as QvIDCMPMessages (host/windows/idcmp.h) on the window's UserPort,
// a port created by the opener, so it signals the opener's task.
//
// Drawing: each Window has a RastPort (host/graphics/rastport.h) on a frame buffer
// covering the whole window, frame included (rast-port coordinates are
// window coordinates). Whoever draws calls Qv_FlushRastPort (or EndRefresh)
// afterwards; the GUI thread then puts the damaged area on the screen.
//
// A top-level window opened with QvWFLG_Modal waits for the user's answer
// (message boxes, requesters): it stays above the program's other windows,
// the last opened on top, whichever of them maps or comes to the front
// while it is up, and tells the desktop it is modal. A message box
// (QvWFLG_MessageBox as well) also takes the presses meant for the windows
// open before it, as a box owned by the main window does, so that the keys
// stay with it until it is answered; a requester leaves them working.
//
// Lock order: Forbid guards the open-window list, the active and hovered
// window, the qualifier word, the Window fields that the GUI threads change
// (LeftEdge, TopEdge, Width, Height, MouseX, MouseY, State) and the ports.
// Nothing waits for another thread while holding it.
#pragma once

#include <string>

#include "host/exec/exec.h"
#include "host/windows/idcmp.h"
#include "host/graphics/rastport.h"

struct Screen;
namespace qv::win {
class HostWindow;
class HostScreen;
}  // namespace qv::win
struct NewWindow;
struct NewScreen;

// Window flags (QvWA_Flags).
enum : ULONG {
  QvWFLG_PopUp = 0x800,     // no frame, no caption
  QvWFLG_Activate = 0x1000, // becomes the active window when opened
  QvWFLG_Modal = 0x10000,   // a box the user must answer (see the top)
  QvWFLG_MessageBox = 0x20000,  // with Modal: a message box (see the top)
  QvWFLG_PlacedByUser = 0x40000,  // set once the user has moved it by its caption
};

// Window tags of OpenWindowTagList.
enum : ULONG {
  QvWA_Left = 0x80000064,
  QvWA_Top = 0x80000065,
  QvWA_Width = 0x80000066,        // client width; the frame is added
  QvWA_Height = 0x80000067,       // client height
  QvWA_IDCMP = 0x8000006A,
  QvWA_Flags = 0x8000006B,
  QvWA_Title = 0x8000006E,
  QvWA_ScreenTitle = 0x8000006F,  // accepted and ignored
  QvWA_CustomScreen = 0x80000070,
  QvWA_InnerWidth = 0x80000076,
  QvWA_InnerHeight = 0x80000077,
  QvWA_PubScreen = 0x80000079,
  QvWA_WindowObject = 0x80002773, // handle of the owning toolkit Window
  QvWA_OpenRequest = 0x80002774,  // from Qv_WindowOpenRequest() when the open was asked for
};

// Screen tags of OpenScreenTagList.
enum : ULONG {
  QvSA_Left = 0x80000021,
  QvSA_Width = 0x80000023,
  QvSA_Height = 0x80000024,
  QvSA_Title = 0x80000028,
};

// Window states (Window::State).
enum : LONG {
  QvWSTATE_Open = 0,
  QvWSTATE_Opening = 1,
  QvWSTATE_Closing = -1,
};

struct Window {
  Node WindowNode;  // link in the open-window list
  // Outer box, frame included: frame client coordinates, desktop
  // coordinates for top-level windows.
  WORD LeftEdge, TopEdge, Width, Height;
  // Last mouse position relative to the outer corner.
  WORD MouseY, MouseX;
  WORD MinWidth, MinHeight;
  UWORD MaxWidth, MaxHeight;  // 0: no limit
  ULONG Flags;                // QvWFLG_
  char *Title;                // the window's own copy
  struct Screen *WScreen;
  struct RastPort *RPort;
  BYTE BorderLeft, BorderTop, BorderRight, BorderBottom;  // 0 for pop-ups
  ULONG IDCMPFlags;           // stored; every class is posted
  MsgPort *UserPort;          // made by the opener
  LONG State;                 // QvWSTATE_
  ULONG WindowObject;         // owning toolkit Window (QvWA_WindowObject)
  struct Layer *WLayer;
  APTR UserData;              // free for the owner (the toolkit's Window instance)
  ULONG OpenRequest;          // QvWA_OpenRequest; 0 when not given
  qv::win::HostWindow *Host;  // the GUI thread's side
};

struct Screen {
  // Before the frame exists: the work area; then the frame's position and
  // its client size (the last column is Width - 1, the last row Height - 1).
  WORD LeftEdge, TopEdge, Width, Height;
  char *Title;                // the screen's own copy
  struct RastPort RastPort;   // on the frame's frame buffer
  const ULONG *ColorTable;    // 256 pens, 0x00BBGGRR (Qv_HostColorTable())
  ULONG Creating;             // 1 until the frame window exists
  qv::win::HostScreen *Host;  // the GUI thread's side
};

// The window-system record ("intuition.library").
struct IntuitionBase {
  struct Window *ActiveWindow;  // receives buttons, keys and the wheel; under Forbid
  struct Screen *FirstScreen;
};
extern struct IntuitionBase *IntuitionBase;

// Start and stop. init_graphics starts the windowing backend chosen by
// $VELLICHROME_BACKEND ("x11", the default, or "headless"), or by
// Qv_InitGraphicsBackend; it returns 0 and prints why on standard error
// when no display can be opened.
ULONG init_graphics();
ULONG Qv_InitGraphicsBackend(const char *backend);
void cleanup_graphics();
// Bits per pixel of the display, read by the start-up checks.
extern ULONG Qv_DisplayBitsPerPixel;

// The screen.
struct Screen *OpenScreenTagList(struct NewScreen *ignored, const TagItem *tags);
template <class... Args>
struct Screen *OpenScreenTags(struct NewScreen *ignored, Args... args) {
  const auto tags = Qv_TagList(args...);
  return OpenScreenTagList(ignored, tags.data());
}
struct Screen *LockPubScreen(const char *name);
// Returns 1. The program's screen stays until cleanup_graphics; any other
// screen is torn down.
ULONG CloseScreen(struct Screen *screen);
// The default screen, NULL before the first OpenScreenTagList.
struct Screen *Qv_GetDefaultScreen();

// Windows.
struct Window *OpenWindowTagList(struct NewWindow *ignored, const TagItem *tags);
template <class... Args>
struct Window *OpenWindowTags(struct NewWindow *ignored, Args... args) {
  const auto tags = Qv_TagList(args...);
  return OpenWindowTagList(ignored, tags.data());
}
void CloseWindow(struct Window *window);
// A number for an open being asked for now, larger than any before. A
// window opened with QvWFLG_Activate takes the keys only when no window
// asked for later, and no click, has taken them meanwhile: a window that
// opens slowly (a panel restored at the start on a busy machine) leaves
// them with the dialog the user opened after it.
ULONG Qv_WindowOpenRequest();
// `count` numbers for opens asked for now, one after another: the first is
// answered, the others follow it. Opens that are carried out later than
// they stand in the order of asking (windows made after the first window
// is drawn, in the place start-up kept for them) take these.
ULONG Qv_WindowOpenRequests(ULONG count);
// Inner width and height; the border sizes are added. Asynchronous.
void ChangeWindowBox(struct Window *window, WORD left, WORD top, WORD width, WORD height);
void SetWindowTitles(struct Window *window, const char *windowTitle, const char *screenTitle);
LONG WindowLimits(struct Window *window, WORD minWidth, WORD minHeight, UWORD maxWidth, UWORD maxHeight);
// The inner width a framed window needs for its caption to show the whole
// title beside the close box (0 for an empty title).
LONG Qv_TitleInnerWidth(const char *title);
void ActivateWindow(struct Window *window);
// Hands the keys back to the window that a pop-up took them from: the
// window becomes active only while no window is, so that a window the user
// clicked as the pop-up closed keeps them.
void Qv_ReturnActivation(struct Window *window);
void WindowToFront(struct Window *window);
void WindowToBack(struct Window *window);
// The open host window at (w's LeftEdge + MouseX, TopEdge + MouseY), the
// top-most one there; NULL over no window of ours.
struct Window *Qv_FindWindowUnderMouse(struct Window *window);
// A place for the window at an outer size of width x height, in its own
// coordinates: (*left, *top) when that lies on the screen clear of the
// program's other open framed windows and its main window, else the clear place nearest it
// whose corner meets the screen's edges or the others' (windows placed by
// the user's action stand wholly visible). FALSE, the place unchanged,
// when there is none.
BOOL Qv_FindClearPlace(struct Window *window, LONG width, LONG height, LONG *left, LONG *top);
// Pointer and keyboard grab for modal tracking (menus): 1 when taken, 0
// while another window holds the pointer (try again later). Asked while
// the window handles its own press (a drag), it is the window system's
// grab of the pressed button, which ends with the user's release.
ULONG Qv_GrabMousePointer(struct Window *window);
ULONG Qv_UngrabMousePointer(struct Window *window);

// Pointer shapes over a window's client area.
enum : ULONG {
  QvPTR_Arrow = 0,
  QvPTR_Move,
  QvPTR_Busy,
  QvPTR_Crosshair,
  QvPTR_Text,
  QvPTR_SizeWE,
  QvPTR_SizeNS,
  QvPTR_SizeNWSE,
  QvPTR_SizeNESW,
};
// Sets the pointer shape over the window's client area (the frame shows its
// own sizing shapes); NULL window: every open window. Applied on the
// window's GUI thread; returns at once.
void Qv_SetWindowPointer(struct Window *window, ULONG shape);

// Refresh bracket of the toolkit: BeginRefresh clips drawing to the window's
// refresh rectangle (Qv_SetRefreshRectangle on the window's layer);
// EndRefresh ends it and puts what was drawn on the screen.
void BeginRefresh(struct Window *window);
void EndRefresh(struct Window *window, ULONG complete);

// The host state kept for the toolkit.
struct Window *Qv_GetHoveredWindow();

// Whether the window wants the 100 ms timer tick (QvIDCMP_IntuiTicks) while
// it is the hovered window. Off when a window opens: a window that waits for
// input wakes for nothing else. Any thread.
void Qv_SetWindowTicks(struct Window *window, BOOL wanted);

// Display loss: when the window system goes away, every GUI thread stops
// using it, one line is written to the standard error, and the hook (set by
// the application layer) is called once, on the GUI thread that noticed.
void Qv_SetDisplayLostHook(void (*hook)());
// TRUE once the display was lost.
BOOL Qv_DisplayWasLost();
// The frame sizes of the last framed window that was opened.
void Qv_GetWindowBorderSizes(LONG *left, LONG *right, LONG *top, LONG *bottom);
// The qualifier word (QvQUAL_ bits) as the window procedures last set it.
UWORD Qv_GetHostQualifier();
// Posts QvIDCMP_MenuCommand with the command to the host window of the main
// toolkit window (the toolkit-drawn menu bar calls it).
void Qv_PostMenuCommand(UWORD command);

// Runs fn(window, data) on the window's GUI thread and returns its result,
// waiting for it (the calling thread must not be that GUI thread's opener
// holding Forbid). Run at once when called on that GUI thread. Returns 0
// when the window is closing.
IPTR Qv_CallOnWindowThread(struct Window *window, IPTR (*fn)(struct Window *, void *), void *data);

// Input in the user's order. Each window's input passes through threads of
// its own (the window system's reader, the window's GUI thread, the thread
// that reads its UserPort), so input given to one window can overtake input
// given to another just before it: a press in an image view handled before
// the click on a tool's button that came first, or that click handled
// before the release that ended a stroke. Every input message carries the
// place of the input it came from (InputOrder: the number its window-system
// event was given when it was queued), and the thread that reads a
// window's messages takes them with Qv_TakeInputMessage and lets them go
// with Qv_DoneInputMessage, so that this layer knows which input is still
// on its way. Before a button message is handled, Qv_WaitForEarlierInput
// waits until no other window holds a button or key input of an earlier
// place: queued for its GUI thread, in that thread's hands, on its
// UserPort, or being handled. A thread that waits for a
// modal window's answer parks its window's input meanwhile
// (Qv_ParkInput): the answer may need the very input that waits for it.
// Input that reaches the program through different links to the window
// server (platform/linkpool.h) is ordered by when it was read.

// GetMsg for the window's reader thread; until Qv_DoneInputMessage, the
// window counts as handling the message. NULL when none is queued.
QvIDCMPMessage *Qv_TakeInputMessage(struct Window *window);
// The message is handled: freed, and whoever waits for it is told.
void Qv_DoneInputMessage(QvIDCMPMessage *message);
// Waits at most timeoutMs until no other window holds button or key input
// placed before the message's (nothing to wait for unless the message is
// a button message). FALSE when it gave up.
BOOL Qv_WaitForEarlierInput(const struct Window *window, const QvIDCMPMessage *message, ULONG timeoutMs);
// TRUE: the calling thread's window (the one whose messages it takes) is
// left out of every Qv_WaitForEarlierInput until a matching FALSE. Calls
// nest; nothing on a thread that takes no input messages.
void Qv_ParkInput(BOOL parked);

// What the toolkit and the application tell this layer; any entry may be
// NULL. Installed once at start-up, before windows open.
struct QvWindowHooks {
  // The window type of a toolkit Window (Qv_GetWindowType); NULL: 1.
  ULONG (*WindowType)(ULONG windowObject);
  // The window type of the toolkit Window that owns a pop-up (the top-most
  // object above it); NULL: 1.
  ULONG (*PopUpOwnerType)(ULONG windowObject);
  // The host window of the main toolkit window (close box of the frame,
  // menu commands); NULL or returning NULL: nothing is posted.
  struct Window *(*MainHostWindow)();
  // Open this image file (queue Qv_OpenImage to the root image). The hook
  // owns `path` (malloc'd) and frees it with free().
  void (*OpenPath)(char *path);
  // Open the file requester in this folder. Owns `path` as above.
  void (*OpenFolder)(char *path);
};
void Qv_SetWindowHooks(const QvWindowHooks *hooks);
// A copy of the hooks as they stand.
QvWindowHooks Qv_GetWindowHooks();

// Single-instance hand-over: a per-user Unix socket in $XDG_RUNTIME_DIR
// (mode 0600) through which a second start of the program asks the first
// one to open a file. Peers of another user and malformed requests are
// refused; each accepted path reaches the OpenPath hook as its own copy.
//
// One socket per X display ($DISPLAY, its screen number left out, names of
// the local server taken as one), so a start on another display opens its
// own instance instead of handing its files to a window the user cannot see.
// The socket's folder: $XDG_RUNTIME_DIR when it is a private folder of
// ours; without it, a private per-user folder in $TMPDIR (or /tmp), made
// when missing. Empty when neither is private (then there is no hand-over).
std::string Qv_HandOverSocketPath();
// Asks a running instance to open `path` (made absolute here; a name that
// cannot be resolved is made absolute as it stands, so that the running
// instance tells the user what is wrong with it). TRUE when it accepted;
// FALSE when none runs or it refused.
BOOL Qv_HandOverPath(const char *path);
BOOL Qv_HandOverPathTo(const char *socketPath, const char *path);
// Starts / stops serving hand-over requests (the screen does this for the
// program; tests pass a socket path of their own).
BOOL Qv_StartHandOverServer(const char *socketPath);
void Qv_StopHandOverServer();
