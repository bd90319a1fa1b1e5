// MediaPlugin (class id 0x3E80007, superclass RootPlugin): the paint
// medium panel - a menu of media presets (Data/Media/List.QvStr: each entry
// named by its preset, its first member a picture shown on the menu face),
// the pressure and size sliders, and the current layer's transparency.
// Slider changes are sent to the active image as media-settings steps
// (Qv_SetImageMediaAttribute); a preset choice sets the global medium by
// name. When the medium changes elsewhere the sliders follow without
// sending the values back. On a layer change the size maximum follows the
// image (Qv__BrushSizeMaximum) and the transparency shows the layer's.
// Nothing is stored.
#pragma once

#include "Vls/PlugIns/RootPlugin.h"
#include "host/exec/types.h"

constexpr ULONG Qv_MediaPluginClassID = 0x3E80007;

// The user data of the panel's controls.
enum : ULONG { Qv_MediaMenu = 0, Qv_MediaSizeSlider = 2, Qv_MediaPressureSlider = 3, Qv_MediaTransparency = 4 };

// A root-image notice (attribute, value) run on the panel's thread; its own
// id keeps it apart from the sliders' calls, which use the media ids.
constexpr ULONG Qv_MediaRootNotice = 0x3E803F0;

// A control of a panel by its user data (0 for another object).
ULONG Qv_GetMediaControl(ULONG panel, ULONG userData);
void Qv__MediaCallBack(IPTR panel, ULONG source, ULONG attribute, IPTR *values);
