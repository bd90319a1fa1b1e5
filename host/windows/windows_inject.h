// Input for host windows on the headless backend, for tests: each call
// queues what the window system would report to the window's GUI thread;
// Qv_SyncWindow waits until the thread has handled everything queued
// before, so that the input messages are on the UserPort afterwards.
//
// Coordinates are window coordinates (frame included); `state` holds the
// platform::kState bits (modifiers and buttons held before the event).
// Every call returns FALSE when the window has no headless surface.
#pragma once

#include "host/windows/windows.h"
#include "platform/backend.h"

BOOL Qv_InjectButton(Window *window, WORD x, WORD y, ULONG button, BOOL press, ULONG state);
BOOL Qv_InjectMotion(Window *window, WORD x, WORD y, ULONG state);
// A pointer motion of a pen: raw pressure value on its axis [minimum, maximum].
BOOL Qv_InjectPenMotion(Window *window, WORD x, WORD y, ULONG state, double pressure, double minimum,
                        double maximum, ULONG device);
// keysym: the key's unshifted keysym; character: the typed code point or 0.
BOOL Qv_InjectKey(Window *window, ULONG keysym, ULONG character, BOOL press, ULONG state);
// The pointer left the window for no window of ours.
BOOL Qv_InjectLeave(Window *window, ULONG state);
BOOL Qv_InjectExpose(Window *window, WORD x, WORD y, WORD width, WORD height);
// The window system moved or sized the window (outer box, own coordinates).
BOOL Qv_InjectConfigure(Window *window, WORD left, WORD top, WORD width, WORD height);
// The window system's own close request (a top-level window's).
BOOL Qv_InjectCloseRequest(Window *window);
BOOL Qv_SyncWindow(Window *window);

// The frame: its close request, a drop of a text/uri-list, a leave, an
// exposure (frame coordinates).
BOOL Qv_InjectScreenCloseRequest(Screen *screen);
BOOL Qv_InjectScreenDrop(Screen *screen, const char *uriList);
BOOL Qv_InjectScreenMotion(Screen *screen, WORD x, WORD y);
BOOL Qv_InjectScreenExpose(Screen *screen, WORD x, WORD y, WORD width, WORD height);
BOOL Qv_SyncScreen(Screen *screen);
// The frame's surface on the headless backend.
qv::platform::SurfaceId Qv_ScreenSurface(Screen *screen);

// How often the GUI thread of the window, or of the screen, has woken up.
ULONG Qv_WindowWakeUps(Window *window);
ULONG Qv_ScreenWakeUps(Screen *screen);

// The pixel last put on the window's surface (0x00RRGGBB), 0 outside.
ULONG Qv_ShownPixel(Window *window, WORD x, WORD y);
// The window's surface on the headless backend, for qv::headless::Describe.
qv::platform::SurfaceId Qv_WindowSurface(Window *window);
