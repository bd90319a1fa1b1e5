// CheckBox (class id 0x150000; its part object is a flat toggle Button):
// a box with a check mark and a label (Qv_SetLabel) beside it, drawn by
// the toolkit. A click anywhere on it toggles it.
//
// Qv_SetCheckBoxState (0 or 1, stored) checks or clears it and is the
// notification of every change (fired once per change); Qv_SetLabel goes
// to the label.
#pragma once

#include "Qv/main.h"

constexpr ULONG Qv_CheckBoxClassID = 0x150000;

#define QV_CHECKBOX_METHODS(M, A)                                                                            \
  A(Qv_SetCheckBoxState, 0x15000A, Qv_MethodSetter | Qv_MethodRedraws, Qv_GetCheckBoxState, Qv_FormatLong, 0, \
    1)                                                                                                       \
  A(Qv_GetCheckBoxState, 0x150014, Qv_MethodStoredGetter, Qv_SetCheckBoxState, Qv_FormatLong, QV_ANY)

QV_DECLARE_METHODS(QV_CHECKBOX_METHODS);
QV_METHOD_TABLE(Qv_CheckBoxMethods, Qv_CheckBoxClassID, QV_CHECKBOX_METHODS);

ULONG Qv_InitCheckBoxClass(Qv_GlobalData *gd);
void Qv_CleanupCheckBoxClass();
