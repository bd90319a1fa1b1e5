// MediaEditorPlugin (class id 0x3E80018, superclass RootPlugin): the paint
// medium's editor - the brush as the medium draws it, and its size,
// pressure, stretch, angle and smoothness. Each edit is sent to the active
// image as a media-settings step (Qv_SetImageMediaAttribute); when the
// medium changes elsewhere (another panel, a preset, undo) the edits follow
// without sending the values back. On a layer change the size maximum
// follows the image (Qv__BrushSizeMaximum). Nothing is stored.
//
// The brush view shows the panel's own copy of the brush (dark where a dab
// covers), taken on the panel's thread after each change of the medium, so
// the view never draws a brush the medium has rebuilt meanwhile.
#pragma once

#include "Vls/PlugIns/RootPlugin.h"
#include "host/exec/types.h"

struct Qv_Image;

constexpr ULONG Qv_MediaEditorPluginClassID = 0x3E80018;

// The edit of a medium attribute (Qv_SetMediaSize, ...), 0 for another
// attribute or object.
ULONG Qv_GetMediaEditorEdit(ULONG panel, ULONG attribute);
// The image the brush view shows (the panel's copy), null before a medium.
Qv_Image *Qv_GetMediaEditorBrush(ULONG panel);
// The brush view's side: a larger brush is shown zoomed down to fit.
constexpr LONG Qv_MediaEditorBrushSide = 64;

// The pressure edit shows percent of full pressure (the medium keeps
// 0..255): the nearest value each way, so a percent set comes back.
LONG Qv__MediaPressureFromPercent(LONG percent);
LONG Qv__MediaPressurePercent(LONG pressure);
