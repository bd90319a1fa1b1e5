// Window (class id 0x90000, superclass Group): a vertical group of widgets
// shown in one host window (host/windows/windows.h).
//
// Each Window that is opened (Qv_OpenObject, normally through its Screen and
// the App) gets a window thread of its own. That thread owns the Window's
// async port, opens and closes the host window, turns every QvIDCMPMessage
// of the host window into a Qv_InputEvent for the object tree (Root's
// Qv_HandleIDCMP), and runs the methods other threads post to the window
// (drawing, opening, closing, geometry), merging queued draws. Only that
// thread draws into the window.
//
// Building and opening one window:
//
//   ULONG button = 0;
//   ULONG app = Qv_CreateObjects(0,
//       Qv_TokenChild, "App",
//         Qv_TokenChild, "Screen",
//           Qv_TokenChild, "Window", Qv_SetWindowTitle, "Hello",
//             Qv_TokenLabel, "Name",
//             Qv_TokenChild, "Button", Qv_TokenStoreHandle, &button, Qv_TokenEnd,
//           Qv_TokenEnd,
//         Qv_TokenEnd,
//       Qv_TokenEnd, 0);
//   Qv_DoMethod(screen, Qv_OpenObject);   // or App's run method
//   Qv_DoMethod(window, Qv_OpenWindow);   // posted to the window thread
//   Qv_SyncWindowObject(window, 2000);    // everything posted so far is done
//
// Changing an open window's tree (adding, removing, re-laying out) is done
// on its thread: Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, group,
// Qv_AddTail, member, 0). A draw asked for on any other thread becomes a
// queued draw of the window thread (Qv/DrawInfo.h).
// A shown window does not measure itself again when members are hidden,
// shown, added or removed: Qv_RelayoutWindow does, after such changes
// (from any thread; it is posted behind them). The window keeps its size
// while the new layout fits it and grows (or shrinks) to the nearest size
// that does, staying on the screen; asked with 1, it takes the least size
// the new layout needs instead (a requester whose content was exchanged).
//
// Input: every member of a group is offered each Qv_InputEvent in turn
// until one answers 1 (used); a widget answers 2 for events that are not
// its own, e.g. a click outside its box (Qv_IsCoordOverObject with the
// event's MouseX / MouseY, window coordinates with the frame included,
// the same coordinates as the members' boxes).
//
// Testing on the headless backend (host/windows/windows_inject.h):
//   Window *host = Qv_WindowHostWindow(window);
//   Qv_InjectButton(host, x, y, 1, TRUE, 0);  // x, y in window coordinates
//   Qv_SyncWindow(host);                      // the input is on the port
//   Qv_SyncWindowObject(window, 2000);        // the window thread handled it
//   Qv_SyncWindow(host);                      // what it drew is shown
//   Qv_ShownPixel(host, x, y);                // 0x00RRGGBB
//
// | id       | name                       | argument           | effect                          |
// |----------|----------------------------|--------------------|---------------------------------|
// | 0x90028  | Qv_OpenWindow              | -                  | counts an open request down;    |
// |          |                            |                    | posted to the thread            |
// | 0x90280  | Qv_OpenWindowAsAsked       | request            | Qv_OpenWindow, numbered as the  |
// |          |                            |                    | open asked for as `request`     |
// |          |                            |                    | (Qv_WindowOpenRequests)         |
// | 0x90032  | Qv_CloseWindow             | -                  | counts up (closes at 0); also   |
// |          |                            |                    | the close-request notification  |
// | 0x900C8  | Qv_WindowActive/Inactive   | -                  | notifications                   |
// | 0x900D2  | Qv_PopUpChoice             | item               | notification of a pop-up child  |
// | 0x900DC  | Qv_SetWindowTitle          | text               | copied (259 characters at most) |
// | 0x900E6  | Qv_GetWindowTitle          | -                  | the title buffer                |
// | 0x900F0  | Qv_SetWindowType           | Qv_WindowType*     | store / 0x900FA returns it      |
// | 0x90104  | Qv_SetWindowShareMouse     | bit 0              | store / 0x9010E returns it      |
// | 0x90118  | Qv_SetWindowAnchorObject   | object             | its centre is placed at x, y    |
// | 0x9012C  | Qv_SetWindowGeometry       | (id, value)*, 0    | X/Y/W/H setter pairs            |
// | 0x90140..| Qv_SetWindowX .. GetWindowH| value              | store / return                  |
// | 0x90190  | Qv_SetWindowOffsetX / Y    | value              | added to x, y at open           |
// | 0x901A4  | Qv_SetWindowDefaultW / H   | value              | size when none is set           |
// | 0x901B8  | Qv_SetWindowHostFlags      | QvWFLG_ bits       | OR-ed in at open                |
// | 0x901C2  | Qv_StartDrag               | source object      | starts dragging; 1              |
// | 0x901CC  | Qv_DragOver / Qv_DragDrop  | source, x, y       | to the window under the mouse   |
// | 0x901EA  | Qv_ChangeWindowBox         | x, y, w, h         | posted to the thread            |
// | 0x901F4  | Qv_SetWindowRightOf/Below  | Window object      | placed beside it at open        |
// | 0x90208  | Qv_SetWindowCursor         | pointer number     | store / 0x90212 returns it      |
// | 0x9021C  | Qv_SetWindowID             | id                 | remembered geometry per id      |
// | 0x90230  | Qv_RequestCloseWindow      | -                  | fires Qv_CloseWindow            |
// | 0x9023A  | Qv_WindowToFront / ToBack  | -                  | posted                          |
// | 0x90258  | Qv_GetWindowRefusedLocks   | -                  | refused drawing locks           |
// | 0x90262  | Qv_GetHostWindow           | -                  | Window* or NULL                 |
// | 0x90276  | Qv_RelayoutWindow          | to needed (0 / 1)  | measures and lays out the tree  |
// |          |                            |                    | again, keeping the size while   |
// |          |                            |                    | it fits (1: taking the least    |
// |          |                            |                    | size it needs), staying on the  |
// |          |                            |                    | screen, and redraws; posted     |
// | 0xF0028  | Qv_SetThreadPriority       | value              | of the window thread            |
// Root ids: Qv_OpenObject starts the thread (type 2: counts an open down),
// Qv_UnhideObjectNested / Qv_HideObjectNested open / close, Qv_ShowObject
// opens whatever the count, Qv_LockObject / Qv_UnlockObject take the window
// lock; Qv_AddTail / Qv_Remove of a Window object add it to / remove it from
// the child windows (pop-ups, tooltips).
//
// Lock order: the window lock (a debug semaphore, also the drawing lock of
// the DrawInfo and the object lock of every member) -> the group locks of the
// members -> the object system's locks. The window thread holds no lock
// while it waits.
#pragma once

