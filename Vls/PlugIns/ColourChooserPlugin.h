// ColourChooserPlugin (class id 0x3E80006, superclass RootPlugin): the
// colour editor (Qv/ColourEdit.h) bound to the global paint colour.
//
// A colour the user makes in the editor becomes the global colour: the
// 8-bit colour (Qv_SetGlobalColourRGB) while the current paint layer's
// image is 8-bit, the float colour (Qv_SetGlobalColourFloat) while it is a
// float image. A change of the global colour made elsewhere is shown in
// the editor and is not sent back (the editor would otherwise send a float
// colour rounded to 8 bits, or a palette pick a second time). A new paint
// layer shows its own colour, on the float page with its image's display
// gamma and exposure for a float image; the image's gamma and exposure
// follow. The root image's notices run on the thread of the panel's window.
// The layout snapshot stores the panel by class alone.
#pragma once

#include "host/exec/types.h"

constexpr ULONG Qv_ColourChooserPluginClassID = 0x3E80006;

// The panel's colour editor (0 for another object).
ULONG Qv_GetColourChooserEditor(ULONG panel);
// The notifications of the editor and the root image (user data: the panel).
void Qv__ColourChooserCallBack(IPTR panel, ULONG source, ULONG attribute, IPTR *values);
