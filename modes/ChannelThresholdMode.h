// ChannelThresholdMode (class id 0x801, superclass RootMode): each of red,
// green and blue thresholded on its own: out = high when in >= threshold,
// else low, with the channel's threshold, low and high, all stored.
// 8-bit colour images; other depths pass through.
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"
#include "modes/settings.h"

// A channel's threshold (to 256, which makes every value low), low or high
// value: its setter's id (the getter's is 10 above), hard maximum, value at
// creation and label.
#define QV_CHANNELTHRESHOLD_SETTING(A, Set, Get, sid, Max, initial, label)                        \
  QV_MODE_SETTING(A, Set, sid, Get, sid + 10, Qv_FormatLong, 0, Max, initial, QvSettingSlider,    \
                  label)
#define QV_CHANNELTHRESHOLD_OF(A, Ch, threshold_id, low_id, high_id)                              \
  QV_CHANNELTHRESHOLD_SETTING(A, Qv_SetChannelThreshold##Ch, Qv_GetChannelThreshold##Ch,          \
                              threshold_id, 256, 127, kTextThreshold)                            \
  QV_CHANNELTHRESHOLD_SETTING(A, Qv_SetChannelLow##Ch, Qv_GetChannelLow##Ch, low_id, 255, 0,       \
                              kTextLow)                                                           \
  QV_CHANNELTHRESHOLD_SETTING(A, Qv_SetChannelHigh##Ch, Qv_GetChannelHigh##Ch, high_id, 255, 255, \
                              kTextHigh)
// Channel by channel, as the panel shows them.
#define QV_CHANNELTHRESHOLDMODE_METHODS(M, A)         \
  QV_CHANNELTHRESHOLD_OF(A, Red, 2059, 2119, 2179)     \
  QV_CHANNELTHRESHOLD_OF(A, Green, 2079, 2139, 2199)   \
  QV_CHANNELTHRESHOLD_OF(A, Blue, 2099, 2159, 2219)
QV_DECLARE_METHODS(QV_CHANNELTHRESHOLDMODE_METHODS);
QV_METHOD_TABLE(Qv_ChannelThresholdModeMethods, 0, QV_CHANNELTHRESHOLDMODE_METHODS);
QV_MODE_SETTINGS(Qv_ChannelThresholdModeSettings, QV_CHANNELTHRESHOLDMODE_METHODS);

ULONG Qv_InitChannelThresholdModeClass(Qv_GlobalData *gd);
void Qv_CleanupChannelThresholdModeClass();
