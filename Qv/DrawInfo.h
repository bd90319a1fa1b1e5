// The drawing context of a toolkit window and the drawing routines every
// gadget shares: frames, bevels, background erasing, RGB fills, ellipses,
// quadratic curves, turned text, mouse pointers and pixel buffers.
//
// Only a window's own thread draws into it. Objects draw between
// Qv_LockDrawInfoAreaDebug and Qv_UnlockDrawInfoDebug; called from any
// other thread the lock returns 0 and leaves a redraw request in the
// DrawInfo's queue instead, which the Window class drains on its thread
// (Qv_TakeRedrawRequests) after its redraw hook told it that one is there.
//
// Lock order: an image's shared lock, then the image base's redraw
// semaphore, then the DrawInfo's lock; the redraw queue's own mutex is
// innermost and held only to add or take requests.
#pragma once

#include <vector>

#include "host/graphics/rastport.h"
#include "host/windows/windows.h"
#include "host/exec/types.h"

struct Screen;
struct Window;
struct Task;
struct Qv_Semaphore;
struct Qv_ObjectBox;
struct Qv_RedrawQueue;
struct Qv_DrawInfo;

// The method ids a queued redraw stands for, sent to the object on the
// window's thread: the whole object (the Root class's draw method), or an
// area of it (x, y, width, height).
enum : ULONG {
  QvREDRAW_Object = 0x1001E,
  QvREDRAW_Area = 0x10020,
};

struct Qv_RedrawRequest {
  ULONG object;  // handle of the object to redraw
  ULONG method;  // QvREDRAW_Object or QvREDRAW_Area
  LONG x, y, width, height;  // the area of QvREDRAW_Area
};

// Told on the requesting thread that a redraw was queued, so that the
// window can wake its thread.
typedef void (*Qv_RedrawHook)(Qv_DrawInfo *drawInfo, void *userData);

struct Qv_DrawInfo {
  Screen *screen;         // host screen (the measuring DrawInfo)
  Window *window;         // host window; its mouse position is read from it
  RastPort *rp;           // all drawing goes through it
  IPTR fontHeight;        // pixels
  IPTR frameWidth;        // pixels (2 on the measuring DrawInfo)
  IPTR frameHeight;
  IPTR bevelPen1;         // inner lines of bevels and indents
  IPTR bevelPen2;
  IPTR backgroundPen;     // window background
  IPTR surface;           // host surface of system-drawn controls
  IPTR windowObject;      // handle of the Window object
  Qv_ObjectBox *holder;   // geometry record of the object holding the lock
  UBYTE rgbFill;          // 1: fills with colour words are allowed
  Qv_Semaphore *lock;     // one per window, made by the Window
  IPTR refusedLocks;      // drawings dropped because the lock failed
  Task *windowTask;       // drawing from any other task is queued
  // Queued redraws from other threads (made by Qv_InitDrawInfo).
  Qv_RedrawQueue *redraws;
  Qv_RedrawHook redrawHook;
  void *redrawHookData;
};

// Zeroes the record and makes its redraw queue; FALSE when memory fails.
BOOL Qv_InitDrawInfo(Qv_DrawInfo *drawInfo);
// Frees the redraw queue (requests still queued are dropped).
void Qv_CleanupDrawInfo(Qv_DrawInfo *drawInfo);

// Queues a redraw of an object (QvREDRAW_Object) or of an area of it
// (QvREDRAW_Area) and calls the redraw hook. A request equal to one
// already queued is not queued twice. FALSE when memory fails.
BOOL Qv_QueueRedraw(Qv_DrawInfo *drawInfo, const Qv_RedrawRequest &request);
// Takes every queued request, oldest first (the window thread drains them).
std::vector<Qv_RedrawRequest> Qv_TakeRedrawRequests(Qv_DrawInfo *drawInfo);

// Locking for drawing. From the window's own thread (or when the DrawInfo
// names no window thread): takes the window's lock with one attempt,
// installs the object's clip region and returns the DrawInfo; 0 when the
// object is hidden, has no DrawInfo, or the lock is refused (counted in
// refusedLocks). From any other thread: queues a redraw and returns 0 (the
// whole top-most object when width and height are 0, else the area). The
// redraw goes to the Window object's thread as a posted method
// (Qv_PostAsyncMethod with Qv_DrawObject or Qv_DrawObjectArea, coalesced
// by the window thread's Qv_DrainAsyncPort); a DrawInfo without a Window
// object that accepts posts keeps the request in its own queue and calls
// its redraw hook. file and line are the caller's source position.
Qv_DrawInfo *Qv_LockDrawInfoAreaDebug(ULONG object, LONG x, LONG y, LONG width, LONG height, const char *file,
                                      LONG line);
// Puts the clip back, releases the lock and flushes the rast port.
void Qv_UnlockDrawInfoDebug(ULONG object, const char *file, LONG line);
#define Qv_LockDrawInfo(object) Qv_LockDrawInfoAreaDebug((object), 0, 0, 0, 0, __FILE__, __LINE__)
#define Qv_LockDrawInfoArea(object, x, y, w, h) Qv_LockDrawInfoAreaDebug((object), (x), (y), (w), (h), __FILE__, __LINE__)
#define Qv_UnlockDrawInfo(object) Qv_UnlockDrawInfoDebug((object), __FILE__, __LINE__)

