// AddNoiseMode (class id 0x816, superclass RootMode): adds random values to
// the pixels. Each pixel draws t (mod 100); at t <= spacing it is left as
// it is, else it gains n = (draw mod 2A) - A (A = RootMode's Amount,
// 1..300): one draw per channel with ColourMode (0, 1; default 1), one for
// all three without. Every pixel takes four draws (two without colour), so
// a pixel's value does not depend on where its band starts. 8-bit values
// are held to 0..255; floats gain n / 255 and are not held. Colour
// pictures, 8-bit and float; other depths pass through.
//
// The numbers of a row come from the stored seed and the row number alone
// (filterkit.h), so a preview, a commit, any split into bands and a later
// run give the same noise; another seed gives another pattern.
//
// | id    | name                  | argument     | effect                     |
// |-------|-----------------------|--------------|----------------------------|
// | 0x848 | Qv_SetAddNoiseSpacing | 0..99        | share left untouched (10)  |
// | 0x852 | Qv_GetAddNoiseSpacing | -            |                            |
// | 0x85c | Qv_SetAddNoiseSeed    | 0..2^31 - 1  | the pattern (1)            |
// | 0x866 | Qv_GetAddNoiseSeed    | -            |                            |
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"
#include "modes/filterkit.h"
#include "modes/settings.h"

// Amount and colour are RootMode's settings, held here.
#define QV_ADDNOISEMODE_METHODS(M, A)                                                         \
  QV_COMMON_SETTING(A, Amount, 1, 300, 30, QvSettingField, kTextAmount, "%ld%%")            \
  QV_MODE_SETTING(A, Qv_SetAddNoiseSpacing, 0x848, Qv_GetAddNoiseSpacing, 0x852, Qv_FormatLong, \
                  0, 99, 10, QvSettingSlider, kTextSpacing, "%ld%%")                       \
  QV_COMMON_SETTING(A, ColourMode, 0, 1, 1, QvSettingCheck, kTextColour)                    \
  QV_MODE_SETTING(A, Qv_SetAddNoiseSeed, 0x85c, Qv_GetAddNoiseSeed, 0x866, Qv_FormatLong, 0,    \
                  0x7FFFFFFF, 1, QvSettingField, Qv_UncataloguedText("Seed"))
QV_DECLARE_METHODS(QV_ADDNOISEMODE_METHODS);
QV_METHOD_TABLE(Qv_AddNoiseModeMethods, 0, QV_ADDNOISEMODE_METHODS);
QV_MODE_SETTINGS(Qv_AddNoiseModeSettings, QV_ADDNOISEMODE_METHODS);

namespace qv::modes {

struct NoiseSettings {
  LONG amount;   // 1..300
  LONG spacing;  // 0..99
  bool colour;
  ULONG seed;
};

BandResult AddNoiseBand(const Qv_ModeBandMsg &msg, const NoiseSettings &s);

}  // namespace qv::modes

ULONG Qv_InitAddNoiseModeClass(Qv_GlobalData *gd);
void Qv_CleanupAddNoiseModeClass();
