// PolarMosaicMode (class id 0x808, superclass RootMode): paints every
// pixel with the mean of its cell of a polar grid about a centre (rings of
// equal width cut into equal sectors; warpbands.h). The cell means are
// made once per picture from 64-bit sums over the whole picture below, as
// a pass begins; the bands only look them up. Binding the mode to an
// image, and the centre button, move the centre to its middle.
//
// | id    | name                         | argument | effect                        |
// |-------|------------------------------|----------|-------------------------------|
// | 0x812 | Qv_SetPolarMosaicRingWidth   | 1..255   | ring width, pixels (5)        |
// | 0x81C | Qv_GetPolarMosaicRingWidth   | -        |                               |
// | 0x826 | Qv_SetPolarMosaicCentreX     | column   | centre                        |
// | 0x830 | Qv_GetPolarMosaicCentreX     | -        |                               |
// | 0x83A | Qv_SetPolarMosaicCentreY     | row      |                               |
// | 0x844 | Qv_GetPolarMosaicCentreY     | -        |                               |
// | 0x84E | Qv_CentrePolarMosaic         | -        | centre := middle of the image |
// | 0x858 | Qv_SetPolarMosaicSectors     | 1..360   | sectors of the circle (180)   |
// | 0x862 | Qv_GetPolarMosaicSectors     | -        |                               |
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"
#include "modes/settings.h"

#define QV_POLARMOSAICMODE_METHODS(M, A)                                                      \
  QV_MODE_SETTING(A, Qv_SetPolarMosaicCentreX, 0x826, Qv_GetPolarMosaicCentreX, 0x830,         \
                  Qv_FormatLong, -1048576, 1048576, 0, QvSettingField, kTextXOrigin)        \
  QV_MODE_SETTING(A, Qv_SetPolarMosaicCentreY, 0x83A, Qv_GetPolarMosaicCentreY, 0x844,         \
                  Qv_FormatLong, -1048576, 1048576, 0, QvSettingField, kTextYOrigin)       \
  M(Qv_CentrePolarMosaic, 0x84E)                                                               \
  QV_MODE_SETTING(A, Qv_SetPolarMosaicSectors, 0x858, Qv_GetPolarMosaicSectors, 0x862,         \
                  Qv_FormatLong, 1, 360, 180, QvSettingSlider, Qv_UncataloguedText("Angle delim."))             \
  QV_MODE_SETTING(A, Qv_SetPolarMosaicRingWidth, 0x812, Qv_GetPolarMosaicRingWidth, 0x81C,     \
                  Qv_FormatLong, 1, 255, 5, QvSettingSlider, kTextStrength)
QV_DECLARE_METHODS(QV_POLARMOSAICMODE_METHODS);
QV_METHOD_TABLE(Qv_PolarMosaicModeMethods, 0, QV_POLARMOSAICMODE_METHODS);
QV_MODE_SETTINGS(Qv_PolarMosaicModeSettings, QV_POLARMOSAICMODE_METHODS);
