// ChannelThresholdMode (class id 0x801, superclass RootMode): each of red,
// green and blue thresholded on its own: out = high when in >= threshold,
// else low, with the channel's threshold (0..256; 256 makes every value
// low), low and high (0..255), all stored (127, 0, 255 at creation).
// 8-bit colour images; other depths pass through.
#pragma once

#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"

#define QV_CHANNELTHRESHOLD_ROW(A, Set, Get, sid, Max)                   \
  A(Set, sid, Qv_MethodSetter, Get, Qv_FormatLong, 0, Max)            \
  A(Get, sid + 10, Qv_MethodStoredGetter, Set, Qv_FormatLong, QV_ANY)
#define QV_CHANNELTHRESHOLDMODE_METHODS(M, A)                                                 \
  QV_CHANNELTHRESHOLD_ROW(A, Qv_SetChannelThresholdRed, Qv_GetChannelThresholdRed, 2059, 256)     \
  QV_CHANNELTHRESHOLD_ROW(A, Qv_SetChannelThresholdGreen, Qv_GetChannelThresholdGreen, 2079, 256) \
  QV_CHANNELTHRESHOLD_ROW(A, Qv_SetChannelThresholdBlue, Qv_GetChannelThresholdBlue, 2099, 256)   \
  QV_CHANNELTHRESHOLD_ROW(A, Qv_SetChannelLowRed, Qv_GetChannelLowRed, 2119, 255)                 \
  QV_CHANNELTHRESHOLD_ROW(A, Qv_SetChannelLowGreen, Qv_GetChannelLowGreen, 2139, 255)             \
  QV_CHANNELTHRESHOLD_ROW(A, Qv_SetChannelLowBlue, Qv_GetChannelLowBlue, 2159, 255)               \
  QV_CHANNELTHRESHOLD_ROW(A, Qv_SetChannelHighRed, Qv_GetChannelHighRed, 2179, 255)               \
  QV_CHANNELTHRESHOLD_ROW(A, Qv_SetChannelHighGreen, Qv_GetChannelHighGreen, 2199, 255)           \
  QV_CHANNELTHRESHOLD_ROW(A, Qv_SetChannelHighBlue, Qv_GetChannelHighBlue, 2219, 255)
QV_DECLARE_METHODS(QV_CHANNELTHRESHOLDMODE_METHODS);
QV_METHOD_TABLE(Qv_ChannelThresholdModeMethods, 0, QV_CHANNELTHRESHOLDMODE_METHODS);

ULONG Qv_InitChannelThresholdModeClass(Qv_GlobalData *gd);
void Qv_CleanupChannelThresholdModeClass();
