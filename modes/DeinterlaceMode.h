// DeinterlaceMode (class id 0x816, superclass RootMode): removes the comb
// of interlaced video. Method 0 blends the two rows of each pair (2k,
// 2k + 1) into their average (a last unpaired row stays itself); 1 keeps
// the odd field (an even row repeats the row above it; row 0 stays); 2 the
// even field (an odd row repeats the row below; a last odd row stays).
// 8-bit colour pictures; other depths pass through.
//
// | id    | name                     | argument | effect     |
// |-------|--------------------------|----------|------------|
// | 0x820 | Qv_SetDeinterlaceMethod  | 0..2     | method (0) |
// | 0x82a | Qv_GetDeinterlaceMethod  | -        |            |
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"
#include "modes/settings.h"

namespace qv::modes {
// The methods: both fields blended, or one field's lines doubled.
inline constexpr Choice kDeinterlaceMethods[] = {
    {105, "Blend"}, {235, "Odd field"}, {236, "Even field"}};
}  // namespace qv::modes

#define QV_DEINTERLACEMODE_METHODS(M, A) \
  QV_MODE_SETTING(A, Qv_SetDeinterlaceMethod, 0x820, Qv_GetDeinterlaceMethod, 0x82a,          \
                  Qv_FormatLong, 0, 2, 0, QvSettingChoice, Qv_UncataloguedText("Method"), qv::modes::kDeinterlaceMethods)
QV_DECLARE_METHODS(QV_DEINTERLACEMODE_METHODS);
QV_METHOD_TABLE(Qv_DeinterlaceModeMethods, 0, QV_DEINTERLACEMODE_METHODS);
QV_MODE_SETTINGS(Qv_DeinterlaceModeSettings, QV_DEINTERLACEMODE_METHODS);

ULONG Qv_InitDeinterlaceModeClass(Qv_GlobalData *gd);
void Qv_CleanupDeinterlaceModeClass();