#include "Qv/DrawInfo.h"
#include "Qv/Group.h"
#include "Qv/main.h"
#include "host/windows/idcmp.h"
#include "host/exec/types.h"

struct Window;
struct Screen;
struct MsgPort;
struct Task;
struct Qv_GlobalData;
struct Qv_Semaphore;
struct Qv_ObjectBox;

constexpr ULONG Qv_WindowClassID = 0x90000;

// The class's methods (Qv/main_class.h); none is stored. Plain values are
// attributes; the setters with effects of their own (the title, the
// cursor, the id) are methods.
#define QV_WINDOW_METHODS(M, A)                                                                            \
  M(Qv_OpenWindow, 0x90028)                                                                                \
  M(Qv_CloseWindow, 0x90032)                                                                               \
  M(Qv_WindowActive, 0x900C8)                                                                              \
  M(Qv_WindowInactive, 0x900C9)                                                                            \
  M(Qv_PopUpChoice, 0x900D2)                                                                               \
  M(Qv_SetWindowTitle, 0x900DC)                                                                            \
  M(Qv_GetWindowTitle, 0x900E6)                                                                            \
  A(Qv_SetWindowType, 0x900F0, Qv_MethodSetter, Qv_GetWindowType, Qv_FormatHex, QV_ANY)                     \
  A(Qv_GetWindowType, 0x900FA, Qv_MethodGetter, Qv_SetWindowType, Qv_FormatHex, QV_ANY)                     \
  A(Qv_SetWindowShareMouse, 0x90104, Qv_MethodSetter, Qv_GetWindowShareMouse, Qv_FormatHex, QV_ANY)         \
  A(Qv_GetWindowShareMouse, 0x9010E, Qv_MethodGetter, Qv_SetWindowShareMouse, Qv_FormatHex, QV_ANY)         \
  A(Qv_SetWindowAnchorObject, 0x90118, Qv_MethodSetter, Qv_GetWindowAnchorObject, Qv_FormatHex, QV_ANY)     \
  A(Qv_GetWindowAnchorObject, 0x90122, Qv_MethodGetter, Qv_SetWindowAnchorObject, Qv_FormatHex, QV_ANY)     \
  M(Qv_SetWindowGeometry, 0x9012C)                                                                         \
  A(Qv_SetWindowX, 0x90140, Qv_MethodSetter, Qv_GetWindowX, Qv_FormatLong, QV_ANY)                          \
  A(Qv_GetWindowX, 0x9014A, Qv_MethodGetter, Qv_SetWindowX, Qv_FormatLong, QV_ANY)                          \
  A(Qv_SetWindowY, 0x90154, Qv_MethodSetter, Qv_GetWindowY, Qv_FormatLong, QV_ANY)                          \
  A(Qv_GetWindowY, 0x9015E, Qv_MethodGetter, Qv_SetWindowY, Qv_FormatLong, QV_ANY)                          \
  A(Qv_SetWindowW, 0x90168, Qv_MethodSetter, Qv_GetWindowW, Qv_FormatLong, QV_ANY)                          \
  A(Qv_GetWindowW, 0x90172, Qv_MethodGetter, Qv_SetWindowW, Qv_FormatLong, QV_ANY)                          \
  A(Qv_SetWindowH, 0x9017C, Qv_MethodSetter, Qv_GetWindowH, Qv_FormatLong, QV_ANY)                          \
  A(Qv_GetWindowH, 0x90186, Qv_MethodGetter, Qv_SetWindowH, Qv_FormatLong, QV_ANY)                          \
  A(Qv_SetWindowOffsetX, 0x90190, Qv_MethodSetter, 0, Qv_FormatLong, QV_ANY)                                \
  A(Qv_SetWindowOffsetY, 0x9019A, Qv_MethodSetter, 0, Qv_FormatLong, QV_ANY)                                \
  A(Qv_SetWindowDefaultW, 0x901A4, Qv_MethodSetter, 0, Qv_FormatLong, QV_ANY)                               \
  A(Qv_SetWindowDefaultH, 0x901AE, Qv_MethodSetter, 0, Qv_FormatLong, QV_ANY)                               \
  A(Qv_SetWindowHostFlags, 0x901B8, Qv_MethodSetter, 0, Qv_FormatHex, QV_ANY)                               \
  M(Qv_StartDrag, 0x901C2)                                                                                 \
  M(Qv_DragOver, 0x901CC)                                                                                  \
  M(Qv_DragDrop, 0x901D6)                                                                                  \
  M(Qv_WindowScreenWord, 0x901E0) /* ignored; the Screen sends it to its members */                        \
  M(Qv_ChangeWindowBox, 0x901EA)                                                                           \
  A(Qv_SetWindowRightOf, 0x901F4, Qv_MethodSetter, 0, Qv_FormatHex, QV_ANY)                                 \
  A(Qv_SetWindowBelow, 0x901FE, Qv_MethodSetter, 0, Qv_FormatHex, QV_ANY)                                   \
  M(Qv_SetWindowCursor, 0x90208)                                                                           \
  M(Qv_GetWindowCursor, 0x90212)                                                                           \
  M(Qv_SetWindowID, 0x9021C)                                                                               \
  M(Qv_GetWindowID, 0x90226)                                                                               \
  M(Qv_RequestCloseWindow, 0x90230)                                                                        \
  M(Qv_WindowToFront, 0x9023A)                                                                             \
  M(Qv_WindowToBack, 0x90244)                                                                              \
  M(Qv__WindowBoxMessage, 0x9024F) /* the posted box change (words 3, 5, 7, 9) */                          \
  M(Qv_GetWindowRefusedLocks, 0x90258)                                                                     \
  M(Qv_GetHostWindow, 0x90262)                                                                             \
  M(Qv__WindowSync, 0x9026C) /* posted by Qv_SyncWindowObject */                                       \
  M(Qv_RelayoutWindow, 0x90276)                                                                            \
  M(Qv_OpenWindowAsAsked, 0x90280)                                                                         \
  M(Qv__WindowDisposeMember, 0x9028A) /* group, member; posted by Qv_DisposeMemberOnWindowThread */

