// Root: the innermost part of every object (class id 0x10000, no superclass).
// It holds the geometry record, label, name, tooltip, user word, colours,
// hide and disable counts, the async port and the notification lists, and
// answers 0 to every id that no class of a chain handles.
#pragma once

#include "host/exec/types.h"

struct Qv_GlobalData;

constexpr ULONG Qv_RootClassID = 0x10000;

// Root methods (arguments -> result).
enum : ULONG {
  Qv_DisposeSelf = 0x10014,            // - -> 1; disposes the top-most object
  Qv_DrawObject = 0x1001E,             // - -> 0
  Qv_DrawObjectArea = 0x10020,         // area redraw (window threads)
  Qv_SetLabel = 0x10028,               // text
  Qv_GetLabel = 0x10032,
  Qv_HandleIDCMP = 0x10050,            // Qv_InputEvent* -> 2 (not used)
  Qv_SetContinuousNotify = 0x1005A,
  Qv_SetDrawInfo = 0x1006E,            // Qv_DrawInfo*
  Qv_GetDrawInfo = 0x10078,
  Qv_AskObjectSize = 0x10082,
  Qv_GetObjectBox = 0x1008C,           // -> Qv_ObjectBox*
  Qv_SetObjectBox = 0x10096,           // x, y, width, height (sizes clamped to min/max)
  Qv_OpenObject = 0x100A0,
  Qv_CloseObject = 0x100A2,
  Qv_AddNotifyEntry = 0x100AA,         // source, attribute, trigger, target, n, words* -> entry
  Qv_AddCallBackNotifyEntry = 0x100AB, // attribute, trigger, function, user data -> entry
  Qv_RemoveNotifyEntry = 0x100B4,      // entry -> 1
  Qv_FireNotify = 0x100BE,             // source, (attribute, values...)* -> 0
  Qv_SetObjectWeight = 0x100C8,
  Qv_SetUserData = 0x100D2,
  Qv_GetUserData = 0x100DC,
  Qv_SelectObject = 0x100E6,
  Qv_DeselectObject = 0x100F0,
  Qv_SelectObjectAt = 0x100FA,
  Qv_DeselectObjectAt = 0x10104,
  Qv_UnhideObjectNested = 0x10140,
  Qv_HideObjectNested = 0x1014A,
  Qv_StoreChildObjects = 0x10154,
  Qv_StoreChildObjectsAlt = 0x1015E,
  Qv_StoreObject = 0x10168,            // store context -> result of the writer
  Qv_SetObjectName = 0x1017C,
  Qv_GetObjectName = 0x10186,
  Qv_FindObjectByName = 0x10190,
  Qv_SetClipRegion = 0x1019A,
  Qv_SetAsyncPort = 0x101A4,           // MsgPort*
  Qv_PostAsyncMethod = 0x101B8,        // id, arguments... (classic pair measure)
  Qv_SetBackgroundColour = 0x101C2,
  Qv_SetLightColour = 0x101D6,
  Qv_SetDarkColour = 0x101EA,
  Qv_SetObjectColour = 0x101FE,
  Qv_GetHideCount = 0x10212,
  Qv_PokeULONG = 0x10230,
  Qv_PokeUWORD = 0x10244,
  Qv_PokeUBYTE = 0x10258,
  Qv_SetToolTip = 0x1028A,
  Qv_GetToolTip = 0x10294,
  Qv_GetToolTipAt = 0x1029E,
  Qv_ActivateObject = 0x102A8,
  Qv_LockObjectMethod = 0x102B2,       // the global notify lock (100 tries) -> 1 or 0
  Qv_UnlockObjectMethod = 0x102BC,
  Qv_EnableObject = 0x102C6,
  Qv_DisableObject = 0x102D0,
  Qv_GetDisableCount = 0x102DA,
  Qv_ShowObject = 0x102E4,
  Qv_HideObject = 0x102EE,
  Qv_AttachMemory = 0x102F8,           // malloc'd block freed with the object
  Qv_SetObjectLock = 0x10302,          // Qv_Semaphore*
  Qv_GetObjectLock = 0x1030C,
  Qv_SetBackdrop = 0x10316,
};

// Writes one stored object (installed by the stored-object text; without it
// Qv_StoreObject answers 0).
typedef IPTR (*Qv_StoreObjectHook)(ULONG object, APTR storeContext);
void Qv_SetStoreObjectHook(Qv_StoreObjectHook hook);

// Shows a warning to the user when the debug flag is set (installed by the
// message boxes; without it the text goes to standard error).
typedef void (*Qv_DebugReportHook)(CONST_STRPTR title, CONST_STRPTR text);
void Qv_SetDebugReportHook(Qv_DebugReportHook hook);
void Qv_DebugReport(CONST_STRPTR title, CONST_STRPTR text);

ULONG Qv_InitRootClass(Qv_GlobalData *gd);
void Qv_CleanupRootClass();
