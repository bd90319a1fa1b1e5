// CloneMode (class id 0x1B5A0000, superclass RootMode): the mode of clone
// painting. Wherever the layer is painted it shows the composite of the
// layers below taken from another place of the image (an x/y offset) and,
// in a sequence, another frame (a frame offset). The clone tool tests a
// layer's mode for this class id and sets the offsets; the image view reads
// them to mark the source under the brush.
//
// Source of output pixel (x, y) in a W x H image: with wrap,
// ((x - xo) mod W, (y - yo) mod H) where xo, yo are the offsets' remainders;
// without, (clamp(x - xo, 0, W - 1), clamp(y - yo, 0, H - 1)). Frame:
// clamp(current + frame offset, first, last).
//
// | id         | name                   | argument | effect; result                    |
// |------------|------------------------|----------|-----------------------------------|
// | 0x1B5A000A | Qv_SetCloneXOffset     | value    | stored (clamped); unless quiet    |
// |            |                        |          | the layer is recomposited; value  |
// | 0x1B5A001E | Qv_SetCloneYOffset     | value    | the same for y                    |
// | 0x1B5A005A | Qv_SetCloneFrameOffset | value    | the same for the frame            |
// | 0x1B5A0032 | Qv_SetCloneWrap        | 0 or 1   | stored; no recomposite            |
// | 0x1B5A0046 | Qv_SetCloneQuiet       | 0 or 1   | offset changes do not recomposite |
// Getters are the setter ids + 10 (x, y in modeband.h); all but quiet are
// stored with the layer.
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/imagelock.h"
#include "host/exec/types.h"
#include "modes/settings.h"

constexpr ULONG Qv_CloneModeMethodWord = 0x1B5A0000;

// The settings, with the offsets and the wrap a class of the family starts
// with; the quiet switch is the clone tool's, neither stored nor shown.
#define QV_CLONEMODE_OWN_ROWS(M, A, X, Y, Wrap)                                                       \
  QV_MODE_SETTING_GOT_APART(A, Qv_SetCloneXOffset, 0x1B5A000A, Qv_GetCloneXOffset, Qv_FormatLong,     \
                            -1000000, 1000000, X, QvSettingField, kTextXOrigin)                     \
  QV_MODE_SETTING_GOT_APART(A, Qv_SetCloneYOffset, 0x1B5A001E, Qv_GetCloneYOffset, Qv_FormatLong,     \
                            -1000000, 1000000, Y, QvSettingField, kTextYOrigin)                    \
  QV_MODE_SETTING(A, Qv_SetCloneWrap, 0x1B5A0032, Qv_GetCloneWrap, 0x1B5A003C, Qv_FormatLong, 0, 1,   \
                  Wrap, QvSettingHidden, Qv_NO_TEXT)                                                  \
  A(Qv_SetCloneQuiet, 0x1B5A0046, Qv_MethodSetter, Qv_GetCloneQuiet, Qv_FormatLong, 0, 1)             \
  A(Qv_GetCloneQuiet, 0x1B5A0050, Qv_MethodGetter, Qv_SetCloneQuiet, Qv_FormatLong, QV_ANY)           \
  QV_MODE_SETTING(A, Qv_SetCloneFrameOffset, 0x1B5A005A, Qv_GetCloneFrameOffset, 0x1B5A0064,          \
                  Qv_FormatLong, -1000000, 1000000, 0, QvSettingField, Qv_UncataloguedText("Frame Offset"), nullptr,    \
                  -100000, 100000)
// The x and y getters are declared with the contract (modeband.h).
#define QV_CLONEMODE_ROWS(M, A, X, Y, Wrap)                                                           \
  QV_CLONEMODE_OWN_ROWS(M, A, X, Y, Wrap)                                                             \
  A(Qv_GetCloneXOffset, Qv_GetCloneXOffset, Qv_MethodStoredGetter, Qv_SetCloneXOffset, Qv_FormatLong, QV_ANY) \
  A(Qv_GetCloneYOffset, Qv_GetCloneYOffset, Qv_MethodStoredGetter, Qv_SetCloneYOffset, Qv_FormatLong, QV_ANY)
#define QV_CLONEMODE_OWN_METHODS(M, A) QV_CLONEMODE_OWN_ROWS(M, A, 0, 0, 0)
#define QV_CLONEMODE_METHODS(M, A) QV_CLONEMODE_ROWS(M, A, 0, 0, 0)

QV_DECLARE_METHODS(QV_CLONEMODE_OWN_METHODS);
QV_METHOD_TABLE(Qv_CloneModeMethods, Qv_CloneModeMethodWord, QV_CLONEMODE_METHODS);
QV_MODE_SETTINGS(Qv_CloneModeSettings, QV_CLONEMODE_METHODS);
// RollMode is a clone mode that starts rolled 20 pixels right and down,
// wrapping round.
QV_MODE_SETTINGS_OF(Qv_RollModeSettings, QV_CLONEMODE_ROWS, 20, 20, 1);

namespace qv::modes {

struct CloneOffsets {
  LONG x = 0, y = 0, frame = 0;
  bool wrap = false;
};

// The rectangle of the image a pass over rows y1..y2, columns x1..x2 reads
// (inside the image), and the frame it reads.
void CloneSourceRect(const CloneOffsets &o, LONG width, LONG height, LONG x1, LONG y1, LONG x2,
                     LONG y2, LONG *sx1, LONG *sy1, LONG *sx2, LONG *sy2);
ULONG CloneSourceFrame(const CloneOffsets &o, ULONG frame, ULONG first, ULONG last);
// The band from the source rows (absolute rows and columns of the image).
// False for a depth other than 8-bit or float colour.
bool CloneBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &source, const CloneOffsets &o);

}  // namespace qv::modes

ULONG Qv_InitCloneModeClass(Qv_GlobalData *gd);
void Qv_CleanupCloneModeClass();
