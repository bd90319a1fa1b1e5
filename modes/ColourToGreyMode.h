// ColourToGreyMode (class id 0x814, superclass RootMode): each pixel
// becomes one grey value by the method (0..10, stored; 9 at creation):
// 0 min, 1 max, 2 average, 3 red, 4 green, 5 blue, 6 green and blue,
// 7 red and blue, 8 red and green, 9 luminance (0.212671, 0.71516,
// 0.072169), 10 video luma (0.299, 0.587, 0.114). 8-bit and float colour
// images; other depths pass through.
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"
#include "modes/settings.h"

namespace qv::modes {
// The methods, in the order of their values.
inline constexpr Choice kGreyMethods[] = {
    {kTextMinimum},       {kTextMaximum},      {kTextAverage},       {106, "Red"},
    {107, "Green"},         {108, "Blue"},         {109, "Green and blue"}, {110, "Red and blue"},
    {111, "Red and green"}, {112, "Luminance"},    {113, "Video luma"}};
}  // namespace qv::modes

#define QV_COLOURTOGREYMODE_METHODS(M, A)                                                    \
  QV_MODE_SETTING(A, Qv_SetColourToGreyMethod, 2078, Qv_GetColourToGreyMethod, 2088,         \
                  Qv_FormatLong, 0, 10, 9, QvSettingChoice, kTextMethod,                  \
                  qv::modes::kGreyMethods)
QV_DECLARE_METHODS(QV_COLOURTOGREYMODE_METHODS);
QV_METHOD_TABLE(Qv_ColourToGreyModeMethods, 0, QV_COLOURTOGREYMODE_METHODS);
QV_MODE_SETTINGS(Qv_ColourToGreyModeSettings, QV_COLOURTOGREYMODE_METHODS);

ULONG Qv_InitColourToGreyModeClass(Qv_GlobalData *gd);
void Qv_CleanupColourToGreyModeClass();
