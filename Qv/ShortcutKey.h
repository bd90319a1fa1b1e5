// ShortcutKey (class id 0x4A0000, superclass Group): the editor row of one
// keyboard shortcut in the shortcut preferences: key (at most 3
// characters), qualifier (a pop-up list: None, Left Command, Right Command,
// Left Alt, Right Alt, Shift), method text and argument text. Its
// attributes are stored through its method table; it stores no members.
#define QV_SHORTCUTKEY_METHODS(M, A)                                                               \
  A(Qv_SetShortcutKey, 0x4A000A, Qv_MethodSetter, Qv_GetShortcutKey, Qv_FormatString, QV_ANY)       \
  A(Qv_GetShortcutKey, 0x4A0014, Qv_MethodStoredGetter, Qv_SetShortcutKey, Qv_FormatString, QV_ANY) \
  A(Qv_SetShortcutKeyQualifier, 0x4A001E, Qv_MethodSetter, Qv_GetShortcutKeyQualifier, Qv_FormatLong, \
    0, 5)                                                                                          \
  A(Qv_GetShortcutKeyQualifier, 0x4A0028, Qv_MethodStoredGetter, Qv_SetShortcutKeyQualifier,       \
    Qv_FormatLong, QV_ANY)                                                                         \
  A(Qv_SetShortcutKeyTarget, 0x4A0032, Qv_MethodSetter, Qv_GetShortcutKeyTarget, Qv_FormatHex, QV_ANY) \
  A(Qv_GetShortcutKeyTarget, 0x4A003C, Qv_MethodStoredGetter, Qv_SetShortcutKeyTarget, Qv_FormatHex, \
    QV_ANY)                                                                                        \
  A(Qv_SetShortcutKeyMethodString, 0x4A005A, Qv_MethodSetter, Qv_GetShortcutKeyMethodString,        \
    Qv_FormatString, QV_ANY)                                                                       \
  A(Qv_GetShortcutKeyMethodString, 0x4A0064, Qv_MethodStoredGetter, Qv_SetShortcutKeyMethodString,  \
    Qv_FormatString, QV_ANY)
#pragma once

#include "Qv/main.h"

constexpr ULONG Qv_ShortcutKeyClassID = 0x4A0000;

QV_DECLARE_METHODS(QV_SHORTCUTKEY_METHODS);
QV_METHOD_TABLE(Qv_ShortcutKeyMethods, Qv_ShortcutKeyClassID, QV_SHORTCUTKEY_METHODS);

// The qualifier list's entries, in order.
inline constexpr const char *Qv_ShortcutQualifierNames[] = {"None",     "Left Command", "Right Command",
                                                            "Left Alt", "Right Alt",    "Shift"};

ULONG Qv_InitShortcutKeyClass(Qv_GlobalData *gd);
void Qv_CleanupShortcutKeyClass();
