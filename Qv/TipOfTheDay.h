// TipOfTheDay (class id 0x560000, superclass Window): a window that shows
// one tip at a time from a stored-object file of tips (its top object a
// group, one member a tip) and remembers in a small state file which tip
// comes next and whether tips are shown at start-up.
//
// State file: one line "index,show" (the next tip, 1 or 0). Setting the
// state file reads it: the tip to show and the "show at start-up" check box
// (checked without a file). Next shows the following tip (wrapping);
// closing the window moves on to the following tip and writes the state
// file (a new file renamed over the old one) with the box as the user left
// it. Qv_GetTipOfTheDayShowAtStart answers the box (1 or 0): whether the
// program opens the window when it starts.
#define QV_TIPOFTHEDAY_METHODS(M, A)                                                              \
  A(Qv_SetTipOfTheDayFile, 0x56000A, Qv_MethodSetter, 0, Qv_FormatString, QV_ANY)                 \
  A(Qv_SetTipOfTheDayPrefsFile, 0x560014, Qv_MethodSetter, 0, Qv_FormatString, QV_ANY)            \
  M(Qv_GetTipOfTheDayIndex, 0x56001E)                                                             \
  M(Qv_GetTipOfTheDayShowAtStart, 0x560028)
#pragma once

#include "Qv/main.h"

constexpr ULONG Qv_TipOfTheDayClassID = 0x560000;

QV_DECLARE_METHODS(QV_TIPOFTHEDAY_METHODS);
QV_METHOD_TABLE(Qv_TipOfTheDayMethods, Qv_TipOfTheDayClassID, QV_TIPOFTHEDAY_METHODS);

// Reads a tip-state file: the next tip and the show-at-start flag; FALSE
// when the file is missing or does not hold two numbers.
BOOL Qv_ReadTipState(CONST_STRPTR path, LONG *index, LONG *show);
// Writes it (a new file renamed over the old one); FALSE on failure.
BOOL Qv_WriteTipState(CONST_STRPTR path, LONG index, LONG show);

ULONG Qv_InitTipOfTheDayClass(Qv_GlobalData *gd);
void Qv_CleanupTipOfTheDayClass();
