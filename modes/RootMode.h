// RootMode (class id 0x800, superclass Root): the base of every layer mode.
//
// A mode produces its layer's colour for the compositing pipeline band by
// band (Vls/lib/compose/modeband.h). RootMode holds what every mode shares:
// the layer it is bound to, the ten common numeric settings, the options
// panel, and the change notice that has the layer recomposited. It answers
// no band itself: each mode class answers Qv_ProcessModeBand and
// Qv_GetModeBandCall (the band function a pass calls directly).
//
// The options panel is a panel of the application's panel base, made by
// class name ("RootPlugin") around the class's settings group, with its
// header hidden (modes/panelhooks.h). While the bound layer is the current
// layer it is the one member of the image base's ModeOptionsGroup; the
// group's members change on the thread of the window that holds it.
//
// | id       | name                  | argument        | effect; result                      |
// |----------|-----------------------|-----------------|-------------------------------------|
// | 0x120014 | Qv_GetModeFlags       | -               | the flags word (with Parallel)      |
// | 0x120015 | Qv_SetModeFlags       | flags word      | stores it; 0. Also a creation tag   |
// | 0x12001E | Qv_SetModeImage       | Qv_Image *      | binds the mode; shows its panel     |
// |          |                       |                 | while the layer is current; 0       |
// | 0x120028 | Qv_GetModeImage       | -               | the bound record                    |
// | 0x120032 | Qv_SetModePanel       | panel           | takes the panel over (disposing the |
// |          |                       |                 | old one), hides its header; 0       |
// | 0x12003C | Qv_GetModePanel       | -               | the panel, made on first asking: a  |
// |          |                       |                 | "RootPlugin" holding the group of   |
// |          |                       |                 | Qv_CreateModePanel on the outermost |
// |          |                       |                 | object (the group alone when the    |
// |          |                       |                 | program has no panel class)         |
// | 0x12003D | Qv_CreateModePanel    | -               | a new group of the mode's settings, |
// |          |                       |                 | which RootMode puts into a panel;   |
// |          |                       |                 | 0 for none: the default label       |
// | 0x12003E | Qv__PlaceModePanel    | 1 show, 0 hide  | (posted to the mode-options group's |
// |          |                       |                 | window) puts the panel in or takes  |
// |          |                       |                 | it out, and lays the window out; 0  |
// | 0x12003F | Qv_GetModeSettings    | -               | the class's declared settings       |
// |          |                       |                 | (modes/settings.h, ending in an     |
// |          |                       |                 | empty row), or 0 for none           |
// | 0x120046 | Qv_ModeChanged        | -               | bound layer: its painted rows are   |
// |          |                       |                 | recomposited on the image's thread; |
// |          |                       |                 | requester: fires Qv_ModeChanged; 1  |
// | 0x12006E | Qv_SetModeAmount ...  | value           | the ten common settings, clamped to |
// |          |  (getter = id + 10)   |                 | 16 bits, stored                     |
// | 0x12015E | Qv_SetModeRequester   | 0 or 1          | driven by a requester: no panel in  |
// |          |                       |                 | the mode options, no recomposite    |
// | 0x1000B4 | Qv_SetCurrentLayer    | Qv_Image * or 0 | panel placement in the image base's |
// |          |                       |                 | ModeOptionsGroup; 1                 |
// | 0x1002B2 | Qv_SecondaryImageModified | kind, image, box | the layer is recomposited over |
// |          |                       |                 | the box (flag bit 2, while the      |
// |          |                       |                 | secondary image is refixed band by  |
// |          |                       |                 | band: once, at its last row); 0     |
//
// Every setter of a mode (its own and these) ends in Qv_ModeChanged when
// the value changed; equal values change nothing and fire nothing.
#pragma once

#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/lib/compose/modeband.h"
#include "host/exec/types.h"

constexpr ULONG QvClassID_RootMode = 0x800;
constexpr ULONG Qv_RootModeMethodWord = 0x120000;

// One of the ten common settings: Qv_SetMode<Name> at the id, its stored
// getter Qv_GetMode<Name> 10 above; 16-bit values.
#define QV_ROOTMODE_SETTING(A, Name, id)                                                  \
  A(Qv_SetMode##Name, id, Qv_MethodSetter, Qv_GetMode##Name, Qv_FormatLong, -32768, 32767) \
  A(Qv_GetMode##Name, (id) + 10, Qv_MethodStoredGetter, Qv_SetMode##Name, Qv_FormatLong, QV_ANY)

#define QV_ROOTMODE_METHODS(M, A)                                                                      \
  M(Qv_SetModeFlags, 0x120015)                                                                         \
  M(Qv_GetModeImage, 0x120028)                                                                         \
  M(Qv_SetModePanel, 0x120032)                                                                         \
  M(Qv_GetModePanel, 0x12003C)                                                                         \
  M(Qv_CreateModePanel, 0x12003D)                                                                      \
  M(Qv__PlaceModePanel, 0x12003E)                                                                      \
  M(Qv_GetModeSettings, 0x12003F)                                                                      \
  M(Qv_ModeChanged, 0x120046)                                                                          \
  QV_ROOTMODE_SETTING(A, Amount, 0x12006E)                                                             \
  QV_ROOTMODE_SETTING(A, Radius, 0x120082)                                                             \
  QV_ROOTMODE_SETTING(A, Angle, 0x120096)                                                              \
  QV_ROOTMODE_SETTING(A, ColourMode, 0x1200AA)                                                         \
  QV_ROOTMODE_SETTING(A, Quality, 0x1200BE)                                                            \
  QV_ROOTMODE_SETTING(A, XPosition, 0x1200FA)                                                          \
  QV_ROOTMODE_SETTING(A, YPosition, 0x12010E)                                                          \
  QV_ROOTMODE_SETTING(A, XRadius, 0x120122)                                                            \
  QV_ROOTMODE_SETTING(A, YRadius, 0x120136)                                                            \
  QV_ROOTMODE_SETTING(A, Threshold, 0x12014A)                                                          \
  A(Qv_SetModeRequester, 0x12015E, Qv_MethodSetter, Qv_GetModeRequester, Qv_FormatLong, 0, 1)          \
  A(Qv_GetModeRequester, 0x120168, Qv_MethodGetter, Qv_SetModeRequester, Qv_FormatLong, QV_ANY)

QV_DECLARE_METHODS(QV_ROOTMODE_METHODS);
QV_METHOD_TABLE(Qv_RootModeMethods, Qv_RootModeMethodWord, QV_ROOTMODE_METHODS);

// Bit 2 of the flags word: a secondary image recomposited band by band
// gives one redraw of the layer, after its last row.
constexpr ULONG QvModeFlag_CoalesceSecondary = 0x4;

ULONG Qv_InitRootModeClass(Qv_GlobalData *gd);
void Qv_CleanupRootModeClass();
