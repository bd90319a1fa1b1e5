// Screen (class id 0x460000, superclass Group): stands for the host screen
// (host/windows/windows.h) on which its member Windows open.
//
// Opening it (Qv_OpenObject) makes sure the host screen exists, fills the
// measuring drawing context of Qv_GlobalData (so that widgets can be
// measured before any window is open), unhides its members and passes the
// open on to them (their window threads start). While it is closed its
// member windows are hidden.
//
// Group ids answered: Qv_OpenObject opens the host screen first,
// Qv_CloseObject closes it first; Qv_AddHead / Qv_AddTail send a new member
// the window word (Qv_WindowScreenWord) when one is set.
#pragma once

#include "Qv/main.h"

constexpr ULONG Qv_ScreenClassID = 0x460000;

// The class's methods (Qv/main_class.h). None is stored.
//   Qv_CloseHostScreen     hides the members; type 2 closes the screen
//   Qv_OpenHostScreen      1 when a host screen is open
//   Qv_SetScreenTitle      copied (255 characters at most); 0
//   Qv_SetScreenPubName    copied (255 characters at most); 0
//   Qv_SetScreenType       Qv_Screen* type; 0
//   Qv_SetScreenWord1..3   a word kept for the caller; 0
//   Qv_SetScreenWidth ..   kept; the open host screen's size replaces
//   Qv_SetScreenDepth      width and height; 0
//   Qv_GetHostScreen       Screen* or NULL
//   Qv_SetScreenWindowWord sent to every member with Qv_WindowScreenWord; 1
//   Qv_ScreenMenuPick      fires the notification of that command id
#define QV_SCREEN_METHODS(M, A)                                                                      \
  M(Qv_CloseHostScreen, 0x46000A)                                                                    \
  M(Qv_OpenHostScreen, 0x460014)                                                                     \
  M(Qv_SetScreenTitle, 0x460028)                                                                     \
  M(Qv_GetScreenTitle, 0x460032)                                                                     \
  M(Qv_SetScreenPubName, 0x46003C)                                                                   \
  M(Qv_GetScreenPubName, 0x460046)                                                                   \
  A(Qv_SetScreenType, 0x4600F0, Qv_MethodSetter, Qv_GetScreenType, Qv_FormatHex, QV_ANY)              \
  A(Qv_GetScreenType, 0x4600FA, Qv_MethodGetter, Qv_SetScreenType, Qv_FormatHex, QV_ANY)              \
  M(Qv_SetScreenWord1, 0x460104)                                                                     \
  M(Qv_GetScreenWord1, 0x46010E)                                                                     \
  M(Qv_SetScreenWord2, 0x460140)                                                                     \
  M(Qv_GetScreenWord2, 0x46014A)                                                                     \
  M(Qv_SetScreenWord3, 0x460154)                                                                     \
  M(Qv_GetScreenWord3, 0x46015E)                                                                     \
  A(Qv_SetScreenWidth, 0x460168, Qv_MethodSetter, Qv_GetScreenWidth, Qv_FormatLong, QV_ANY)           \
  A(Qv_GetScreenWidth, 0x460172, Qv_MethodGetter, Qv_SetScreenWidth, Qv_FormatLong, QV_ANY)           \
  A(Qv_SetScreenHeight, 0x46017C, Qv_MethodSetter, Qv_GetScreenHeight, Qv_FormatLong, QV_ANY)         \
  A(Qv_GetScreenHeight, 0x460186, Qv_MethodGetter, Qv_SetScreenHeight, Qv_FormatLong, QV_ANY)         \
  A(Qv_SetScreenModeID, 0x460190, Qv_MethodSetter, Qv_GetScreenModeID, Qv_FormatHex, QV_ANY)          \
  A(Qv_GetScreenModeID, 0x46019A, Qv_MethodGetter, Qv_SetScreenModeID, Qv_FormatHex, QV_ANY)          \
  A(Qv_SetScreenDepth, 0x4601A4, Qv_MethodSetter, Qv_GetScreenDepth, Qv_FormatHex, QV_ANY)            \
  A(Qv_GetScreenDepth, 0x4601AE, Qv_MethodGetter, Qv_SetScreenDepth, Qv_FormatHex, QV_ANY)            \
  M(Qv_GetHostScreen, 0x4601B8)                                                                      \
  M(Qv_SetScreenWindowWord, 0x4601C2)                                                                \
  M(Qv_ScreenMenuPick, 0x4601CC)

QV_DECLARE_METHODS(QV_SCREEN_METHODS);
QV_METHOD_TABLE(Qv_ScreenMethods, Qv_ScreenClassID, QV_SCREEN_METHODS);

// Screen types.
enum : ULONG {
  Qv_ScreenProgram = 1,   // 0 or 1: the program's screen
  Qv_ScreenOwn = 2,       // a screen of its own
};

ULONG Qv_InitScreenClass(Qv_GlobalData *gd);
void Qv_CleanupScreenClass();
