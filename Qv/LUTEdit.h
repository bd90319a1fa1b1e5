// LUTEdit (class id 0x500000, superclass Group): a small curve editor for
// look-up tables. A square area shows a quadratic curve from the lower left
// corner (minimum x, minimum y) to the upper right corner (maximum x,
// maximum y) bent by a middle point that the user drags; handles mark the
// three points (the dragged one in the white pen). Values and pixels map
// linearly between the ranges and the area, so the minimum counts as much
// as the maximum, and an empty range (maximum not above minimum) counts as
// one step. A drag keeps the point inside the ranges.
//
// Methods: the four range setters and their getters (the setters answer
// the value), Qv_GetLUTEditTable (0: no table is attached by the editor),
// Qv_SetLUTEditEntry (index, value) and Qv_GetLUTEditEntry (index), both -1
// without a table, and Qv_GetLUTEditMiddle (x in the low 16 bits, y in the
// high 16).
// Input events are never used up (2): the editor only watches the left
// button and the pointer.
#pragma once

#include "Qv/main.h"

constexpr ULONG Qv_LUTEditClassID = 0x500000;

#define QV_LUTEDIT_METHODS(M, A)                                                                     \
  A(Qv_SetLUTEditMinX, 0x50000A, Qv_MethodSetter | Qv_MethodRedraws, Qv_GetLUTEditMinX, Qv_FormatLong, \
    -1000000, 1000000)                                                                              \
  A(Qv_GetLUTEditMinX, 0x500014, Qv_MethodStoredGetter, Qv_SetLUTEditMinX, Qv_FormatLong, QV_ANY)      \
  A(Qv_SetLUTEditMaxX, 0x50001E, Qv_MethodSetter | Qv_MethodRedraws, Qv_GetLUTEditMaxX, Qv_FormatLong, \
    -1000000, 1000000)                                                                              \
  A(Qv_GetLUTEditMaxX, 0x500028, Qv_MethodStoredGetter, Qv_SetLUTEditMaxX, Qv_FormatLong, QV_ANY)      \
  A(Qv_SetLUTEditMinY, 0x500032, Qv_MethodSetter | Qv_MethodRedraws, Qv_GetLUTEditMinY, Qv_FormatLong, \
    -1000000, 1000000)                                                                              \
  A(Qv_GetLUTEditMinY, 0x50003C, Qv_MethodStoredGetter, Qv_SetLUTEditMinY, Qv_FormatLong, QV_ANY)      \
  A(Qv_SetLUTEditMaxY, 0x500046, Qv_MethodSetter | Qv_MethodRedraws, Qv_GetLUTEditMaxY, Qv_FormatLong, \
    -1000000, 1000000)                                                                              \
  A(Qv_GetLUTEditMaxY, 0x500050, Qv_MethodStoredGetter, Qv_SetLUTEditMaxY, Qv_FormatLong, QV_ANY)      \
  M(Qv_GetLUTEditTable, 0x50005A)                                                                   \
  M(Qv_SetLUTEditEntry, 0x500064)                                                                   \
  M(Qv_GetLUTEditEntry, 0x50006E)                                                                   \
  M(Qv_GetLUTEditMiddle, 0x500078)

QV_DECLARE_METHODS(QV_LUTEDIT_METHODS);
QV_METHOD_TABLE(Qv_LUTEditMethods, Qv_LUTEditClassID, QV_LUTEDIT_METHODS);

ULONG Qv_InitLUTEditClass(Qv_GlobalData *gd);
void Qv_CleanupLUTEditClass();
