// ChannelRandomizeMode (class id 0x816, superclass RootMode): scatters each
// of red, green and blue on its own: output (x, y) of a channel is the
// composite below at (x + (r1 mod a) - a/2, y + (r2 mod b) - b/2), held to
// the image, with the channel's ranges a, b (1 is no scatter).
// r1, r2 come from the stored seed, the row and the column alone, so a row
// gives the same scatter however it is split into bands and on every pass;
// the three channels use the same draws. 8-bit and float colour images;
// other depths pass through.
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/imagelock.h"
#include "host/exec/types.h"
#include "modes/settings.h"

// A channel's range across or down: 1..1000, its value at creation and its
// label.
#define QV_CHANNELRANDOM_SETTING(A, Set, sid, Get, gid, initial, label)                           \
  QV_MODE_SETTING(A, Set, sid, Get, gid, Qv_FormatLong, 1, 1000, initial, QvSettingSlider, label)
// Channel by channel, as the panel shows them; the seed is not shown.
#define QV_CHANNELRANDOMIZEMODE_METHODS(M, A)                                                     \
  QV_CHANNELRANDOM_SETTING(A, Qv_SetChannelRandomRedX, 2080, Qv_GetChannelRandomRedX, 2090, 100,  \
                           kTextHorizontal)                                                         \
  QV_CHANNELRANDOM_SETTING(A, Qv_SetChannelRandomRedY, 2100, Qv_GetChannelRandomRedY, 2110, 16,   \
                           kTextVertical)                                                           \
  QV_CHANNELRANDOM_SETTING(A, Qv_SetChannelRandomGreenX, 2120, Qv_GetChannelRandomGreenX, 2130,   \
                           40, kTextHorizontal)                                                     \
  QV_CHANNELRANDOM_SETTING(A, Qv_SetChannelRandomGreenY, 2140, Qv_GetChannelRandomGreenY, 2150, 1, \
                           kTextVertical)                                                           \
  QV_CHANNELRANDOM_SETTING(A, Qv_SetChannelRandomBlueX, 2160, Qv_GetChannelRandomBlueX, 2170, 1,  \
                           kTextHorizontal)                                                         \
  QV_CHANNELRANDOM_SETTING(A, Qv_SetChannelRandomBlueY, 2180, Qv_GetChannelRandomBlueY, 2190,     \
                           140, kTextVertical)                                                      \
  QV_MODE_SETTING(A, Qv_SetChannelRandomSeed, 2200, Qv_GetChannelRandomSeed, 2210, Qv_FormatLong, \
                  0, 0x7FFFFFFF, 1, QvSettingHidden, Qv_NO_TEXT)
QV_DECLARE_METHODS(QV_CHANNELRANDOMIZEMODE_METHODS);
QV_METHOD_TABLE(Qv_ChannelRandomizeModeMethods, 0, QV_CHANNELRANDOMIZEMODE_METHODS);
QV_MODE_SETTINGS(Qv_ChannelRandomizeModeSettings, QV_CHANNELRANDOMIZEMODE_METHODS);

namespace qv::modes {

struct ScatterRanges {
  LONG x[3], y[3];  // per channel, inside the declared range
  ULONG seed;
};

// The rectangle a band reads (inside a width x height image).
void ScatterSourceRect(const ScatterRanges &r, LONG width, LONG height, LONG x1, LONG y1, LONG x2,
                       LONG y2, LONG *sx1, LONG *sy1, LONG *sx2, LONG *sy2);
// The band from the source rows (absolute rows and columns).
bool ScatterBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &source, const ScatterRanges &r);

}  // namespace qv::modes

ULONG Qv_InitChannelRandomizeModeClass(Qv_GlobalData *gd);
void Qv_CleanupChannelRandomizeModeClass();
