// Screen (class id 0x460000, superclass Group): stands for the host screen
// (host/windows/windows.h) on which its member Windows open.
//
// Opening it (Qv_OpenObject) makes sure the host screen exists, fills the
// measuring drawing context of Qv_GlobalData (so that widgets can be
// measured before any window is open), unhides its members and passes the
// open on to them (their window threads start). While it is closed its
// member windows are hidden.
//
// | id       | name                 | argument   | effect                              |
// |----------|----------------------|------------|-------------------------------------|
// | 0x46000A | Qv_CloseHostScreen   | -          | hides the members; type 2 closes it |
// | 0x460014 | Qv_OpenHostScreen    | -          | 1 when a host screen is open        |
// | 0x460028 | Qv_SetScreenTitle    | text       | copied (255 characters at most)     |
// | 0x460032 | Qv_GetScreenTitle    | -          | the title buffer                    |
// | 0x46003C | Qv_SetScreenPubName  | text       | copied (255 characters at most)     |
// | 0x460046 | Qv_GetScreenPubName  | -          | the buffer                          |
// | 0x4600F0 | Qv_SetScreenType     | 0, 1, 2    | 2: a screen of its own              |
// | 0x460168 | Qv_SetScreenWidth .. | value      | store / return (getter + 10)        |
// |  ..1AE   | Qv_GetScreenDepth    |            |                                     |
// | 0x4601B8 | Qv_GetHostScreen     | -          | Screen* or NULL                     |
// | 0x4601C2 | Qv_SetScreenWindowWord | word     | sent to every member with 0x901E0   |
// | 0x4601CC | Qv_ScreenMenuPick    | command id | fires the notification of that id   |
#pragma once

#include "host/exec/types.h"

struct Qv_GlobalData;

constexpr ULONG Qv_ScreenClassID = 0x460000;

enum : ULONG {
  Qv_CloseHostScreen = 0x46000A,
  Qv_OpenHostScreen = 0x460014,
  Qv_SetScreenTitle = 0x460028,
  Qv_GetScreenTitle = 0x460032,
  Qv_SetScreenPubName = 0x46003C,
  Qv_GetScreenPubName = 0x460046,
  Qv_SetScreenType = 0x4600F0,
  Qv_GetScreenType = 0x4600FA,
  Qv_SetScreenWord1 = 0x460104,
  Qv_GetScreenWord1 = 0x46010E,
  Qv_SetScreenWord2 = 0x460140,
  Qv_GetScreenWord2 = 0x46014A,
  Qv_SetScreenWord3 = 0x460154,
  Qv_GetScreenWord3 = 0x46015E,
  Qv_SetScreenWidth = 0x460168,
  Qv_GetScreenWidth = 0x460172,
  Qv_SetScreenHeight = 0x46017C,
  Qv_GetScreenHeight = 0x460186,
  Qv_SetScreenModeID = 0x460190,
  Qv_GetScreenModeID = 0x46019A,
  Qv_SetScreenDepth = 0x4601A4,
  Qv_GetScreenDepth = 0x4601AE,
  Qv_GetHostScreen = 0x4601B8,
  Qv_SetScreenWindowWord = 0x4601C2,
  Qv_ScreenMenuPick = 0x4601CC,
};

// Screen types.
enum : ULONG {
  Qv_ScreenProgram = 1,   // 0 or 1: the program's screen
  Qv_ScreenOwn = 2,       // a screen of its own
};

ULONG Qv_InitScreenClass(Qv_GlobalData *gd);
void Qv_CleanupScreenClass();