// The measuring DrawInfo (Qv_GlobalData's MeasureDrawInfo, set by the
// Screen class) when the object is in an open window, else NULL; takes no
// lock, and its unlock does nothing.
Qv_DrawInfo *Qv_LockDrawInfoForInspection(ULONG object);
void Qv_UnlockDrawInfoForInspection(ULONG object);

// Width of "W" in the DrawInfo's text font.
LONG Qv_GetWidestCharWidth(Qv_DrawInfo *drawInfo);

// Frame styles 1 to 22 (bit 0x80 ignored) round a box, with an optional
// title; `word` not 0 reserves room for a check mark beside the title.
void Qv_DrawFrame(ULONG object, Qv_DrawInfo *drawInfo, LONG x, LONG y, LONG width, LONG height, const char *title,
                  IPTR word, ULONG style);
void Qv_DrawBevel(Qv_DrawInfo *drawInfo, LONG x, LONG y, LONG width, LONG height);
void Qv_DrawIndent(Qv_DrawInfo *drawInfo, LONG x, LONG y, LONG width, LONG height);
void Qv_EraseBackground(ULONG object, Qv_DrawInfo *drawInfo, LONG x, LONG y, LONG width, LONG height);
void Qv_EraseObjectBackground(ULONG object, Qv_DrawInfo *drawInfo);

// Fills with a colour word. Colours between widgets are 0x00BBGGRR, as
// everywhere in the toolkit; they reach the frame buffer through
// FillPixelArray.
void Qv_FillRectRGB(Qv_DrawInfo *drawInfo, LONG x, LONG y, LONG width, LONG height, IPTR ignored, ULONG colour);
// Filled ellipse in the foreground pen, outline included.
void Qv_FillEllipse(RastPort *rp, LONG cx, LONG cy, LONG rx, LONG ry);
// A quadratic curve through (x1, y1) at its middle, as a polyline of
// `steps` segments in the foreground pen; in the complement mode the
// pixels are inverted. Both end points are drawn, no pixel twice in a row.
void Qv_DrawBezier(RastPort *rp, LONG x0, LONG y0, LONG x1, LONG y1, LONG x2, LONG y2, LONG steps);
// Text turned by `angle` degrees; only 270 is drawn: reading upwards from
// the pen position's row plus the text's width, so that the text fills the
// rows below the pen position.
void Qv_DrawRotatedText(RastPort *rp, const char *text, LONG length, LONG angle);

// Mouse pointers. Numbers: 1 move, 2 busy, 3 cross-hair, 4 text, 5 and 6
// west-east, 7 and 8 north-south, 9 and 12 north-west to south-east, 10
// and 11 north-east to south-west, any other the arrow.
// The shapes are the windowing layer's (host/windows/windows.h).
enum : ULONG {
  QvPOINTER_Arrow = QvPTR_Arrow,
  QvPOINTER_Move = QvPTR_Move,
  QvPOINTER_Busy = QvPTR_Busy,
  QvPOINTER_Crosshair = QvPTR_Crosshair,
  QvPOINTER_Text = QvPTR_Text,
  QvPOINTER_SizeWE = QvPTR_SizeWE,
  QvPOINTER_SizeNS = QvPTR_SizeNS,
  QvPOINTER_SizeNWSE = QvPTR_SizeNWSE,
  QvPOINTER_SizeNESW = QvPTR_SizeNESW,
};
ULONG Qv_PointerShapeOf(ULONG number);
// The X cursor-font name of a shape ("left_ptr", "fleur", "watch", ...),
// for the windowing layer; "left_ptr" for an unknown shape.
const char *Qv_PointerShapeName(ULONG shape);
// The windowing layer applies a pointer shape to a host window on that
// window's thread (NULL window: every window of the program, for the busy
// pointer). Installed once at start-up.
typedef void (*Qv_PointerHook)(Window *window, ULONG shape);
void Qv_SetPointerHook(Qv_PointerHook hook);
// Sets the window's pointer; setting the one it has does nothing more.
// 1, or 0 for no window.
ULONG Qv_SetCursor(Window *window, ULONG number);
// Forgets what Qv_SetCursor recorded for a window that closes.
void Qv_ForgetCursor(Window *window);
// Nested busy pointer; returns the nesting count after the change.
ULONG Qv_ShowBusyCursor(BOOL on);

// Starts dragging an object from the mouse position; 1 if started.
ULONG Qv_BeginDragAndDrop(ULONG object);

// A raw pixel buffer for a screen: a record whose first word is the
// buffer, (width + 16) x height x bits / 8 + 1024 bytes large; rows are
// width x bits / 8 rounded up to 16 bytes. NULL when memory fails (the
// out buffer is set to NULL first).
void *Qv__AllocVideoData(Screen *screen, ULONG width, ULONG height, ULONG bitsPerPixel, UBYTE **buffer,
                         ULONG *bytesPerRow);
void Qv__FreeVideoData(void *record);

struct Qv_WindowLayoutInfo {
  LONG borderLeft, borderTop, borderRight, borderBottom;
};
ULONG Qv_GetWindowLayoutInfo(Screen *screen, Qv_WindowLayoutInfo *info);
