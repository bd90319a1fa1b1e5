// ChannelFlipMode (class id 0x814, superclass RootMode): mirrors each of
// red, green and blue on its own: flags per channel, bit 0 left-right,
// bit 1 top-bottom (declared below with their values at creation). Output
// (x, y) of a channel is the composite below at (W - 1 - x or x, H - 1 - y
// or y).
// 8-bit and float colour images; other depths pass through.
//
// The H and V setters set (non-zero) or clear one bit and answer the
// channel's flags; each channel's flags (0..3) are also one stored setting.
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/imagelock.h"
#include "host/exec/types.h"
#include "modes/settings.h"

// A channel's flags: stored, and shown as one check box per bit.
#define QV_CHANNELFLIP_SETTING(A, Ch, sid, gid, initial)                                        \
  QV_MODE_SETTING(A, Qv_SetChannelFlip##Ch, sid, Qv_GetChannelFlip##Ch, gid, Qv_FormatLong, 0, 3, \
                  initial, QvSettingOwn, Qv_NO_TEXT)
#define QV_CHANNELFLIPMODE_METHODS(M, A)                                                          \
  M(Qv_SetChannelFlipRedH, 2078)                                                                  \
  M(Qv_SetChannelFlipRedV, 2098)                                                                  \
  M(Qv_SetChannelFlipGreenH, 2118)                                                                \
  M(Qv_SetChannelFlipGreenV, 2138)                                                                \
  M(Qv_SetChannelFlipBlueH, 2158)                                                                 \
  M(Qv_SetChannelFlipBlueV, 2178)                                                                 \
  QV_CHANNELFLIP_SETTING(A, Red, 2079, 2088, 1)                                                   \
  QV_CHANNELFLIP_SETTING(A, Green, 2119, 2128, 2)                                                 \
  QV_CHANNELFLIP_SETTING(A, Blue, 2159, 2168, 3)                                                  \
  M(Qv_GetChannelFlipRedV, 2108)                                                                  \
  M(Qv_GetChannelFlipGreenV, 2148)                                                                \
  M(Qv_GetChannelFlipBlueV, 2188)
QV_DECLARE_METHODS(QV_CHANNELFLIPMODE_METHODS);
QV_METHOD_TABLE(Qv_ChannelFlipModeMethods, 0, QV_CHANNELFLIPMODE_METHODS);
QV_MODE_SETTINGS(Qv_ChannelFlipModeSettings, QV_CHANNELFLIPMODE_METHODS);

namespace qv::modes {

// The rectangle a band reads: the band and its mirror images.
void FlipSourceRect(LONG width, LONG height, LONG x1, LONG y1, LONG x2, LONG y2, LONG *sx1,
                    LONG *sy1, LONG *sx2, LONG *sy2);
// The band from the source rows (absolute rows and columns).
bool FlipBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &source, const ULONG flags[3]);

}  // namespace qv::modes

ULONG Qv_InitChannelFlipModeClass(Qv_GlobalData *gd);
void Qv_CleanupChannelFlipModeClass();