QV_DECLARE_METHODS(QV_WINDOW_METHODS);
QV_METHOD_TABLE(Qv_WindowMethods, Qv_WindowClassID, QV_WINDOW_METHODS);

// Window types (Qv_SetWindowType).
enum : ULONG {
  Qv_WindowFramed = 0x01,        // caption, close box, sizing border; activated
  Qv_WindowPopUp = 0x02,         // borderless pop-up without a thread
  Qv_WindowMain = 0x10,          // borderless, activated
  Qv_WindowColourManaged = 0x20, // framed; colour matching on its pixels
  Qv_WindowTopLevel = 0x40,      // framed top-level window of its own
  Qv_WindowPopUpAbove = 0x0A,    // pop-up opened above the point
};

// The x or y that centres a window on the screen in that direction.
constexpr LONG Qv_WindowCentred = static_cast<LONG>(0xCECECECE);

// The pen part of an input event that carries tablet data (word 14).
struct Qv_EventTablet {
  IPTR Pressure;      // 0..255 shifted left by 24
  IPTR Unused[3];
  IPTR Cursor;        // the input device of the sample
};

// The event block objects receive with Qv_HandleIDCMP: 15 words.
struct Qv_InputEvent {
  IPTR Reserved[6];
  struct Window *HostWindow;  // word 6
  IPTR Class;                 // word 7: QvIDCMP_ value
  IPTR Code;                  // word 8
  IPTR Qualifier;             // word 9: QvQUAL_ bits (low 16)
  IPTR Address;               // word 10
  WORD MouseX;                // word 11: mouse position, x first, in window
  WORD MouseY;                //   coordinates (frame included)
  UBYTE MousePad[sizeof(IPTR) - 2 * sizeof(WORD)];
  IPTR MouseWords;            // word 12: always 0
  IPTR Unused13;
  Qv_EventTablet *Tablet;     // word 14: 0 without tablet data
};
static_assert(sizeof(Qv_InputEvent) == 15 * sizeof(IPTR));

