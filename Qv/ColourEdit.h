// ColourEdit (class id 0x1B0000, superclass Group): the colour editor. Five
// colour fields (kinds "HSV", "HSV2", "HK", "HW", "SV") with a row of small
// fields above them that choose the one shown, a swatch, and entry fields:
// for 8-bit colours R, G, B (0..255), H (0..359), S, V (0..255) and the
// HTML notation "#RRGGBB"; for float colours R, G, B in percent (100 =
// 1.0), shown on the swatch through a gamma (1/2.2 at first) and a scale.
//
// It fires Qv_SetColourEditRGB with the 0x00BBGGRR colour when the user
// changes the colour in 8-bit mode, Qv_SetColourEditFloat with the three
// float components in float mode. While it updates its own parts it hears
// nothing they say, so a change never comes back as a second notification.
//
// Methods: Qv_SetColourEditRGB (0x00BBGGRR), Qv_SetColourEditFloat (r, -,
// g, -, b as float bits, the layout of Qv/FloatColour.h), Qv_SetColourEditFlags
// (bit 0 float colours), Qv_SetColourEditGamma and Qv_SetColourEditScale
// (float bits; each shows the colour anew), their getters, and
// Qv_ShowColourEditPages / Qv_HideColourEditPages (Qv/ColourSpace.h). The
// parts tell the editor through the internal ids Qv_ColourEdit...Changed
// and, for a colour field, Qv_SetColourSpaceRGB.
#pragma once

#include "Qv/ColourSpace.h"
#include "Qv/main.h"

constexpr ULONG Qv_ColourEditClassID = 0x1B0000;

#define QV_COLOUREDIT_METHODS(M, A)                                                                      \
  A(Qv_SetColourEditRGB, 0x1B001E, Qv_MethodSetter, Qv_GetColourEditRGB, Qv_FormatHex, QV_ANY)            \
  A(Qv_GetColourEditRGB, 0x1B0028, Qv_MethodStoredGetter, Qv_SetColourEditRGB, Qv_FormatHex, QV_ANY)      \
  M(Qv_ColourEditRedChanged, 0x1B0032)                                                                   \
  M(Qv_ColourEditGreenChanged, 0x1B0033)                                                                 \
  M(Qv_ColourEditBlueChanged, 0x1B0034)                                                                  \
  M(Qv_ColourEditHueChanged, 0x1B0035)                                                                   \
  M(Qv_ColourEditSaturationChanged, 0x1B0036)                                                            \
  M(Qv_ColourEditValueChanged, 0x1B0037)                                                                 \
  M(Qv_ColourEditHTMLChanged, 0x1B0038)                                                                  \
  M(Qv_ColourEditFloatRedChanged, 0x1B0039)                                                              \
  M(Qv_ColourEditFloatGreenChanged, 0x1B003A)                                                            \
  M(Qv_ColourEditFloatBlueChanged, 0x1B003B)                                                             \
  A(Qv_SetColourEditFlags, 0x1B003C, Qv_MethodSetter, Qv_GetColourEditFlags, Qv_FormatLong, 0, 1)         \
  A(Qv_GetColourEditFlags, 0x1B003D, Qv_MethodStoredGetter, Qv_SetColourEditFlags, Qv_FormatLong, QV_ANY) \
  M(Qv_SetColourEditFloat, 0x1B0046)                                                                     \
  A(Qv_SetColourEditGamma, 0x1B0050, Qv_MethodSetter, Qv_GetColourEditGamma, Qv_FormatFloat, 0.01, 100)   \
  A(Qv_GetColourEditGamma, 0x1B005A, Qv_MethodStoredGetter, Qv_SetColourEditGamma, Qv_FormatFloat, QV_ANY) \
  A(Qv_SetColourEditScale, 0x1B0064, Qv_MethodSetter, Qv_GetColourEditScale, Qv_FormatFloat, 1e-6, 1e6)   \
  A(Qv_GetColourEditScale, 0x1B006E, Qv_MethodStoredGetter, Qv_SetColourEditScale, Qv_FormatFloat, QV_ANY) \
  M(Qv_GetColourEditFloat, 0x1B0078)

QV_DECLARE_METHODS(QV_COLOUREDIT_METHODS);
QV_METHOD_TABLE(Qv_ColourEditMethods, Qv_ColourEditClassID, QV_COLOUREDIT_METHODS);

// Flags (Qv_SetColourEditFlags).
enum : ULONG {
  Qv_ColourEditFloat = 1,
};

ULONG Qv_InitColourEditClass(Qv_GlobalData *gd);
void Qv_CleanupColourEditClass();
