// SpherizeMode (class id 0x808, superclass RootMode): bulges the picture
// below as if wrapped round a sphere (or a cylinder, with one direction
// off) inside an ellipse about a centre; outside it the picture stays
// (warpbands.h). The radius is amount percent of the image's larger side;
// the aspect narrows the ellipse across (positive) or down (negative).
// Binding the mode to an image, and the centre button, move the centre to
// its middle; a centre beyond the bound image is held to its width and
// height.
//
// | id    | name                      | argument | effect                        |
// |-------|---------------------------|----------|-------------------------------|
// | 0x812 | Qv_SetSpherizeAmount      | 1..200   | radius, percent (50)          |
// | 0x81C | Qv_GetSpherizeAmount      | -        |                               |
// | 0x826 | Qv_SetSpherizeCentreX     | column   | centre                        |
// | 0x830 | Qv_GetSpherizeCentreX     | -        |                               |
// | 0x83A | Qv_SetSpherizeCentreY     | row      |                               |
// | 0x844 | Qv_GetSpherizeCentreY     | -        |                               |
// | 0x84E | Qv_CentreSpherize         | -        | centre := middle of the image |
// | 0x858 | Qv_SetSpherizeUseColour   | 0 or 1   | kept and shown only (0)       |
// | 0x862 | Qv_GetSpherizeUseColour   | -        |                               |
// | 0x86C | Qv_SetSpherizeHorizontal  | 0 or 1   | warp across (0)               |
// | 0x876 | Qv_GetSpherizeHorizontal  | -        |                               |
// | 0x880 | Qv_SetSpherizeVertical    | 0 or 1   | warp down (0)                 |
// | 0x88A | Qv_GetSpherizeVertical    | -        |                               |
// | 0x894 | Qv_SetSpherizeAspect      | -99..99  | ellipse aspect, percent (0)   |
// | 0x89E | Qv_GetSpherizeAspect      | -        |                               |
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"
#include "modes/settings.h"

#define QV_SPHERIZEMODE_METHODS(M, A)                                                            \
  QV_MODE_SETTING(A, Qv_SetSpherizeCentreX, 0x826, Qv_GetSpherizeCentreX, 0x830, Qv_FormatLong, 0, \
                  1048576, 0, QvSettingField, kTextXOrigin)                                   \
  QV_MODE_SETTING(A, Qv_SetSpherizeCentreY, 0x83A, Qv_GetSpherizeCentreY, 0x844, Qv_FormatLong, 0, \
                  1048576, 0, QvSettingField, kTextYOrigin)                                  \
  M(Qv_CentreSpherize, 0x84E)                                                                     \
  QV_MODE_SETTING(A, Qv_SetSpherizeAmount, 0x812, Qv_GetSpherizeAmount, 0x81C, Qv_FormatLong, 1,   \
                  200, 50, QvSettingSlider, kTextAmount, "%ld%%")                              \
  QV_MODE_SETTING(A, Qv_SetSpherizeAspect, 0x894, Qv_GetSpherizeAspect, 0x89E, Qv_FormatLong, -99, \
                  99, 0, QvSettingSlider, Qv_UncataloguedText("Aspect ratio"), "%ld%%")                           \
  QV_MODE_SETTING(A, Qv_SetSpherizeUseColour, 0x858, Qv_GetSpherizeUseColour, 0x862,             \
                  Qv_FormatLong, 0, 1, 0, QvSettingCheck, Qv_UncataloguedText("use colour"))                      \
  QV_MODE_SETTING(A, Qv_SetSpherizeHorizontal, 0x86C, Qv_GetSpherizeHorizontal, 0x876,           \
                  Qv_FormatLong, 0, 1, 0, QvSettingCheck, Qv_UncataloguedText("apply horizontally"))              \
  QV_MODE_SETTING(A, Qv_SetSpherizeVertical, 0x880, Qv_GetSpherizeVertical, 0x88A,               \
                  Qv_FormatLong, 0, 1, 0, QvSettingCheck, Qv_UncataloguedText("apply vertically"))
QV_DECLARE_METHODS(QV_SPHERIZEMODE_METHODS);
QV_METHOD_TABLE(Qv_SpherizeModeMethods, 0, QV_SPHERIZEMODE_METHODS);
QV_MODE_SETTINGS(Qv_SpherizeModeSettings, QV_SPHERIZEMODE_METHODS);