// The Window instance (after the object header). Plain data.
struct Qv_WindowObject {
  Qv_Object Header;           // Header.SuperHandle: the vertical Group part
  struct MsgPort *AsyncPort;  // 0 while no window thread runs
  char Title[260];
  char ThreadName[260];
  ULONG Thread;               // Thread object
  ULONG ChildWindows;         // horizontal Group of pop-up child windows
  ULONG AnchorObject;
  ULONG ShareMouse;
  ULONG HostFlags;
  ULONG Type;
  Qv_DrawInfo DrawInfoRecord;
  Qv_DrawInfo *DrawInfo;      // points at DrawInfoRecord
  Qv_ObjectBox *Box;          // the Window's object box as last measured
  struct Window *HostWindow;  // NULL when closed
  struct Screen *HostScreen;
  LONG X, Y, Width, Height;   // open: outer box; closed: inner size to use next; under Forbid
  LONG DefaultWidth, DefaultHeight;
  LONG OffsetX, OffsetY;
  LONG DragX, DragY;
  ULONG PopUpItem;            // current item of a pop-up
  LONG OpenCount;             // atomic; 1 after New, opens below 1
  Qv_Semaphore *Lock;         // the window lock
  struct Task *WindowTask;
  ULONG DragSource;
  ULONG StopFlag;
  ULONG ToolTipWindow;
  CONST_STRPTR ToolTipText;
  ULONG TickCount;
  LONG Priority;
  ULONG RightOf, Below;
  ULONG Cursor;
  ULONG GeometryID;
  // Kept for the window thread (not part of the layout above).
  ULONG DragRect[2];          // width and height of the drag outline
  BOOL DragDrawn;
  ULONG FreeOnExit;           // disposed on its own thread: the thread frees it
  LONG TickRequests;          // atomic; Qv_RequestWindowTicks
  ULONG ThreadClaimed;        // atomic; 1 while the one call that starts the thread runs, then 2
  ULONG OpenRequest;          // atomic; the host's number for the newest open asked for
};

// Waits until the window thread has run everything posted to the window
// before this call (queued draws included) and has handled the input that
// was on its host window's port; for tests and for code that must know a
// change is on the screen. TRUE when done within timeoutMs; TRUE at once for
// a window without a thread.
BOOL Qv_SyncWindowObject(ULONG window, ULONG timeoutMs);

// The host window of a toolkit Window (Qv_GetHostWindow), NULL when closed.
struct Window *Qv_WindowHostWindow(ULONG window);
// A widget that animates, or repeats while a button is held, asks for its
// window's timer ticks (QvIDCMP_IntuiTicks through Qv_HandleIDCMP) while it
// needs them; each request on is matched by one off. `object` is the
// Window or any object inside it. Without requests a
// window is sent ticks only while its tooltip waits to open, so a window
// that waits for input uses no CPU. Ticks come only while it is hovered.
void Qv_RequestWindowTicks(ULONG object, BOOL on);

// The application's main window: the desktop's close request on the screen
// and the main menu's commands go to its host window. 0 for none.
void Qv_SetMainWindow(ULONG window);

// Window-system hooks the toolkit answers (host/windows/windows.h QvWindowHooks):
// the window type of a toolkit Window and of the Window owning a pop-up.
// Qv_InitWindowClass installs them; a program that sets hooks of its own
// fills these two entries with them.
ULONG Qv_WindowTypeHook(ULONG windowObject);
ULONG Qv_PopUpOwnerTypeHook(ULONG windowObject);

ULONG Qv_InitWindowClass(Qv_GlobalData *gd);
void Qv_CleanupWindowClass();
