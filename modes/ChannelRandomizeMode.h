// ChannelRandomizeMode (class id 0x816, superclass RootMode): scatters each
// of red, green and blue on its own: output (x, y) of a channel is the
// composite below at (x + (r1 mod a) - a/2, y + (r2 mod b) - b/2), held to
// the image, with the channel's ranges a, b (1..1000; 1 is no scatter).
// r1, r2 come from the stored seed, the row and the column alone, so a row
// gives the same scatter however it is split into bands and on every pass;
// the three channels use the same draws. 8-bit and float colour images;
// other depths pass through.
#pragma once

#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/imagelock.h"
#include "host/exec/types.h"

#define QV_CHANNELRANDOM_ROW(A, Set, Get, sid, gid, Min)                                  \
  A(Set, sid, Qv_MethodSetter, Get, Qv_FormatLong, Min, 1000)                          \
  A(Get, gid, Qv_MethodStoredGetter, Set, Qv_FormatLong, QV_ANY)
#define QV_CHANNELRANDOMIZEMODE_METHODS(M, A)                                                    \
  QV_CHANNELRANDOM_ROW(A, Qv_SetChannelRandomRedX, Qv_GetChannelRandomRedX, 2080, 2090, 1)          \
  QV_CHANNELRANDOM_ROW(A, Qv_SetChannelRandomRedY, Qv_GetChannelRandomRedY, 2100, 2110, 1)          \
  QV_CHANNELRANDOM_ROW(A, Qv_SetChannelRandomGreenX, Qv_GetChannelRandomGreenX, 2120, 2130, 1)      \
  QV_CHANNELRANDOM_ROW(A, Qv_SetChannelRandomGreenY, Qv_GetChannelRandomGreenY, 2140, 2150, 1)      \
  QV_CHANNELRANDOM_ROW(A, Qv_SetChannelRandomBlueX, Qv_GetChannelRandomBlueX, 2160, 2170, 1)        \
  QV_CHANNELRANDOM_ROW(A, Qv_SetChannelRandomBlueY, Qv_GetChannelRandomBlueY, 2180, 2190, 1)        \
  A(Qv_SetChannelRandomSeed, 2200, Qv_MethodSetter, Qv_GetChannelRandomSeed, Qv_FormatLong, 0,   \
    0x7FFFFFFF)                                                                                  \
  A(Qv_GetChannelRandomSeed, 2210, Qv_MethodStoredGetter, Qv_SetChannelRandomSeed,               \
    Qv_FormatLong, QV_ANY)
QV_DECLARE_METHODS(QV_CHANNELRANDOMIZEMODE_METHODS);
QV_METHOD_TABLE(Qv_ChannelRandomizeModeMethods, 0, QV_CHANNELRANDOMIZEMODE_METHODS);

namespace qv::modes {

struct ScatterRanges {
  LONG x[3], y[3];  // per channel, 1..1000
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
