// Root: the innermost part of every object (class id 0x10000, no superclass).
// It holds the geometry record, label, name, tooltip, user word, colours,
// hide and disable counts, the async port and the notification lists, and
// answers 0 to every id that no class of a chain handles.
#pragma once

#include "Qv/main.h"

constexpr ULONG Qv_RootClassID = 0x10000;

// Root methods (arguments -> result), declared as in Qv/main_class.h. The
// first list is Root's method table: what stored-object text may name and
// what Qv_CopyObjectToObject copies. The second list holds the ids Root
// answers that stay out of the table, so that no text can call them (a
// disposal, a poke) and no copy reaches them (the tooltip: its getter has no
// entry, so a copy leaves it alone).
#define QV_ROOT_METHODS(M, A) \
  M(Qv_DrawObject, 0x1001E) /* - -> 0 */ \
  M(Qv_HandleIDCMP, 0x10050) /* Qv_InputEvent* -> 2 (not used) */ \
  A(Qv_SetObjectName, 0x1017C, Qv_MethodSetter, Qv_GetObjectName, Qv_FormatString, QV_ANY) /* owned copy */ \
  A(Qv_GetObjectName, 0x10186, Qv_MethodStoredGetter, Qv_SetObjectName, Qv_FormatString, QV_ANY) \
  A(Qv_SetToolTip, 0x1028A, Qv_MethodSetter, 0, Qv_FormatString, QV_ANY) /* kept, not copied: no getter listed */ \
  A(Qv_EnableObject, 0x102C6, Qv_MethodPlain, Qv_DisableObject, Qv_FormatLong, QV_ANY) /* -> the disable count */ \
  A(Qv_DisableObject, 0x102D0, Qv_MethodPlain, Qv_EnableObject, Qv_FormatLong, QV_ANY) /* -> the disable count */

#define QV_ROOT_UNLISTED_METHODS(M, A) \
  M(Qv_DisposeSelf, 0x10014) /* - -> 1; disposes the top-most object */ \
  M(Qv_DrawObjectArea, 0x10020) /* area redraw (window threads) */ \
  M(Qv_SetLabel, 0x10028) /* text */ \
  M(Qv_GetLabel, 0x10032) \
  M(Qv_SetContinuousNotify, 0x1005A) \
  M(Qv_SetDrawInfo, 0x1006E) /* Qv_DrawInfo* */ \
  M(Qv_GetDrawInfo, 0x10078) \
  M(Qv_AskObjectSize, 0x10082) \
  M(Qv_GetObjectBox, 0x1008C) /* -> Qv_ObjectBox* */ \
  M(Qv_SetObjectBox, 0x10096) /* x, y, width, height (sizes clamped to min/max) */ \
  M(Qv_OpenObject, 0x100A0) \
  M(Qv_CloseObject, 0x100A2) \
  M(Qv_AddNotifyEntry, 0x100AA) /* source, attribute, trigger, target, n, words* -> entry */ \
  M(Qv_AddCallBackNotifyEntry, 0x100AB) /* attribute, trigger, function, user data -> entry */ \
  M(Qv_RemoveNotifyEntry, 0x100B4) /* entry -> 1 */ \
  M(Qv_FireNotify, 0x100BE) /* source, (attribute, values...)* -> 0 */ \
  M(Qv_SetObjectWeight, 0x100C8) \
  M(Qv_SetUserData, 0x100D2) \
  M(Qv_GetUserData, 0x100DC) \
  M(Qv_SelectObject, 0x100E6) \
  M(Qv_DeselectObject, 0x100F0) \
  M(Qv_SelectObjectAt, 0x100FA) \
  M(Qv_DeselectObjectAt, 0x10104) \
  M(Qv_UnhideObjectNested, 0x10140) \
  M(Qv_HideObjectNested, 0x1014A) \
  M(Qv_StoreChildObjects, 0x10154) \
  M(Qv_StoreChildObjectsAlt, 0x1015E) \
  M(Qv_StoreObject, 0x10168) /* store context -> result of the writer */ \
  M(Qv_VisitChild, 0x10172) /* sent to every member by Qv_StoreChildObjectsAlt; answered by none */ \
  M(Qv_FindObjectByName, 0x10190) \
  M(Qv_SetClipRegion, 0x1019A) \
  M(Qv_SetAsyncPort, 0x101A4) /* MsgPort* */ \
  M(Qv_PostAsyncMethod, 0x101B8) /* id, arguments... (classic pair measure) */ \
  M(Qv_SetBackgroundColour, 0x101C2) \
  M(Qv_SetLightColour, 0x101D6) \
  M(Qv_SetDarkColour, 0x101EA) \
  M(Qv_SetObjectColour, 0x101FE) \
  M(Qv_GetHideCount, 0x10212) \
  M(Qv_PokeULONG, 0x10230) \
  M(Qv_PokeUWORD, 0x10244) \
  M(Qv_PokeUBYTE, 0x10258) \
  M(Qv_ReleaseObjectMemory, 0x10280) /* limit -> bytes released (a history entry's undo data) */ \
  M(Qv_GetToolTip, 0x10294) \
  M(Qv_GetToolTipAt, 0x1029E) \
  M(Qv_ActivateObject, 0x102A8) \
  M(Qv_LockObjectMethod, 0x102B2) /* the global notify lock (100 tries) -> 1 or 0 */ \
  M(Qv_UnlockObjectMethod, 0x102BC) \
  M(Qv_GetDisableCount, 0x102DA) \
  M(Qv_ShowObject, 0x102E4) \
  M(Qv_HideObject, 0x102EE) \
  M(Qv_AttachMemory, 0x102F8) /* malloc'd block freed with the object */ \
  M(Qv_SetObjectLock, 0x10302) /* Qv_Semaphore* */ \
  M(Qv_GetObjectLock, 0x1030C) \
  M(Qv_SetBackdrop, 0x10316)

QV_DECLARE_METHODS(QV_ROOT_METHODS);
QV_DECLARE_METHODS(QV_ROOT_UNLISTED_METHODS);
QV_METHOD_TABLE(Qv_RootMethods, Qv_RootClassID, QV_ROOT_METHODS);

// Writes one stored object (installed by the stored-object text; without it
// Qv_StoreObject answers 0).
typedef IPTR (*Qv_StoreObjectHook)(ULONG object, APTR storeContext);
void Qv_SetStoreObjectHook(Qv_StoreObjectHook hook);

// Shows a warning to the user when the debug flag is set (installed by the
// message boxes; without it the text goes to standard error).
typedef void (*Qv_DebugReportHook)(CONST_STRPTR title, CONST_STRPTR text);
void Qv_SetDebugReportHook(Qv_DebugReportHook hook);

// Ids that classes above the object system send to objects of any class
// (a window's drag messages, a menu item's owner) are answered 0 without
// the unknown-method report. Each such class names its own ids here when it
// is registered; adding an id twice is harmless.
void Qv_AddQuietMethod(ULONG id);
void Qv_DebugReport(CONST_STRPTR title, CONST_STRPTR text);

ULONG Qv_InitRootClass(Qv_GlobalData *gd);
void Qv_CleanupRootClass();
