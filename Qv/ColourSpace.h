// ColourSpace (class id 0x1D0000, superclass Root): a colour field of the
// hue/saturation/value model in which the user picks a colour by pressing
// or dragging. Its kind chooses the picture (Qv/ColourModel.h): "HS",
// "HW", "HSV", "HSV2", "HK", "SV" (saturation and value of the current
// hue), "HV" (a marker only). A 5 x 5 marker, drawn by inverting, shows the
// colour while the marker count is above 0. The picture needs the drawing
// context's colour fills; without them only the marker is drawn.
//
// Methods: Qv_SetColourSpaceRGB (0x00BBGGRR; moves the marker; notified),
// Qv_SetColourSpaceKind (copied, 15 characters at most), the marker count
// (Qv_ShowColourSpaceMarker + 1, Qv_HideColourSpaceMarker - 1), and the
// fixed size through Qv_SetObjectWidth / Qv_SetObjectHeight (0: none). The colour editor's page ids share the class word.
// Input: a left press over the field picks the colour under the pointer
// and starts a drag that picks while the pointer moves, until the release
// (these events are used: 1); others are answered 2.
#pragma once

#include "Qv/Space.h"  // Qv_SetObjectWidth, Qv_SetObjectHeight
#include "Qv/main.h"

constexpr ULONG Qv_ColourSpaceClassID = 0x1D0000;

#define QV_COLOURSPACE_METHODS(M, A)                                                                 \
  A(Qv_SetColourSpaceRGB, 0x1D001E, Qv_MethodSetter, Qv_GetColourSpaceRGB, Qv_FormatHex, 0, 0xFFFFFF) \
  A(Qv_GetColourSpaceRGB, 0x1D0028, Qv_MethodStoredGetter, Qv_SetColourSpaceRGB, Qv_FormatHex, QV_ANY) \
  A(Qv_SetColourSpaceKind, 0x1D003C, Qv_MethodSetter | Qv_MethodRedraws, Qv_GetColourSpaceKind,       \
    Qv_FormatString, QV_ANY)                                                                         \
  A(Qv_GetColourSpaceKind, 0x1D0046, Qv_MethodStoredGetter, Qv_SetColourSpaceKind, Qv_FormatString,    \
    QV_ANY)                                                                                          \
  M(Qv_ShowColourSpaceMarker, 0x1D0050)                                                              \
  M(Qv_HideColourSpaceMarker, 0x1D005A)                                                              \
  M(Qv_ShowColourEditPages, 0x1D0064)                                                                \
  M(Qv_HideColourEditPages, 0x1D006E)

QV_DECLARE_METHODS(QV_COLOURSPACE_METHODS);
QV_METHOD_TABLE(Qv_ColourSpaceMethods, Qv_ColourSpaceClassID, QV_COLOURSPACE_METHODS);

ULONG Qv_InitColourSpaceClass(Qv_GlobalData *gd);
void Qv_CleanupColourSpaceClass();
