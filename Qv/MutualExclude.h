// MutualExclude (class id 0x210000, superclass Group): radio choices. Each
// object added with Qv_AddTail becomes a row with a radio glyph in front;
// one row is active. A click on a row makes it active.
//
// Qv_SetMutualExcludeActive (index, stored): that row (the last when the
// index is too large) becomes active; returns its index; also the
// notification, fired once per change. Qv_GetMutualExcludeActive: the
// active row's index (0 when none).
#pragma once

#include "Qv/main.h"

constexpr ULONG Qv_MutualExcludeClassID = 0x210000;

#define QV_MUTUALEXCLUDE_METHODS(M, A)                                                                      \
  A(Qv_SetMutualExcludeActive, 0x21000A, Qv_MethodSetter, Qv_GetMutualExcludeActive, Qv_FormatLong, 0,       \
    0xFFFE)                                                                                                 \
  A(Qv_GetMutualExcludeActive, 0x210014, Qv_MethodStoredGetter, Qv_SetMutualExcludeActive, Qv_FormatLong,   \
    QV_ANY)

QV_DECLARE_METHODS(QV_MUTUALEXCLUDE_METHODS);
QV_METHOD_TABLE(Qv_MutualExcludeMethods, Qv_MutualExcludeClassID, QV_MUTUALEXCLUDE_METHODS);

ULONG Qv_InitMutualExcludeClass(Qv_GlobalData *gd);
void Qv_CleanupMutualExcludeClass();
