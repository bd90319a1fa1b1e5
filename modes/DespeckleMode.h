// DespeckleMode (class id 0x80a, superclass RootMode): each pixel of an
// 8-bit picture (grey or colour, each plane on its own) is compared with the
// median m of its (2r + 1)^2 window; with "above threshold" the pixels that
// differ from m by the threshold or more take m, with "below threshold"
// those that differ by less. High quality takes the exact median, low
// quality the median of the window's column medians. Other depths pass
// through.
//
// | id    | name                          | argument | effect                      |
// |-------|-------------------------------|----------|-----------------------------|
// | 0x814 | Qv_SetDespeckleRadius         | 1..10    | window half-width (1)       |
// | 0x81e | Qv_GetDespeckleRadius         | -        |                             |
// | 0x828 | Qv_DespeckleHighClicked       | ignored  | high quality on             |
// | 0x832 | Qv_DespeckleLowClicked        | ignored  | high quality off            |
// | 0x83c | Qv_SetDespeckleThreshold      | 0..255   | difference threshold (0)    |
// | 0x846 | Qv_DespeckleAboveClicked      | ignored  | replace above on            |
// | 0x850 | Qv_DespeckleBelowClicked      | ignored  | replace above off           |
// | 0x85a | Qv_SetDespeckleHighQuality    | 0, 1     | exact median (1)            |
// | 0x864 | Qv_GetDespeckleHighQuality    | -        |                             |
// | 0x86e | Qv_SetDespeckleReplaceAbove   | 0, 1     | which pixels are replaced (1) |
// | 0x878 | Qv_GetDespeckleReplaceAbove   | -        |                             |
// | 0x882 | Qv_GetDespeckleThreshold      | -        |                             |
//
// The panel's two pairs of check boxes work as radio buttons: a click on
// either box of a pair makes its choice the active one, and both boxes then
// show the choice (a click on the box already checked leaves it checked).
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"
#include "modes/settings.h"

// The two choices show as the pairs of check boxes the class makes.
#define QV_DESPECKLEMODE_METHODS(M, A)                                                             \
  QV_MODE_SETTING(A, Qv_SetDespeckleRadius, 0x814, Qv_GetDespeckleRadius, 0x81e, Qv_FormatLong, 1, \
                  10, 1, QvSettingSlider, Qv_UncataloguedText("Radius"))                                            \
  M(Qv_DespeckleHighClicked, 0x828)                                                                \
  M(Qv_DespeckleLowClicked, 0x832)                                                                 \
  QV_MODE_SETTING(A, Qv_SetDespeckleThreshold, 0x83c, Qv_GetDespeckleThreshold, 0x882,            \
                  Qv_FormatLong, 0, 255, 0, QvSettingSlider, Qv_UncataloguedText("Difference threshold"))          \
  M(Qv_DespeckleAboveClicked, 0x846)                                                               \
  M(Qv_DespeckleBelowClicked, 0x850)                                                               \
  QV_MODE_SETTING(A, Qv_SetDespeckleHighQuality, 0x85a, Qv_GetDespeckleHighQuality, 0x864,        \
                  Qv_FormatLong, 0, 1, 1, QvSettingOwn, Qv_NO_TEXT)                               \
  QV_MODE_SETTING(A, Qv_SetDespeckleReplaceAbove, 0x86e, Qv_GetDespeckleReplaceAbove, 0x878,      \
                  Qv_FormatLong, 0, 1, 1, QvSettingOwn, Qv_NO_TEXT)
QV_DECLARE_METHODS(QV_DESPECKLEMODE_METHODS);
QV_METHOD_TABLE(Qv_DespeckleModeMethods, 0, QV_DESPECKLEMODE_METHODS);
QV_MODE_SETTINGS(Qv_DespeckleModeSettings, QV_DESPECKLEMODE_METHODS);

ULONG Qv_InitDespeckleModeClass(Qv_GlobalData *gd);
void Qv_CleanupDespeckleModeClass();
