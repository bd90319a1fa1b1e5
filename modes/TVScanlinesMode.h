// TVScanlinesMode (class id 0x816, superclass RootMode): a colour
// television screen. Columns form stripes s wide counted from the image's
// column 0, so every band and redraw shows the same stripes: of each three
// stripes the first keeps only red, the second only green, the third only
// blue (the other planes black). Row y is dark where y mod (L + 1) <
// (L + 1) / 2: its kept values lose k, down to 0. 8-bit colour pictures;
// other depths pass through.
//
// | id    | name                      | argument | effect              |
// |-------|---------------------------|----------|---------------------|
// | 0x820 | Qv_SetTVScanlinesStripe   | 1..50    | stripe width s (2)  |
// | 0x82a | Qv_GetTVScanlinesStripe   | -        |                     |
// | 0x834 | Qv_SetTVScanlinesLine     | 0..100   | line size L (2)     |
// | 0x83e | Qv_GetTVScanlinesLine     | -        |                     |
// | 0x848 | Qv_SetTVScanlinesDarkness | 0..255   | darkness k (50)     |
// | 0x852 | Qv_GetTVScanlinesDarkness | -        |                     |
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"
#include "modes/settings.h"

#define QV_TVSCANLINESMODE_METHODS(M, A)                                                          \
  QV_MODE_SETTING(A, Qv_SetTVScanlinesStripe, 0x820, Qv_GetTVScanlinesStripe, 0x82a,           \
                  Qv_FormatLong, 1, 50, 2, QvSettingSlider, Qv_UncataloguedText("Stripe Size"))                 \
  QV_MODE_SETTING(A, Qv_SetTVScanlinesLine, 0x834, Qv_GetTVScanlinesLine, 0x83e, Qv_FormatLong, \
                  0, 100, 2, QvSettingSlider, Qv_UncataloguedText("Line Size"))                                 \
  QV_MODE_SETTING(A, Qv_SetTVScanlinesDarkness, 0x848, Qv_GetTVScanlinesDarkness, 0x852,       \
                  Qv_FormatLong, 0, 255, 50, QvSettingSlider, kTextAmount)
QV_DECLARE_METHODS(QV_TVSCANLINESMODE_METHODS);
QV_METHOD_TABLE(Qv_TVScanlinesModeMethods, 0, QV_TVSCANLINESMODE_METHODS);
QV_MODE_SETTINGS(Qv_TVScanlinesModeSettings, QV_TVSCANLINESMODE_METHODS);

ULONG Qv_InitTVScanlinesModeClass(Qv_GlobalData *gd);
void Qv_CleanupTVScanlinesModeClass();
